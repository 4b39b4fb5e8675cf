#include "game/frame/FrameUpdate.h"

#include "game/app/Brackenmoor.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/GameFlow.h"
#include "game/frame/LoadingBackground.h"
#include "game/frame/PendingMessage.h"
#include "game/script/GameLuaMachine.h"
#include "game/ui/WindowMenu.h"
#include "game/app/WndFunc.h"
#include "game/world/GameTime.h"
#include "game/app/RenderDetails.h"
#include "game/app/Singletons.h"
#include "game/app/SoundEngine.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/input/DoInput.h"
#include "game/world/Game.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowManager.h"
#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/world/IconsObject.h"
#include "game/world/Lightning.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/HeightMap.h"
#include "game/world/DebugInfo.h"

#include "game/world/GameFrameUpdate.h"

#include <Navigation/PathAgentManager.h>
#include <engine/gui/GUIManager.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderLock.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>

#include <plat/sound.h>

#include <CEGUI/Window.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
    const float length = vec3Length(v);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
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
    view.lookAt(eye, at, up);
}

// The offset of the view while an earthquake is active: the shake wave of the time shaken so
// far, phased by the camera's position, times the amplitude at the camera's focus.
D3DXVECTOR3 earthquakeShake(const D3DXVECTOR3& eye, const D3DXVECTOR3& focus, unsigned frameMs) {
    static uint32_t shakeClock = 0;
    if (!GameMap::hasInstance())
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const float fadeDistance = GameConfig::getInstance()->params.getFloat("earthquakeRadius");
    const float amplitude = earthquakeShakeAmplitude(GameMap::getInstance()->earthquake, focus, fadeDistance);
    if (amplitude == 0.0f)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    shakeClock += frameMs;
    return computeCameraShake(shakeClock, eye) * amplitude;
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
            if (Camera* view = renderView->getCamera()) {
                const D3DXVECTOR3 shake = earthquakeShake(camera->getLookFrom(), camera->getLookTo(), frameMs);
                placeViewCamera(*view, camera->getLookFrom() + shake, camera->getLookTo() + shake);
            }
        }
    });
}

// The bits of a 32-bit count carried in a float (shaders read them back with asuint).
float bitsAsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float frameSeconds() {
    return static_cast<float>(GameTime::getInstance()->getFrameTime()) * 0.001f;
}

// The GUI is drawn over the back buffer with a viewport of its size, whatever the frame
// bound before.
void bindBackBuffer(const boost::shared_ptr<RenderDevice>& device) {
    ID3D11RenderTargetView* view = renderView->backBufferView();
    D3D11_VIEWPORT viewport{};
    viewport.Width = static_cast<float>(renderView->bufferWidth());
    viewport.Height = static_cast<float>(renderView->bufferHeight());
    viewport.MaxDepth = 1.0f;
    ResourceLock lock(device.get());
    ID3D11DeviceContext* context = device->getContext();
    context->OMSetRenderTargets(1, &view, nullptr);
    context->RSSetViewports(1, &viewport);
}

void resetBindings(const boost::shared_ptr<RenderDevice>& device) {
    device->unbindTextures();
    device->unbindAll();
    device->setDefaultSamplers();
}

void renderGui(const boost::shared_ptr<RenderDevice>& device) {
    bindBackBuffer(device);
    GUI::Manager::getInstance()->render();
}

