#include "game/input/CameraAnimation.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/world/Game.h"

#include <engine/core/MathUtils.h>

#include <algorithm>

namespace QNL {

CameraAnimation::CameraAnimation(const CameraBase* from)
    : CameraBase(from), startAngleX(currentAngleX), startAngleY(currentAngleY), startDist(currCamDist),
      startPos(posX, height, posZ) {}

void CameraAnimation::setCurrentAngleX(float a) {
    if (finiteInput("setCurrentAngleX", {a}))
        currentAngleX = startAngleX = a;
}

void CameraAnimation::setCurrentAngleY(float a) {
    if (finiteInput("setCurrentAngleY", {a}))
        currentAngleY = startAngleY = a;
}

void CameraAnimation::update(uint32_t ms) {
    Game& game = Game::instance();
    CameraManager& manager = game.getCameraManager();
    elapsed += ms;
    const bool toCitizen = manager.getCameraMode() == CAMERA_TO_CITIZEN_MODE;
    const GameParams& params = GameConfig::getInstance()->params;
    const uint32_t duration =
        params.getUint(toCitizen ? "cameraTimeToCitizenView" : "cameraTimeFromCitizenView");
    // A zero duration ends at once.
    const float ratio = duration ? static_cast<float>(elapsed) / static_cast<float>(duration) : 1.0f;
    const float t = std::min(ratio, 1.0f);
    const float t2 = t * t;

    if (Human* citizen = game.getWorkerControlled()) {
        if (toCitizen)
            citizen->updateMoveAnimation(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0);
        // The point arrives after 90% of the time.
        const float tp = duration ? std::min(static_cast<float>(elapsed) * 1.1111112f / static_cast<float>(duration), 1.0f)
                                  : 1.0f;
        const FirstPersonCameraSettings& row =
            GameConfig::getInstance()->getFirstPersonCameraSettings(citizen->getCurrentAnimationName());
        const D3DXVECTOR3 target = citizen->getHeadPosition(row);
        posX = startPos.x + (target.x - startPos.x) * tp;
        posZ = startPos.z + (target.z - startPos.z) * tp;
        height = targetHeight = startPos.y + (target.y - startPos.y) * tp;
        notifyCameraMoved();
    }
    currCamDist = startDist + (dist - startDist) * t;
    currentAngleX = startAngleX + (angleX - startAngleX) * t2;
    currentAngleY = turnAngleTowards(startAngleY, angleY, t2);
    viewPoint = orbitEye();
    if (t < 0.999f)
        notifyCameraMoved();
    else
        manager.finishTransition();
}

} // namespace QNL
