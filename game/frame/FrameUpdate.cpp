#include "game/frame/FrameUpdate.h"


#include "game/app/Brackenmoor.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/FrameOpaque.h"
#include "game/frame/FrameRender.h"
#include "game/frame/FrameShadows.h"
#include "game/frame/FrameTail.h"
#include "game/frame/FrameStart.h"
#include "game/frame/UpdateUI.h"
#include "game/frame/GameFlow.h"
#include "game/frame/LoadingBackground.h"
#include "game/frame/FramePresent.h"
#include "game/frame/WorldWarmUp.h"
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
#include "game/render/BirdRender.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/Landscape.h"
#include "game/render/RenderJobs.h"
#include "game/render/RenderStates.h"
#include "game/render/ShadowCascades.h"
#include "game/render/TiledLights.h"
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
#include <engine/scene/SkeletalCharacter.h>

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

// The character's bones for this frame's pose; a character the animation has not advanced
// yet keeps the pose it has.
void poseCharacter(const Human& citizen) {
    const std::shared_ptr<SkeletalCharacter>& character = citizen.getCharacter();
    if (character && character->isUpdated())
        character->updatePose();
}

// The bits of a 32-bit count carried in a float (shaders read them back with asuint).
float bitsAsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}


// The menu and the loading screen: one guarded region of guarded steps, presented with a
// sync interval of 1 whatever the vertical-sync setting.
void screenFrame(const boost::shared_ptr<RenderDevice>& device) {
    guardedStep(QNL_HERE, [&device] {
        guardedStep(QNL_HERE, "render on load(clearView)", [] { clearView(); });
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
        // No depth, no culling, alpha blending: the states the screen's drawing expects (each once
        // the renderer has made it).
        guardedStep(QNL_HERE, "render on load(bind)", [&device] {
            if (DepthDisabled)
                device->setDepthStencilState(DepthDisabled, 0);
            if (RasterNoCull)
                device->setRasterState(RasterNoCull);
            if (BlendAlpha)
                device->setBlendState(BlendAlpha);
            device->setDefaultSamplers();
        });
        guardedStep(QNL_HERE, "render on load(view render)",
                    [&device] { renderView->applyCamera(device, renderView->getCamera()); });
        guardedStep(QNL_HERE, "draw Loading BG", [] {
            const int state = getGameState();
            if (state == GAME_STATE_LOADING || state == GAME_STATE_CREATING)
                drawLoadingBackgroundPicture();
        });
        guardedStep(QNL_HERE, "render on load(gui)", [&device, gui] {
            // The background drew opaque.
            if (BlendAlpha)
                device->setBlendState(BlendAlpha);
            guardedStep(QNL_HERE, "render on load(BindStandartSamplers)", [&device] { device->setDefaultSamplers(); });
            guardedStep(QNL_HERE, "render on load(GUI::Manager render)", [&device] { renderGuiOverBackBuffer(device); });
            guardedStep(QNL_HERE, "render on load(GUI::Manager InjectTime)", [gui] {
                if (gui->getRenderer())
                    gui->injectTimePulse(msToSeconds(GameTime::getInstance()->getFrameTime()));
            });
        });
        guardedStep(QNL_HERE, "render on load(present)", [] { presentFrameStamped(1); });
        // The presented frame waits for nothing of it: the world's passes drawn hidden while
        // a level is made or loaded.
        guardedStep(QNL_HERE, [] {
            const int state = getGameState();
            if (state == GAME_STATE_LOADING || state == GAME_STATE_CREATING)
                worldWarmUp().loadingFrameSlice();
        });
    });
}

