#include "game/frame/FrameRender.h"

#include "game/app/RenderDetails.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/SeaFishRender.h"
#include "game/render/ShadowCascades.h"
#include "game/render/TiledLights.h"
#include "game/render/UpdateCullLights.h"
#include "game/render/WorldRenderer.h"
#include "game/frame/FrameJobs.h"
#include "game/render/UndergrowthLayer.h"
#include "game/ui/WindowOptions.h"

#include <engine/core/Guarded.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Sky.h>

namespace QNL {

std::vector<std::shared_ptr<AsyncJob>> undergrowthJobs;

FrameCameras::FrameCameras(RefPtr<Texture> viewDepth)
    : cameraResult(renderTargets.RTAlbedo, std::move(viewDepth)),
      shadowCameras{Camera(RefPtr<Texture>(), shadowsNear), Camera(RefPtr<Texture>(), shadowsMiddle),
                    Camera(RefPtr<Texture>(), shadowsFar), Camera(RefPtr<Texture>(), shadowsFaraway)},
      cameraOcclude(RefPtr<Texture>(), renderTargets.RainOccludeTex) {}

void setUpFrameCameras(FrameCameras& cameras, const Camera& view) {
    cameras.cameraResult = view;
    cameras.cameraResult.setName("cameraResult");
    cameras.cameraResult.addRenderTarget(renderTargets.RTNormals);
    cameras.cameraResult.addRenderTarget(renderTargets.RTGlow);
    cameras.visibilityCameras.clear();
    cameras.visibilityCameras.push_back(&cameras.cameraResult);
    renderShadowCascades(view, cameras.shadowCameras.data(), cameras.activeCascades, cameras.visibilityCameras);
}

void beginRenderFrame(const boost::shared_ptr<RenderDevice>& device) {
    if (profilerFrame)
        profilerFrame->begin(device);
    device->setDefaultSamplers();
    device->setBlendState(BlendOpaque);
    device->setDepthStencilState(DepthDisabled, 0);
    guardedStep(QNL_HERE, [&device] {
        uploadSunParams(device);
        device->bindPSTexture(14, RefPtr<Texture>());
        device->bindPSTexture(15, RefPtr<Texture>());
        device->BindVSTexture(14, RefPtr<Texture>());
        device->BindVSTexture(15, RefPtr<Texture>());
        // The sky is made with the level's renderer; its passes draw only when marked.
        if (Sky::hasInstance())
            Sky::getInstance()->renderCube(device);
    });
    guardedStep(QNL_HERE, [&device] {
        if (Landscape* landscape = GameMap::getInstance()->getLandscape())
            landscape->renderPigmentMap(device);
    });
}

void startUndergrowthUpdates(const Camera& view) {
    guardedStep(QNL_HERE, [&view] {
        undergrowthJobs.clear();
        applyUndergrowthRequests();
        if (grassQuality > 1)
            for (const std::shared_ptr<UndergrowthLayer>& layer : undergrowthLayers)
                undergrowthJobs.push_back(layer->updateJob(&view));
        TaskManager::getInstance()->addTasks(undergrowthJobs);
    });
}

void makeViewJobs(FrameViewJobs& jobs, Camera* view, Camera* cameraResult, uint64_t frameStep) {
    jobs.buildDecals = std::make_shared<AsynJobRunFunc<const Camera*>>("buildDecals", buildDecals, view);
    jobs.cullFishes = std::make_shared<AsynJobRunFunc<const Camera*>>(
        "CullFishes", [](const Camera* camera) { jobCullFishes(camera); }, cameraResult);
    auto smallObjects = std::make_shared<AsynJobRunFunc<const Camera*, AsyncJobWaitDepedencies>>(
        "renderSmallObjects", renderSmallObjects, cameraResult);
    smallObjects->addDependency(jobs.cullFishes);
    smallObjects->addDependencies(undergrowthJobs);
    jobs.renderSmallObjects = smallObjects;
    updateCullLightsJob = std::make_shared<AsynJobRunFunc2<const Camera*, uint64_t>>(
        "updateCullLights", [](const Camera* camera, uint64_t step) { updateCullLights(camera, step); }, view,
        frameStep);
    guardedStep(QNL_HERE, [&jobs] {
        TaskManager::getInstance()->addTasks({jobs.buildDecals, jobs.cullFishes, updateCullLightsJob});
    });
}

void renderSmallObjectsPass(const boost::shared_ptr<RenderDevice>& device, const Camera& cameraResult,
                            const FrameViewJobs& jobs) {
    guardedStep(QNL_HERE, [&] {
        if (!jobs.renderSmallObjects)
            return;
        static_cast<AsyncJobWaitDepedencies&>(*jobs.renderSmallObjects).waitDependencies();
        jobs.renderSmallObjects->execute();
        device->flush();
    });
    guardedStep(QNL_HERE, [&] {
        if (grassQuality <= 1)
            return;
        for (const std::shared_ptr<UndergrowthLayer>& layer : undergrowthLayers)
            if (layer->getBatch().hasAlphaClip())
                layer->render(device.get(), cameraResult);
    });
}

} // namespace QNL
