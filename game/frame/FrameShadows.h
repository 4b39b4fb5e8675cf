// The shadow-cascade passes of the in-game frame: one render queue per cascade redrawn this
// frame, culled and sorted on the workers, and one job per cascade that the frame runs itself
// on the main thread once its queue is sorted ("Near shadows", "Middle shadows", "Far shadows",
// "Faraway shadows").
#pragma once

#include "game/render/RenderJobs.h"

#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <plat/d3dxmath.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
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
    // The near and middle cascades, while the shadow map is larger than 1024: the main
    // camera, which chooses the grass blocks drawn into the cascade after it.
    const Camera* grassCamera = nullptr;
};

// Main thread: depth pass 0 into the cleared texture through the camera: the terrain, the
// queue and, when the camera's mask has any of its four low layer bits, the small instanced
// resources and the characters; then the grass when a grass camera is given.
void jobRenderShadowCascade(ShadowRenderParams params);

// The shadow passes of one frame: the rain-occlusion pass and the cascades, in cascade
// order; empty for a pass not redrawn.
struct FrameShadowJobs {
    std::array<MainViewQueue, 4> queues;
    std::array<std::shared_ptr<AsyncJob>, 4> jobs;
    // "Occlude shadows" and its queue, made only while it rains over a new square.
    MainViewQueue occludeQueue;
    std::shared_ptr<AsyncJob> occludeJob;
    // The drawing job made last ("Occlude shadows", then each cascade's).
    std::shared_ptr<AsyncJob> latestJob;
    // The culling and sort jobs of every pass, posted together by postShadowCascadeJobs.
    JobList tasks;
};

// The square the rain-occlusion map shows: its x and z, each a multiple of 16; both
// 2147483647 until the first redraw.
extern int32_t occludedCellX, occludedCellZ;
// No square drawn yet: the next rainy frame redraws the map wherever the camera is (a level
// start, whose objects the map does not show). Main thread.
void forgetRainOcclusion();
// The square of a camera position: x and z truncated, then down to a multiple of 16; false,
// with x and z untouched, when either is not a number or not within 2^24 of the origin.
bool rainOcclusionCell(const D3DXVECTOR3& cameraPosition, int32_t& x, int32_t& z);
// While it rains (a rainfall of at least 1) and the camera has left the square of the last
// redraw: the square remembered, the map's parameters uploaded ("OccludeMaskParams"), the
// occlusion camera looking straight down on it (128 x 128, layer 16, "cameraOcclude"), a
// queue (pass 0) with its culling and single sort jobs appended to shadows.tasks, and the job
// "Occlude shadows" made (not posted) after the sort. Otherwise, and for a position without a
// square, nothing changes.
void makeRainOcclusionJobs(FrameShadowJobs& shadows, FrameCameras& cameras, const D3DXVECTOR3& cameraPosition,
                           const boost::shared_ptr<RenderDevice>& device);
// Runs "Occlude shadows", when made, on the main thread after its sort.
void runRainOcclusionJob(FrameShadowJobs& shadows);
// Names of the cascade jobs, in cascade order.
extern const char* const shadowJobNames[4];

// For each active cascade, near to faraway: a queue from the pool (pass 0), its culling jobs
// and sort (one for near and middle, four parts and a merge for far and faraway), and its draw
// job made (not posted) after the sort and, but for near, after the latest shadow job; then the
// cascades' lists appended to shadows.tasks (the occlusion pass's first) and all of it posted
// in one call when not empty.
void postShadowCascadeJobs(FrameShadowJobs& shadows, FrameCameras& cameras,
                           const boost::shared_ptr<RenderDevice>& device);
// Runs the made jobs of the cascades first..last on the main thread, each after its sort.
void runShadowCascadeJobs(FrameShadowJobs& shadows, int first, int last);
// Waits for every sort and gives the queues back (the occlusion pass's, then the cascades'
// in order); the jobs are dropped.
void releaseShadowCascadeJobs(FrameShadowJobs& shadows);

} // namespace QNL
