#include "game/input/CameraCitizen.h"

#include "game/app/Brackenmoor.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/world/Game.h"

#include <engine/core/MathUtils.h>

#include <cmath>

namespace QNL {

void CameraCitizen::rotate(float dYaw, float dPitch) {
    if (!finiteInput("rotate", {dYaw, dPitch}))
        return;
    const float s = mouseSensitivityCharEnabled ? mouseSensitivityChar : mouseSensitivity;
    angleY -= s * dYaw * kPi / 180.0f;
    const float pitch = s * dPitch * kPi / 180.0f;
    angleX += mouseInversion ? pitch : -pitch;
}

void CameraCitizen::update(uint32_t ms) {
    const float d = static_cast<float>(ms);
    const float r =
        1.0f - std::exp(-d * GameConfig::getInstance()->params.getFloat("cameraAngleSpeedCoeficient"));
    const float oldAngleX = currentAngleX;
    const float oldAngleY = currentAngleY;
    currentAngleX += (angleX - currentAngleX) * r;
    currentAngleY += (angleY - currentAngleY) * r;
    if (std::fabs(currentAngleX - oldAngleX) > 0.05f || std::fabs(currentAngleY - oldAngleY) > 0.05f)
        notifyCameraMoved();
    else
        Game::instance().getCameraManager().finishTransition();
    const float sx = std::sin(currentAngleX);
    viewPoint = D3DXVECTOR3(posX + std::cos(currentAngleY) * sx, height - std::cos(currentAngleX),
                            posZ + std::sin(currentAngleY) * sx);
}

} // namespace QNL
