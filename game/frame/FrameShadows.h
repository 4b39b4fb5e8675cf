// The shadow-cascade passes of the in-game frame: one render queue per cascade redrawn this
// frame, culled and sorted on the workers, and one job per cascade that the frame runs itself
// on the main thread once its queue is sorted ("Near shadows", "Middle shadows", "Far shadows",
// "Faraway shadows").
#pragma once

#include "game/render/RenderJobs.h"

#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <memory>

namespace QNL {

class Camera;
class ProfilerStatistics;
class RenderDevice;
class RenderQueue;
struct FrameCameras;

// What one cascade job draws with; the frame owns the camera and the queue.
struct ShadowRenderParams {
    RefPtr<Texture> texture;
    boost::shared_ptr<RenderDevice> device;
    Camera* camera = nullptr;
    RenderQueue* queue = nullptr;
    ProfilerStatistics* profiler = nullptr;
};

// Main thread: depth pass 0 into the cleared texture through the camera: the terrain, the
// queue and, when the camera's mask has any of its four low layer bits, the small instanced
// resources and the characters.
void jobRenderShadowCascade(ShadowRenderParams params);

// The cascade jobs of one frame, in cascade order; empty for a cascade not redrawn.
struct FrameShadowJobs {
    std::array<MainViewQueue, 4> queues;
    std::array<std::shared_ptr<AsyncJob>, 4> jobs;
};
// Names of the cascade jobs, in cascade order.
extern const char* const shadowJobNames[4];

// For each active cascade: a queue from the pool (pass 0), its culling and sort jobs posted,
// and its draw job made (not posted) after the sort.
void postShadowCascadeJobs(FrameShadowJobs& shadows, FrameCameras& cameras,
                           const boost::shared_ptr<RenderDevice>& device);
// Runs the made jobs of the cascades first..last on the main thread, each after its sort.
void runShadowCascadeJobs(FrameShadowJobs& shadows, int first, int last);
// Waits for every sort and gives the queues back; the jobs are dropped.
void releaseShadowCascadeJobs(FrameShadowJobs& shadows);

} // namespace QNL
