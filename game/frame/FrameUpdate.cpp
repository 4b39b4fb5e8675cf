#include "game/frame/FrameUpdate.h"

#include "game/app/Brackenmoor.h"
#include "game/frame/GameFlow.h"
#include "game/world/GameTime.h"
#include "game/app/RenderDetails.h"
#include "game/app/Singletons.h"
#include "game/app/SoundEngine.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/input/DoInput.h"
#include "game/world/Game.h"
#include "game/ui/WindowManager.h"
#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/world/IconsObject.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderLock.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/sound.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace QNL {

namespace {

void setAmbientVolumes() {
    if (ambientBirdsSound)
        ambientBirdsSound->setVolume(soundVolume);
    if (ambientNightSound)
        ambientNightSound->setVolume(0.0f);
}

D3DXVECTOR3 unitOrZero(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 crossOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dotOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The view camera looks from the game camera's eye at its point (left-handed, y up).
void placeViewCamera(Camera& view, const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    const D3DXVECTOR3 zAxis = unitOrZero(at - eye);
    if (zAxis == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        return;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    if (std::fabs(dotOf(zAxis, up)) > 0.9999f)
        up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 xAxis = unitOrZero(crossOf(up, zAxis));
    const D3DXVECTOR3 yAxis = crossOf(zAxis, xAxis);
    const D3DXMATRIX matrix(xAxis.x, yAxis.x, zAxis.x, 0.0f, xAxis.y, yAxis.y, zAxis.y, 0.0f, xAxis.z, yAxis.z,
                            zAxis.z, 0.0f, -dotOf(xAxis, eye), -dotOf(yAxis, eye), -dotOf(zAxis, eye), 1.0f);
    view.setView(matrix);
    view.eyePosition[0] = eye.x;
    view.eyePosition[1] = eye.y;
    view.eyePosition[2] = eye.z;
}

// Input, the scripted camera path and the camera's own easing, then the view from it.
void cameraFrame(unsigned frameMs) {
    Game& game = Game::instance();
    doInput(game.isActive(false) ? frameMs : 0);
    CameraManager& cameras = game.getCameraManager();
    guardedStep(QNL_HERE, "cameraUpdate", [&] {
        placeGameCamera();
        cameras.animationUpdate(frameMs);
        if (CameraBase* camera = cameras.getCamera())
            camera->update(frameMs);
        if (CameraBase* camera = cameras.getCamera()) {
            if (Camera* view = renderView->getCamera())
                placeViewCamera(*view, camera->getLookFrom(), camera->getLookTo());
        }
    });
}

void gameFrame() {
    initRenderDetails();
    cameraFrame(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime()));
    guardedStep(QNL_HERE, "updateBuidlingsTypeIcons", [] {
        WindowManager::getInstance()->updateBuildingTypeIcons(
            static_cast<uint32_t>(GameTime::getInstance()->getFrameTime()));
    });
    guardedStep(QNL_HERE, "updateIconsPosB", [] {
        const GameParams& params = GameConfig::getInstance()->params;
        const float nearDistance = params.getFloat("iconRadiusAlphaStart");
        const float farDistance = params.getFloat("iconRadiusAlphaEnd");
        for (const auto& building : GameMap::getInstance()->getBuildings()) {
            IconsObject* icons = building->findIcons();
            if (!icons)
                continue;
            D3DXVECTOR3 anchor = building->getPos3D();
            anchor.y += building->getIconHeight();
            icons->update(nearDistance, farDistance, buildingsIconsMode, anchor, -40.0f);
        }
    });
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    renderView->applyCamera(device, renderView->getCamera());
    profilerFrame->begin(device);
    profilerFrame->end(device);
    presentFrame(vsyncEnabled ? 1 : 0);
    device->resetDrawCalls();
    device->resetStatCounter();
    device->takeCounterPair();
    resetProfilerCounters();
}

} // namespace

void placeGameCamera() {
    Game& game = Game::instance();
    CameraManager& cameras = game.getCameraManager();
    CameraBase* camera = cameras.getCamera();
    if (!camera)
        return;
    if (cameras.getCameraMode() == CAMERA_CITIZEN_MODE) {
        Human* citizen = game.getWorkerControlled();
        if (!citizen)
            return;
        GameConfig* config = GameConfig::getInstance();
        const FirstPersonCameraSettings& row = config->getFirstPersonCameraSettings(citizen->getCurrentAnimationName());
        // A row without limits leaves them to the game parameters.
        const bool rowLimits = row.angleXMin != 0.0f || row.angleXMax != 0.0f;
        const float low = rowLimits ? row.angleXMin : config->params.getFloat("cameraFirstPersonAngleXMin");
        const float high = rowLimits ? row.angleXMax : config->params.getFloat("cameraFirstPersonAngleXMax");
        camera->angleX = std::min(std::max(camera->angleX, low), high);
        camera->setPos(citizen->getHeadPosition(row));
    } else if (Human* followed = game.workerFollow) {
        camera->follow(followed->getPos3D());
    }
}

void frameUpdate() {
    std::lock_guard<std::recursive_mutex> lock(renderMutex);
    if (isRenderViewMissing())
        QLOG_STOP << "View is null";
    if (saveJob && saveJob->isDone())
        saveJob.reset();
    SoundEngine::getInstance()->update();
    setAmbientVolumes();
    if (getGameState() == 2)
        gameFrame();
    else
        presentFrame(1);
}

} // namespace QNL
