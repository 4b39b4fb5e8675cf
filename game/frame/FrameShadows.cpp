#include "game/frame/FrameShadows.h"

#include "game/app/RenderDetails.h"
#include "game/frame/FrameRender.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/RenderStates.h"
#include "game/terrain/ResourceGridInstanced.h"

#include <engine/core/Guarded.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/RenderQueue.h>
#include <engine/scene/RenderQueuePool.h>

namespace QNL {

const char* const shadowJobNames[4] = {"Near shadows", "Middle shadows", "Far shadows", "Faraway shadows"};

namespace frameshadows {

ProfilerStatistics* cascadeProfiler(int cascade) {
    ProfilerStatistics* const profilers[4] = {profilerNearShadows, profilerMiddleShadows, profilerFarShadows,
                                              profilerFarawayShadows};
    return profilers[cascade];
}

} // namespace frameshadows

void jobRenderShadowCascade(ShadowRenderParams params) {
    RenderDevice& device = *params.device;
    if (params.profiler)
        params.profiler->begin(params.device);
    device.setRenderPass(0);
    device.clearTexture(params.texture, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
    device.setCamera(params.camera);
    device.setDepthStencilState(DepthLessWrite, 0);
    GameMap* map = GameMap::getInstance();
    if (Landscape* landscape = map->getLandscape())
        landscape->render(*params.camera, 0, false);
    guardedStep(QNL_HERE, [&] { device.drawRenderQueue(params.queue); });
    if ((params.camera->layerMask & 15) != 0) {
        guardedStep(QNL_HERE, [&] {
            if (ResourceGridInstanced* resources = map->getSmallResourceGridInstanced())
                resources->renderInstances(&device, *params.camera, params.camera->getPosition());
        });
        guardedStep(QNL_HERE, [&] {
            if (AnimationManager::hasInstance())
                AnimationManager::getInstance()->drawSkeletons(&device, *params.camera);
        });
    }
    if (params.profiler)
        params.profiler->end(params.device);
}

void postShadowCascadeJobs(FrameShadowJobs& shadows, FrameCameras& cameras,
                           const boost::shared_ptr<RenderDevice>& device) {
    for (int i = 0; i < 4; ++i) {
        Camera& camera = cameras.shadowCameras[static_cast<size_t>(i)];
        // Without its shadow map (no render targets made) a cascade has nothing to draw into.
        if (!cameras.activeCascades[i] || !camera.depthTarget)
            continue;
        MainViewQueue& view = shadows.queues[static_cast<size_t>(i)];
        view.queue = RenderQueuePool::getInstance()->acquire();
        view.queue->setPass(0);
        view.queue->clear();
        // The culls, the sorts and the merge in one list, posted together.
        view.sortJob = sortRenderQueueJobs(&camera, view.queue, view.jobs, view.jobs, view.jobs, true);
        TaskManager::getInstance()->addTasks(view.jobs);
        ShadowRenderParams params;
        params.texture = camera.depthTarget;
        params.device = device;
        params.camera = &camera;
        params.queue = view.queue;
        params.profiler = frameshadows::cascadeProfiler(i);
        auto job = std::make_shared<AsynJobWaitRunFunc<ShadowRenderParams>>(shadowJobNames[i],
                                                                             jobRenderShadowCascade, params);
        job->addDependency(view.sortJob);
        shadows.jobs[static_cast<size_t>(i)] = job;
    }
}

void runShadowCascadeJobs(FrameShadowJobs& shadows, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const std::shared_ptr<AsyncJob>& job = shadows.jobs[static_cast<size_t>(i)];
        if (!job)
            continue;
        static_cast<AsyncJobWaitDepedencies&>(*job).waitDependencies();
        job->execute();
    }
}

void releaseShadowCascadeJobs(FrameShadowJobs& shadows) {
    for (size_t i = 0; i < 4; ++i) {
        shadows.jobs[i].reset();
        if (shadows.queues[i].queue)
            releaseMainViewQueue(shadows.queues[i]);
        shadows.queues[i].jobs.clear();
        shadows.queues[i].sortJob.reset();
    }
}

} // namespace QNL
