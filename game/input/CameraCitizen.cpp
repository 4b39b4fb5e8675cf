#include "game/input/CameraCitizen.h"

#include "game/app/Brackenmoor.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/world/Game.h"

#include <cmath>

namespace QNL {

void CameraCitizen::rotate(float dYaw, float dPitch) {
    if (!finiteInput("rotate", {dYaw, dPitch}))
        return;
    const float s = mouseSensitivityCharEnabled ? mouseSensitivityChar : mouseSensitivity;
    float yaw = 0.0f, pitch = 0.0f;
    if (!turnInRadians(s, dYaw, dPitch, yaw, pitch))
        return;
    angleY -= yaw;
    angleX += mouseInversion ? pitch : -pitch;
}

void CameraCitizen::update(uint32_t ms) {
    const float d = static_cast<float>(ms);
    const float r = easeShare(d, GameConfig::getInstance()->params.getFloat("cameraAngleSpeedCoeficient"));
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
