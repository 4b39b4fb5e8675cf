#include "game/frame/FrameStart.h"

#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/app/SoundEngine.h"
#include "game/app/WndFunc.h"
#include "game/config/GameConfig.h"
#include "game/frame/FrameUpdate.h"
#include "game/input/CameraManager.h"
#include "game/input/DoInput.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <Navigation/PathAgentManager.h>
#include <engine/core/Guarded.h>
#include <engine/core/MathUtils.h>
#include <engine/lua/LuaMachine.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Sky.h>

#include <plat/sound.h>

#include <algorithm>
#include <cmath>

namespace QNL {

namespace framestart {

// Terrain height where there is no landscape to sample.
constexpr float outsideHeight = -10.0f;

D3DXVECTOR3 unitOrZero(const D3DXVECTOR3& v) {
    const float length = vec3Length(v);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// Within 2^24 of the origin on every axis (false for a coordinate that is not a number): the
// jobs that place the land's patches around the view truncate its coordinates to integers.
bool nearTheWorld(const D3DXVECTOR3& p) {
    constexpr float limit = 16777216.0f;
    return p.x > -limit && p.x < limit && p.y > -limit && p.y < limit && p.z > -limit && p.z < limit;
}

// Left-handed look-at with y up; a view straight up or down takes z as its up. An eye or a
// target that is no number or lies far beyond any land (a script camera's) keeps the view.
void lookAtFrom(Camera& view, const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
    if (!nearTheWorld(eye) || !nearTheWorld(target))
        return;
    const D3DXVECTOR3 forward = unitOrZero(target - eye);
    if (forward == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        return;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    if (std::fabs(forward.y) > 0.9999f)
        up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    view.lookAt(eye, target, up);
}

// The offset of eye and target while the map's earthquake is active, measured at the camera's
// own point.
D3DXVECTOR3 shakeOffset(const CameraBase& camera) {
    if (!GameMap::hasInstance())
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 pos = camera.getPos();
    const float radius = GameConfig::getInstance()->params.getFloat("earthquakeRadius");
    const float shake = earthquakeShakeAmplitude(GameMap::getInstance()->getEarthquake(), pos, radius);
    if (shake == 0.0f)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return computeCameraShake(appTimeMs, pos) * shake;
}

} // namespace framestart

uint32_t advanceFrameClock(uint32_t frameTimeMs) {
    GameTime* clock = GameTime::getInstance();
    clock->advanceGameTime(Game::instance().isActive(false) ? frameTimeMs : 0);
    return static_cast<uint32_t>(clock->getFrameStep());
}

uint32_t startInGameFrame(uint32_t frameTimeMs) {
    initRenderDetails();
    const uint32_t gameStepMs = advanceFrameClock(frameTimeMs);
    GameMap* map = GameMap::getInstance();
    if (PathAgentManager* agents = map->getPathAgentManager())
        agents->updateGrid();
    map->findtOccupiedPoints();
    // The input step lets the camera move also while only a script pauses the game.
    guardedStep(QNL_HERE, [frameTimeMs] { doInput(frameTimeMs); });
    return gameStepMs;
}

void callUpdateSunParams() {
    guardedStep(QNL_HERE, [] {
        GameMap* map = GameMap::getInstance();
        LuaMutexGuard lock(*map);
        map->luaCall("updateSunParams");
    });
}

D3DXVECTOR3 clampEyeToTerrain(const D3DXVECTOR3& eye, const Landscape* landscape) {
    float ground = 0.0f;
    if (landscape) {
        const float x = eye.x, z = eye.z;
        for (const float h : {landscape->getHeight(x, z), landscape->getHeight(x - 1.0f, z - 1.0f),
                              landscape->getHeight(x + 1.0f, z - 1.0f), landscape->getHeight(x - 1.0f, z + 1.0f),
                              landscape->getHeight(x + 1.0f, z + 1.0f)})
            ground = std::max(ground, h);
    }
    D3DXVECTOR3 clamped = eye;
    clamped.y = std::max(eye.y, ground + eyeAboveTerrain);
    return clamped;
}

void setFrameView(Camera& view, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, int width, int height) {
    framestart::lookAtFrom(view, eye, target);
    const float aspect =
        width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : view.aspect;
    view.setPerspective(frameViewFovDegrees, aspect, frameViewNear);
}

CameraBase* updateGameCamera(uint32_t frameTimeMs, Camera& view) {
    CameraManager& cameras = Game::instance().getCameraManager();
    guardedStep(QNL_HERE, "Update game camera", [&cameras, frameTimeMs] {
        cameras.animationUpdate(frameTimeMs);
        if (CameraBase* camera = cameras.getCamera())
            camera->update(frameTimeMs);
    });
    // A redraw asked for since the frame's texture step (the input's tools build); the
    // redraw guards itself.
    if (WindowManager::hasInstance() && WindowManager::getInstance()->isMiniMapRedrawRequested())
        WindowManager::getInstance()->updateMiniMapTexture(GameMap::getInstance()->getLandscape());
    // Taken anew: the step may have ended a transition and replaced the camera.
    CameraBase* camera = cameras.getCamera();
    if (!camera)
        return nullptr;
    D3DXVECTOR3 eye = camera->getLookFrom();
    const int32_t mode = cameras.getCameraMode();
    if (mode != CAMERA_CITIZEN_MODE && mode != CAMERA_SCRIPT_MODE)
        eye = clampEyeToTerrain(eye, GameMap::getInstance()->getLandscape());
    const D3DXVECTOR3 offset = framestart::shakeOffset(*camera);
    setFrameView(view, eye + offset, camera->getLookTo() + offset, viewWidth, viewHeight);
    return camera;
}

D3DXVECTOR3 frameSunDirection(const D3DXVECTOR3& mapSun) {
    const float length = vec3Length(mapSun);
    if (std::isfinite(length))
        return framestart::unitOrZero(mapSun);
    // Measured in double: a script's direction too long for a float still has one.
    const double x = mapSun.x, y = mapSun.y, z = mapSun.z;
    const double wide = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(wide))
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(static_cast<float>(x / wide), static_cast<float>(y / wide), static_cast<float>(z / wide));
}

AmbientVolumes ambientVolumes(float sunHeight, float eyeAboveGround, float volume) {
    const float daylight = std::min(1.0f, std::max(5.0f * sunHeight, 0.0f));
    const float heightFade = std::min(1.0f, std::max(0.0f, 1.0f - eyeAboveGround * 0.02f));
    AmbientVolumes volumes;
    volumes.birds = daylight * volume * heightFade;
    volumes.night = volume * (1.0f - daylight) * heightFade;
    return volumes;
}

void updateSunAndSound(const Camera& view, RenderDevice& device) {
    const D3DXVECTOR3 eye = view.getPosition();
    // Characters register with the manager; without one there is none to tell.
    if (AnimationManager::hasInstance())
        AnimationManager::getInstance()->setViewerPosition(eye);
    GameMap* map = GameMap::getInstance();
    const D3DXVECTOR3 sun = frameSunDirection(map->getSunDir());
    // The sky exists once the renderer draws it; until then it has no direction to keep.
    if (Sky::hasInstance())
        Sky::getInstance()->setSunDirection(sun);
    device.SetEngineParams(2, D3DXVECTOR4(sun.x, sun.y, sun.z, 0.0f));
    const Landscape* landscape = map->getLandscape();
    const float ground = landscape ? landscape->getHeight(eye.x, eye.z) : framestart::outsideHeight;
    const AmbientVolumes volumes = ambientVolumes(sun.y, eye.y - ground, soundVolume);
    if (ambientBirdsSound)
        ambientBirdsSound->setVolume(volumes.birds);
    if (ambientNightSound)
        ambientNightSound->setVolume(volumes.night);
    const D3DXVECTOR3 look = view.getViewDirection();
    SoundEngine::getInstance()->setListener(irrklang::vec3df(eye.x, eye.y, eye.z),
                                            irrklang::vec3df(look.x, look.y, look.z));
}

} // namespace QNL
