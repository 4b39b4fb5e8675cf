#include "game/input/CameraCity.h"

#include "game/app/Brackenmoor.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/world/Game.h"

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

float cameraParam(const char* name) { return GameConfig::getInstance()->params.getFloat(name); }

} // namespace

void CameraCity::clampDist() {
    dist = std::max(dist, cameraParam("cameraDistanceMin"));
    dist = std::min(dist, cameraParam("cameraDistanceMax"));
}

void CameraCity::scaleDist(bool in) {
    dist *= in ? 0.9f : 1.1f;
    clampDist();
}

void CameraCity::rotate(float dYaw, float dPitch) {
    if (!finiteInput("rotate", {dYaw, dPitch}))
        return;
    float yaw = 0.0f, pitch = 0.0f;
    if (!turnInRadians(mouseSensitivity, dYaw, dPitch, yaw, pitch))
        return;
    angleY -= yaw;
    angleX -= pitch;
    angleX = std::min(std::max(angleX, 0.1f), 3.0415926f);
}

void CameraCity::move(const D3DXVECTOR3& dir, uint64_t ms) {
    if ((dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) || !finiteInput("move", {dir.x, dir.y, dir.z}))
        return;
    const float k = static_cast<float>(ms) * 0.001f * (dist * dist * 0.01f + dist + 1.7f) * cameraParam("cameraSpeed");
    // A mod's speed of no finite number would put the point on no place of the map.
    if (!finiteInput("move", {k}))
        return;
    posX += dir.x * k;
    posZ += dir.z * k;
    clampToTerrain(true);
    Game::instance().resetWorkerFollow();
    notifyCameraMoved();
}

void CameraCity::update(uint32_t ms) {
    const float d = static_cast<float>(ms);
    const float oldAngleX = currentAngleX;
    const float oldAngleY = currentAngleY;
    const float oldDist = currCamDist;

    height += (targetHeight - height) * easeShare(d, cameraParam("cameraHeightSpeedCoeficient"));
    currCamDist += (dist - currCamDist) * easeShare(d, cameraParam("cameraDistanceSpeedCoeficient"));
    if (std::fabs(currCamDist - dist) / dist < 0.001f)
        currCamDist = dist;
    const float r = easeShare(d, cameraParam("cameraAngleSpeedCoeficient"));
    currentAngleX += (angleX - currentAngleX) * r;
    if (std::fabs(angleX - currentAngleX) < 0.005f)
        currentAngleX = angleX;
    currentAngleY += (angleY - currentAngleY) * r;
    if (std::fabs(angleY - currentAngleY) < 0.005f)
        currentAngleY = angleY;
    viewPoint = orbitEye();

    if (std::fabs(currentAngleX - oldAngleX) > 0.05f || std::fabs(currentAngleY - oldAngleY) > 0.05f ||
        std::fabs(currCamDist - oldDist) > 0.05f || std::fabs(height - targetHeight) > 0.05f)
        notifyCameraMoved();
    else
        Game::instance().getCameraManager().finishTransition();
}

} // namespace QNL