// The menu and the loading screen: one guarded region of guarded steps, presented with a
// sync interval of 1 whatever the vertical-sync setting.
void screenFrame(const boost::shared_ptr<RenderDevice>& device) {
    guardedStep(QNL_HERE, [&device] {
        guardedStep(QNL_HERE, "render on load(clearView)", [&device] {
            const float brown[3] = {44.0f / 255.0f, 35.0f / 255.0f, 17.0f / 255.0f};
            renderView->clear(device, D3DXVECTOR4(std::pow(brown[0], 2.2f), std::pow(brown[1], 2.2f),
                                                  std::pow(brown[2], 2.2f), 1.0f));
        });
        GUI::Manager* gui = GUI::Manager::getInstance();
        guardedStep(QNL_HERE, "render on load(checkImagesetsToLoad)", [gui] { gui->checkImagesetsToLoad(); });
        guardedStep(QNL_HERE, "render on load(WindowLoad onUpdate)", [] {
            if (WindowLoading* loading = WindowManager::getInstance()->getLoadingWindow())
                loading->onUpdate();
        });
        guardedStep(QNL_HERE, "render on load(WindowMenu onUpdate)", [] {
            if (WindowMenu* menu = WindowManager::getInstance()->getMenuWindow())
                menu->onUpdate();
        });
        guardedStep(QNL_HERE, "render on load(bind)", [&device] { device->setDefaultSamplers(); });
        guardedStep(QNL_HERE, "render on load(view render)",
                    [&device] { renderView->applyCamera(device, renderView->getCamera()); });
        guardedStep(QNL_HERE, "draw Loading BG", [] {
            const int state = getGameState();
            if (state == GAME_STATE_LOADING || state == GAME_STATE_CREATING)
                drawLoadingBackgroundPicture();
        });
        guardedStep(QNL_HERE, "render on load(gui)", [&device, gui] {
            guardedStep(QNL_HERE, "render on load(BindStandartSamplers)", [&device] { device->setDefaultSamplers(); });
            guardedStep(QNL_HERE, "render on load(GUI::Manager render)", [&device] { renderGui(device); });
            guardedStep(QNL_HERE, "render on load(GUI::Manager InjectTime)", [gui] {
                if (gui->getRenderer())
                    gui->injectTimePulse(frameSeconds());
            });
        });
        guardedStep(QNL_HERE, "render on load(present)", [] { presentFrame(1); });
    });
}

// The user-interface update of the in-game frame.
void updateInterface() {
    GUI::Manager* gui = GUI::Manager::getInstance();
    guardedStep(QNL_HERE, "GUI::Manager updateWindows", [gui] { gui->updateWindows(); });
    guardedStep(QNL_HERE, "GUI::Manager InjectTime", [gui] {
        if (gui->getRenderer())
            gui->injectTimePulse(frameSeconds());
    });
}

// The clock, the cameras, the world update and the simulation of the frame: the simulation
// job runs on a worker after the world-update graph while the frame renders.
std::shared_ptr<AsyncJob> startSimulation() {
    GameTime* clock = GameTime::getInstance();
    clock->advanceGameTime(Game::instance().isActive(false) ? clock->getFrameTime() : 0);
    const uint64_t stepMs = clock->getFrameStep();
    const uint64_t frameMs = clock->getFrameTime();
    // The grass job reads the citizens: done before the world update merges new ones.
    startGrassTrampling(static_cast<uint32_t>(stepMs));
    waitGrassTrampling();
    if (PathAgentManager* agents = GameMap::getInstance()->getPathAgentManager())
        agents->updateGrid();
    GameMap::getInstance()->findtOccupiedPoints();
    // The world update's small-grid job reads the camera: it moves before the jobs exist.
    cameraFrame(static_cast<uint32_t>(frameMs));
    // The navigation takes in the changes of the input and the tools; nothing may query it
    // until it is done, so the world update starts after it.
    startPathFinderUpdate();
    guardedStep(QNL_HERE, [] { waitPathFinderUpdate(); });
    startGameFrameUpdate(static_cast<uint32_t>(stepMs), static_cast<uint32_t>(frameMs));
    auto events = std::make_shared<AsynJobWaitRunFunc<int>>("Events", jobEvents, 0);
    events->addDependency(getFrameUpdateEndJob());
    auto job = std::make_shared<AsynJobWaitRunFunc<int>>(
        "jobPresentTime",
        [stepMs, frameMs](int) {
            guardedStep(QNL_HERE, "jobPresentTime(gameUpdate)", [&] { gameUpdate(stepMs, frameMs); });
        },
        0);
    job->addDependency(events);
    TaskManager::getInstance()->addTasks({events, job});
    return job;
}

