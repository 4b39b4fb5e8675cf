#include "game/frame/FrameTail.h"

#include "game/actions/Action.h"
#include "game/actions/ActionBuilding.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/frame/FramePresent.h"
#include "game/config/BuildingConfig.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameJobs.h"
#include "game/map/GameMap.h"
#include "game/render/AmbientOcclusionPass.h"
#include "game/render/BirdRender.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/Landscape.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/ShadowCascades.h"
#include "game/render/TiledLights.h"
#include "game/render/WorldRenderer.h"
#include "game/store/StorePlatform.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameFrameUpdate.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/jobs/TaskManager.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Sky.h>

#include <chrono>

namespace QNL {

std::shared_ptr<AsyncJob> birdsUpdateJob;
uint64_t frameSimulationWaitUs = 0;

namespace frametail {

// What the "update birds" job flies the flocks by.
struct BirdsUpdate {
    Camera camera;
    uint32_t step = 0;
};

void jobUpdateBirdsCopy(std::shared_ptr<BirdsUpdate> update) {
    jobUpdateBirds(&update->camera, update->step);
}

} // namespace frametail

namespace {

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

} // namespace

void renderGuiOverBackBuffer(const boost::shared_ptr<RenderDevice>& device) {
    bindBackBuffer(device);
    GUI::Manager::getInstance()->render();
}

void postBirdsUpdate(const Camera& view) {
    waitBirdsUpdate();
    if (!CrowRender::hasInstance() || !GullRender::hasInstance())
        return;
    // The view and the clock's step as this frame has them: the next frame steps the clock
    // before it waits for the job.
    auto copy = std::make_shared<frametail::BirdsUpdate>();
    copy->camera = view;
    copy->step = birdsStep();
    birdsUpdateJob = std::make_shared<AsynJobRunFunc<std::shared_ptr<frametail::BirdsUpdate>>>(
        "update birds", frametail::jobUpdateBirdsCopy, std::move(copy));
    TaskManager::getInstance()->addTask(birdsUpdateJob);
}

void waitBirdsUpdate() {
    if (!birdsUpdateJob)
        return;
    birdsUpdateJob->wait();
    birdsUpdateJob.reset();
}

void renderFrameSSAO(const boost::shared_ptr<RenderDevice>& device) {
    guardedStep(QNL_HERE, [&device] {
        if (profilerSSAO)
            profilerSSAO->begin(device);
        if (frameLightingReady() && ssaoEnabled)
            renderSSAO(renderTargets.RTAO);
        if (profilerSSAO)
            profilerSSAO->end(device);
    });
}

void renderFrameGrass(const boost::shared_ptr<RenderDevice>& device, const Camera& cameraResult) {
    guardedStep(QNL_HERE, [&device, &cameraResult] {
        GameMap* map = GameMap::getInstance();
        // A map without grass heights has no grass to draw: the frame goes on without it.
        const std::vector<uint8_t>* grassHeight = map->getUserMap("grassHeight");
        Landscape* landscape = map->getLandscape();
        if (landscape && grassHeight)
            landscape->renderGrass(device, &cameraResult, grassHeight);
        device->setGeometryShader(RefPtr<GeometryShader>());
    });
}

namespace {

// The frame job "Store:update": the store platform's delayed store of statistics.
void jobStoreUpdate(int frameMs) {
    guardedStep(QNL_HERE, "StorePlatform:update", [frameMs] { StorePlatform::getInstance()->update(frameMs); });
}

} // namespace

FrameSimulationJobs makeFrameSimulationJobs(uint32_t frameMs) {
    FrameSimulationJobs jobs;
    auto events = std::make_shared<AsynJobWaitRunFunc<int>>("Events", jobEvents, 0);
    events->addDependency(getFrameUpdateEndJob());
    jobs.events = events;
    // The statistics the events raised go to the store after them.
    auto store = std::make_shared<AsynJobWaitRunFunc<int>>("Store:update", jobStoreUpdate, static_cast<int>(frameMs));
    store->addDependency(jobs.events);
    jobs.store = store;
    // The simulation step never waits for the store.
    auto present = std::make_shared<AsynJobWaitRunFunc<int>>("presentTime", jobPresentTime, 0);
    present->addDependency(jobs.events);
    jobs.present = present;
    return jobs;
}

FrameSimulationJobs startFrameSimulation(const std::shared_ptr<AsyncJob>& decalsJob, uint32_t gameStepMs,
                                         uint32_t frameMs) {
    guardedStep(QNL_HERE, [&decalsJob] {
        if (decalsJob)
            decalsJob->wait();
        waitPathFinderUpdate();
    });
    guardedStep(QNL_HERE, [gameStepMs, frameMs] { startGameFrameUpdate(gameStepMs, frameMs); });
    FrameSimulationJobs jobs = makeFrameSimulationJobs(frameMs);
    TaskManager* tasks = TaskManager::getInstance();
    tasks->addTask(jobs.events);
    tasks->addTask(jobs.store);
    tasks->addTask(jobs.present);
    return jobs;
}

void renderLitOverlaysAndSelection(const boost::shared_ptr<RenderDevice>& device, const Camera& view,
                                   bool selectionFound) {
    guardedStep(QNL_HERE, [&device, &view, selectionFound] {
        drawOverlays(1);
        if (!selectionFound || !renderTargets.RTSelection)
            return;
        device->setDepthStencilState(DepthDisabledStencilEqual, 1);
        device->setBlendState(BlendAlpha);
        Camera selection(renderTargets.RTSelection, renderView->getDepthStencil());
        selection.setName("cameraSelection");
        selection = view;
        device->setCamera(&selection);
        drawFullscreenTriangle(RefPtr<PixelShader>());
    });
}

FrameHeatMap chooseFrameHeatMap(const Action* tool, bool consumptionEnabled) {
    if (tool && tool->type == 1)
        if (const auto* placing = dynamic_cast<const ActionBuilding*>(tool))
            if (const BuildingConfig* config = placing->getConfig())
                if (config->extractDepositType != EXTRACT_NONE)
                    return FrameHeatMap::Deposit;
    return consumptionEnabled ? FrameHeatMap::Consumption : FrameHeatMap::None;
}

bool frameLightingReady() {
    return renderView && renderTargets.RTResult && renderTargets.RTAlbedo && renderTargets.RTSelection &&
           rendererResources.sunLightVS && rendererResources.outlinePS;
}

void renderFrameLighting(const boost::shared_ptr<RenderDevice>& device, Camera& view,
                         const std::function<void()>& releaseQueues) {
    const bool lit = frameLightingReady();
    guardedStep(QNL_HERE, [&device, &releaseQueues, lit] {
        device->setDepthStencilState(DepthDisabled, 0);
        // The lighting starts from a clean device: no shader, resource or G-buffer target of the
        // scene passes still bound where it reads them.
        if (lit) {
            device->unbindAll();
            device->setPixelShader(RefPtr<PixelShader>());
            device->setVertexShader(RefPtr<VertexShader>());
            device->setGeometryShader(RefPtr<GeometryShader>());
            device->unbindRenderTargets();
            device->setDefaultSamplers();
        }
        releaseQueues();
    });
    if (lit) {
        // The lit scene's camera: RTResult over the view's depth, the view's eye and lens.
        Camera result(renderTargets.RTResult, renderView->getDepthStencil());
        result = view;
        result.setName("result camera");
        guardedStep(QNL_HERE, [] { cullTileLights(); });
        guardedStep(QNL_HERE, [] { renderSunLight(); });
        guardedStep(QNL_HERE, "drawHeatMap", [&device, &result] {
            GameMap* map = GameMap::getInstance();
            const FrameHeatMap heatMap =
                chooseFrameHeatMap(Game::instance().getActionManager().getAction(), map->isConsumptionHeatMapEnabled());
            Landscape* landscape = map->getLandscape();
            if (heatMap == FrameHeatMap::None || !landscape)
                return;
            device->setCamera(&result);
            device->setDepthStencilState(DepthLessEqualWrite, 0);
            landscape->drawHeatMap(result, heatMap == FrameHeatMap::Consumption);
            device->setDepthStencilState(DepthDisabled, 0);
            device->setRasterState(RasterNoCull);
            device->unbindRenderTargets();
        });
        guardedStep(QNL_HERE, "renderPostEfects", [&view] { renderPostEfects(view); });
    }
    device->unbindTextures();
    device->setRasterState(RasterNoCull);
    guardedStep(QNL_HERE, [] { drawOverlays(2); });
    guardedStep(QNL_HERE, [] { GameMap::getInstance()->takePreview(); });
    guardedStep(QNL_HERE, [&device] {
        device->unbindTextures();
        device->unbindAll();
        if (Sky::hasInstance())
            Sky::getInstance()->computeAmbient(device);
    });
}

void finishFrame(const boost::shared_ptr<RenderDevice>& device, FrameSimulationJobs& jobs) {
    ++frameCounter;
    guardedStep(QNL_HERE, "User interface", [&device] {
        if (!WindowManager::getInstance()->isGuiVisible())
            return;
        device->unbindTextures();
        device->unbindAll();
        device->setDefaultSamplers();
        guardedStep(QNL_HERE, "GUI::Manager render", [&device] { renderGuiOverBackBuffer(device); });
        device->unbindTextures();
        device->unbindAll();
    });
    if (profilerFrame)
        profilerFrame->end(device);
    presentFrameStamped(vsyncEnabled ? 1 : 0);
    device->resetDrawCalls();
    device->resetStatCounter();
    device->takeCounterPair();
    resetProfilerCounters();
    const auto waitStart = std::chrono::steady_clock::now();
    if (jobs.present)
        jobs.present->wait();
    frameSimulationWaitUs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - waitStart).count());
    GameMap* map = GameMap::getInstance();
    // The buildings the frame held beside the step may die now; their icons go with the rest.
    map->releaseKeptBuildings();
    map->deleteIconsObjects();
    jobs.present.reset();
    jobs.store.reset();
    jobs.events.reset();
}

} // namespace QNL