// The in-game frame: its start (clock, agents, input), the sun parameters and the cameras,
// the sun and the sound, the first jobs, the tools, the path finder, the skeletons and the
// grass, the village's stock, the user interface, the world passes, then the world update and the simulation,
// which run on the workers while the frame draws the GUI and presents.
void gameFrame() {
    const uint32_t frameMs = static_cast<uint32_t>(GameTime::getInstance()->getFrameTime());
    const uint32_t gameStepMs = startInGameFrame(frameMs);
    callUpdateSunParams();
    Camera* view = renderView->getCamera();
    placeGameCamera();
    CameraBase* gameCamera = updateGameCamera(frameMs, *view);
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    updateSunAndSound(*view, *device);
    const std::shared_ptr<AsyncJob> fallingTransforms = postFallingTransforms();
    // Not awaited: the job holds its own copy of what it reads of the cameras.
    const std::shared_ptr<AsyncJob> minimapUpdate = postMinimapUpdate(
        *view, gameCamera, Game::instance().getGameMode() == static_cast<int32_t>(GAME_MODE_CITIZEN));
    // The tool's update, then its preview (at most once per frame), both guarded there.
    Game::instance().getActionManager().frameUpdate(frameMs, QNL_HERE);
    // The navigation takes in the changes of the input and the tools; nothing may query it
    // until it is done, so the world update starts after it.
    startPathFinderUpdate();
    view = renderView->getCamera();
    FrameCameras cameras(renderView->getDepthStencil());
    setUpFrameCameras(cameras, *view);
    const std::shared_ptr<AsyncJob> updateTools = startSkeletonUpdates(cameras.visibilityCameras, gameStepMs);
    startGrassTrampling(gameStepMs);
    startUndergrowthUpdates(*view);
    // The village's stock, recounted by the scripts once a game second.
    guardedStep(QNL_HERE, [gameStepMs] { Game::instance().getGameInfo().updateStored(gameStepMs); });
    beginRenderFrame(device);
    joinSkeletonUpdates();
    guardedStep(QNL_HERE, [frameMs] { updateUI(frameMs); });
    updateTools->wait();
    FrameSelection selection;
    // The poses are final: the tool may attach to them (the bow's arrow and aim).
    guardedStep(QNL_HERE, [] { Game::instance().getActionManager().onUpdateSkeleton(); });
    buildSelectionQueue(selection);
    // The culling jobs read the falling objects' brushes.
    fallingTransforms->wait();
    // The rain-occlusion map and the cascades redrawn this frame: culled and sorted on the
    // workers, drawn further on.
    FrameShadowJobs shadows;
    // Centred on the point the current camera looks at, not on the view's eye.
    const CameraBase* current = Game::instance().getCameraManager().getCamera();
    const D3DXVECTOR3 lookedAt = current ? current->getLookTo() : view->getPosition();
    guardedStep(QNL_HERE, [&] { makeRainOcclusionJobs(shadows, cameras, lookedAt, device); });
    guardedStep(QNL_HERE, [&shadows, &cameras, &device] { postShadowCascadeJobs(shadows, cameras, device); });
    MainViewQueue mainView;
    guardedStep(QNL_HERE, [&mainView, view] { postMainViewSort(mainView, view); });
    FrameViewJobs viewJobs;
    makeViewJobs(viewJobs, view, &cameras.cameraResult, GameTime::getInstance()->getFrameTime());
    // The grass job reads the citizens: done before the world update merges new ones.
    waitGrassTrampling();
    guardedStep(QNL_HERE, "updateHeatMapTexture", [&device] { uploadHeatMapTexture(device); });
    renderView->applyCamera(device, view);
    guardedStep(QNL_HERE, "Height map", [&device] {
        Landscape* landscape = GameMap::getInstance()->getLandscape();
        if (!landscape)
            return;
        HeightMap& heightMap = landscape->getHeightMap();
        // Made here until the terrain drawing makes it earlier in the frame.
        heightMap.createHeightmapTexture();
        // Edits on other threads wait: the upload never reads a half-written rectangle.
        const std::unique_lock<std::mutex> edits = landscape->lockEdits();
        heightMap.updateGPUForFrame(device);
    });
    // The shadow maps first: they need the terrain's heights on the GPU.
    guardedStep(QNL_HERE, [&shadows, &device] {
        device->setDepthStencilState(DepthLessWrite, 0);
        runRainOcclusionJob(shadows);
        runShadowCascadeJobs(shadows, 0, 3);
    });
    // The opaque world into the G-buffer through "cameraResult", which stays bound.
    renderOpaqueScene(device, cameras.cameraResult, mainView, selection);
    renderSmallObjectsPass(device, cameras.cameraResult, viewJobs);
    // The ambient occlusion waits for the opaque scene only, not for the grass as well.
    renderFrameSSAO(device);
    renderFrameGrass(device, cameras.cameraResult);
    if (profilerScene)
        profilerScene->end(device);
    // Read by the tile-light culling further on; both read the map, which a level change may
    // delete after the frame.
    if (updateCullLightsJob)
        updateCullLightsJob->wait();
    // Not awaited by this frame: the job flies the flocks with its own copy of the view.
    postBirdsUpdate(*view);
    // The simulation runs on the workers while the rest of the frame renders.
    FrameSimulationJobs simulation = startFrameSimulation(viewJobs.buildDecals, gameStepMs, frameMs);
    renderLitOverlaysAndSelection(device, *view, selection.outline);
    renderFrameLighting(device, *view, [&mainView, &shadows, &selection] {
        releaseFrameRenderQueues(mainView, shadows, selection);
    });
    finishFrame(device, simulation);
}

} // namespace