void gameFrame() {
    initRenderDetails();
    const std::shared_ptr<AsyncJob> simulation = startSimulation();
    auto fallingTransforms = std::make_shared<AsynJobRunFunc<int, AsyncJob>>(
        "FallingTransforms", [](int) { GameMap::getInstance()->updateFallingObjectTransforms(); }, 0);
    TaskManager::getInstance()->addTask(fallingTransforms);
    // The tool's update, then its preview (at most once per frame), both guarded here.
    Game::instance().getActionManager().frameUpdate(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime()),
                                                    QNL_HERE);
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
    updateInterface();
    MainViewQueue mainView;
    guardedStep(QNL_HERE, [&mainView] { postMainViewSort(mainView, renderView->getCamera()); });
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    guardedStep(QNL_HERE, "updateHeatMapTexture", [&device] { uploadHeatMapTexture(device); });
    renderView->applyCamera(device, renderView->getCamera());
    profilerFrame->begin(device);
    guardedStep(QNL_HERE, "Height map", [&device] {
        Landscape* landscape = GameMap::getInstance()->getLandscape();
        if (!landscape)
            return;
        HeightMap& heightMap = landscape->getHeightMap();
        // Made here until the terrain drawing makes it earlier in the frame.
        heightMap.createHeightmapTexture();
        // Edits on other threads wait: the upload never reads a half-written rectangle.
        const std::unique_lock<std::mutex> edits = landscape->lockEdits();
        heightMap.updateGPU(device);
    });
    // The one world pass so far: the view camera's.
    guardedStep(QNL_HERE, [&device, &mainView] { renderOpaqueScene(device, *renderView, mainView); });
    releaseMainViewQueue(mainView);
    GameMap::getInstance()->takePreview();
    guardedStep(QNL_HERE, "User interface", [&device] {
        if (!WindowManager::getInstance()->isGuiVisible())
            return;
        resetBindings(device);
        guardedStep(QNL_HERE, "GUI::Manager render", [&device] { renderGui(device); });
        resetBindings(device);
    });
    profilerFrame->end(device);
    presentFrame(vsyncEnabled ? 1 : 0);
    device->resetDrawCalls();
    device->resetStatCounter();
    device->takeCounterPair();
    resetProfilerCounters();
    fallingTransforms->wait();
    simulation->wait();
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
    } else if (Human* followed = game.getWorkerFollow()) {
        camera->follow(followed->getPos3D());
    }
}

float earthquakeShakeAmplitude(const Earthquake& quake, const D3DXVECTOR3& focus, float fadeDistance) {
    if (!quake.isActive())
        return 0.0f;
    const float dx = focus.x - quake.pos.x, dz = focus.z - quake.pos.y;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Beyond the radius the floor amount still scales with the strength.
    if (!(fadeDistance > distance))
        return 0.05f * quake.strength;
    return std::max(0.05f, 1.0f - distance / fadeDistance) * quake.strength;
}

void frameUpdate() {
    std::lock_guard<std::recursive_mutex> lock(renderMutex);
    DebugInfo::resetPathTaskInfo();
    // Level threads waiting for the main thread are served whatever the state.
    guardedStep(QNL_HERE, [] {
        if (GameMap::hasInstance())
            GameMap::getInstance()->finishHeightMapGeneration();
        GameLuaMachine::serviceMainThreadRequest();
    });
    Lightning::fadeFlash(GameTime::getInstance()->getFrameTime());
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    if (isRenderViewMissing())
        QLOG_STOP << "View is null";
    if (!device)
        QLOG_STOP << "Device is null";
    device->SetEngineParams(0, D3DXVECTOR4(bitsAsFloat(appTimeMs), 0.0f, 0.0f, 0.0f));
    device->SetEngineParams(1, D3DXVECTOR4(static_cast<float>(viewWidth), static_cast<float>(viewHeight), 0.0f, 0.0f));
    device->setDefaultSamplers();
    dispatchGameFlow();
    if (saveJob && saveJob->isDone()) {
        saveJob.reset();
        // The autosave window shows while a save runs.
        if (CEGUI::Window* autosave = WindowManager::getInstance()->getAutosaveWindow())
            autosave->hide();
        QLOG(0) << "END SAVE LEVEL (mem: " << getAppMemUsage() << ")";
    }
    guardedStep(QNL_HERE, "SoundEngine::update()", [] { SoundEngine::getInstance()->update(); });
    setAmbientVolumes();
    prepareToGameStart();
    guardedStep(QNL_HERE, "prepare to render", [&device] {
        device->unbindRenderTargets();
        device->unbindTextures();
        device->unbindAll();
        device->setDefaultSamplers();
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    });
    // A message waits while a level thread works on the map.
    guardedStep(QNL_HERE, "WindowManager::realUpdateTexture()", [] {
        const int state = getGameState();
        if (state == GAME_STATE_LOADING || state == GAME_STATE_CREATING)
            return;
        WindowManager::getInstance()->realUpdateTexture();
        showDialogOK();
    });
    if (getGameState() == GAME_STATE_GAME)
        gameFrame();
    else
        screenFrame(device);
}

} // namespace QNL
