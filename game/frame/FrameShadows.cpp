#include "game/frame/FrameShadows.h"

#include "game/app/RenderDetails.h"
#include "game/frame/FrameRender.h"
#include "game/frame/FrameTail.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/RenderUtils.h"
#include "game/terrain/ResourceGridInstanced.h"
#include "game/world/GameTime.h"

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

int32_t occludedCellX = 2147483647;
int32_t occludedCellZ = 2147483647;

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
    markShadowMapRedrawn(params.texture.get());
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
    if (params.grassCamera)
        renderFrameGrass(params.device, *params.grassCamera);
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
        // The two far cascades hold the most items: sorted in four parts and merged.
        view.sortJob = sortRenderQueueJobs(&camera, view.queue, view.jobs, view.jobs, view.jobs, i >= 2);
        ShadowRenderParams params;
        params.texture = camera.depthTarget;
        params.device = device;
        params.camera = &camera;
        params.queue = view.queue;
        params.profiler = frameshadows::cascadeProfiler(i);
        if (i < 2 && shadowMapSize > 1024)
            params.grassCamera = &cameras.cameraResult;
        auto job = std::make_shared<AsynJobWaitRunFunc<ShadowRenderParams>>(shadowJobNames[i],
                                                                             jobRenderShadowCascade, params);
        job->addDependency(view.sortJob);
        // The cascades after the nearest draw after the shadow job made before them (the near
        // one never waits for the occlusion pass).
        if (i > 0 && shadows.latestJob)
            job->addDependency(shadows.latestJob);
        shadows.jobs[static_cast<size_t>(i)] = job;
        shadows.latestJob = job;
    }
    for (const MainViewQueue& view : shadows.queues)
        shadows.tasks.insert(shadows.tasks.end(), view.jobs.begin(), view.jobs.end());
    // One pass under the task table's lock for every shadow pass of the frame.
    if (!shadows.tasks.empty())
        TaskManager::getInstance()->addTasks(shadows.tasks);
}

void forgetRainOcclusion() {
    occludedCellX = 2147483647;
    occludedCellZ = 2147483647;
}

bool rainOcclusionCell(const D3DXVECTOR3& cameraPosition, int32_t& x, int32_t& z) {
    // Tested before the truncation: a point that is no number, or that lies far beyond any
    // land (a script camera's look-at point), has no square.
    constexpr float limit = 16777216.0f;
    const float px = cameraPosition.x, pz = cameraPosition.z;
    if (!(px > -limit && px < limit && pz > -limit && pz < limit))
        return false;
    x = alignToBlock(static_cast<int32_t>(px));
    z = alignToBlock(static_cast<int32_t>(pz));
    return true;
}

void makeRainOcclusionJobs(FrameShadowJobs& shadows, FrameCameras& cameras, const D3DXVECTOR3& cameraPosition,
                           const boost::shared_ptr<RenderDevice>& device) {
    int32_t x = 0, z = 0;
    if (!rainOcclusionCell(cameraPosition, x, z))
        return;
    if (GameTime::getInstance()->getRainFallPositive() <= 0)
        return;
    if (x == occludedCellX && z == occludedCellZ)
        return;
    Camera& camera = cameras.cameraOcclude;
    // Without its map (no render targets made) the pass has nothing to draw into; the square
    // stays unseen so that the first frame with a map draws it.
    if (!camera.depthTarget)
        return;
    occludedCellX = x;
    occludedCellZ = z;
    const D3DXVECTOR4 params(static_cast<float>(x - 64), static_cast<float>(z + 64), 128.0f, -128.0f);
    if (renderTargets.OccludeMaskParams)
        updateConstantBuffer(*device, renderTargets.OccludeMaskParams, params);
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    camera.setOrthographic(128.0f, 128.0f, 512.0f);
    camera.lookAt(D3DXVECTOR3(fx, 256.0f, fz), D3DXVECTOR3(fx, 0.0f, fz), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    camera.setLayerMask(16);
    camera.setName("cameraOcclude");
    MainViewQueue& view = shadows.occludeQueue;
    view.queue = RenderQueuePool::getInstance()->acquire();
    view.queue->setPass(0);
    view.queue->clear();
    view.sortJob = sortRenderQueueJobs(&camera, view.queue, view.jobs, view.jobs, view.jobs, false);
    ShadowRenderParams drawParams;
    drawParams.texture = camera.depthTarget;
    drawParams.device = device;
    drawParams.camera = &camera;
    drawParams.queue = view.queue;
    drawParams.profiler = profilerOccludeShadows;
    auto job = std::make_shared<AsynJobWaitRunFunc<ShadowRenderParams>>("Occlude shadows", jobRenderShadowCascade,
                                                                        drawParams);
    job->addDependency(view.sortJob);
    shadows.occludeJob = job;
    shadows.latestJob = job;
    shadows.tasks.insert(shadows.tasks.end(), view.jobs.begin(), view.jobs.end());
}

void runRainOcclusionJob(FrameShadowJobs& shadows) {
    if (!shadows.occludeJob)
        return;
    static_cast<AsyncJobWaitDepedencies&>(*shadows.occludeJob).waitDependencies();
    shadows.occludeJob->execute();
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
    shadows.occludeJob.reset();
    shadows.latestJob.reset();
    if (shadows.occludeQueue.queue)
        releaseMainViewQueue(shadows.occludeQueue);
    shadows.occludeQueue.jobs.clear();
    shadows.occludeQueue.sortJob.reset();
    for (size_t i = 0; i < 4; ++i) {
        shadows.jobs[i].reset();
        if (shadows.queues[i].queue)
            releaseMainViewQueue(shadows.queues[i]);
        shadows.queues[i].jobs.clear();
        shadows.queues[i].sortJob.reset();
    }
    shadows.tasks.clear();
}

} // namespace QNL