float clampFirstPersonPitch(float pitch, float low, float high) {
    // A limit that is no finite number (a script's or a settings row's) bounds nothing: the
    // camera refuses such a pitch, and the other limit still holds.
    if (std::isfinite(low) && !(pitch > low))
        pitch = low;
    if (std::isfinite(high) && !(pitch <= high))
        pitch = high;
    return pitch;
}

void placeGameCamera() {
    Game& game = Game::instance();
    CameraManager& cameras = game.getCameraManager();
    CameraBase* camera = cameras.getCamera();
    if (game.getGameMode() == static_cast<int32_t>(GAME_MODE_CITIZEN)) {
        Human* citizen = game.getWorkerControlled();
        if (!citizen || citizen->isDieingTask()) {
            // Back to the city in this very frame; the camera is replaced.
            game.setGameMode(GAME_MODE_CITY);
            return;
        }
        if (cameras.getCameraMode() != CAMERA_CITIZEN_MODE || !camera)
            return;
        GameConfig* config = GameConfig::getInstance();
        const FirstPersonCameraSettings& row = config->getFirstPersonCameraSettings(citizen->getCurrentAnimationName());
        const bool hasTasks = citizen->haveTasks();
        const float low = hasTasks ? row.angleXMin : config->params.getFloat("cameraFirstPersonAngleXMin");
        const float high = hasTasks ? row.angleXMax : config->params.getFloat("cameraFirstPersonAngleXMax");
        camera->setAngleX(clampFirstPersonPitch(camera->getAngleX(), low, high));
        if (hasTasks && row.angleYFixateOnTask) {
            const D3DXVECTOR2 facing = citizen->getDir();
            const float heading = vectorAngle(facing.x, facing.y);
            camera->setCurrentAngleY(heading);
            camera->setAngleY(heading);
        } else {
            const D3DXVECTOR3 from = camera->getLookFrom();
            const D3DXVECTOR3 to = camera->getLookTo();
            D3DXVECTOR3 look(to.x - from.x, 0.0f, to.z - from.z);
            const float length = vec3Length(look);
            // Straight up or down there is no heading to turn to.
            if (length > 0.0f)
                citizen->setDir(D3DXVECTOR2(look.x / length, look.z / length));
        }
        if (GameTime::getInstance()->isPause())
            citizen->update(0);
        poseCharacter(*citizen);
        camera->setPos(citizen->getHeadPosition(row));
    } else if (Human* followed = game.getWorkerFollow()) {
        if (!camera)
            return;
        poseCharacter(*followed);
        camera->follow(followed->getBodyCenterPos());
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
    const uint32_t frameMs = static_cast<uint32_t>(GameTime::getInstance()->getFrameTime());
    DebugInfo::resetPathTaskInfo();
    // Level threads waiting for the main thread are served whatever the state.
    guardedStep(QNL_HERE, [] {
        if (GameMap::hasInstance())
            GameMap::getInstance()->finishHeightMapGeneration();
        GameLuaMachine::serviceMainThreadRequest();
    });
    Lightning::fadeFlash(frameMs);
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    if (isRenderViewMissing())
        QLOG_STOP << "View is null";
    if (!device)
        QLOG_STOP << "Device is null";
    device->SetEngineParams(0, D3DXVECTOR4(bitsAsFloat(appTimeMs), 0.0f, 0.0f, 0.0f));
    device->SetEngineParams(1, D3DXVECTOR4(static_cast<float>(viewWidth), static_cast<float>(viewHeight), 0.0f, 0.0f));
    device->setDefaultSamplers();
    // A level change may delete the flocks the last birds job flies.
    waitBirdsUpdate();
    dispatchGameFlow();
    releaseFinishedSaveJob();
    guardedStep(QNL_HERE, "SoundEngine::update()", [] { SoundEngine::getInstance()->update(); });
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
        WindowManager* windows = WindowManager::getInstance();
        windows->realUpdateTexture();
        windows->showDialogOK();
    });
    // The state is read again: a level thread may have handed its level back meanwhile, and
    // its world is drawn once it is prepared.
    if (inGamePhaseDue())
        gameFrame();
    else
        screenFrame(device);
}

} // namespace QNL
