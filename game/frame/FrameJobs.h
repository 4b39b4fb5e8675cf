// The jobs that the frame driver keeps between its steps within one frame.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace QNL {

class Camera;
class CameraBase;
class MapQuadTree;
class PathAgentManager;

// The path-finder update posted at the path-finder step; waited for and emptied later in
// the frame, or by GameMap::changeProfession on a script thread: both under
// pathFinderUpdateMutex.
extern std::shared_ptr<AsyncJob> g_jobPathfinderUpdate;
extern std::mutex pathFinderUpdateMutex;
// The skeleton updates; "updateTools" depends on them, the frame waits for them last first.
extern std::vector<std::shared_ptr<AsyncJob>> skeletonJobs;
// The grass trampling; "renderSmallObjects" depends on them.
extern std::vector<std::shared_ptr<AsyncJob>> grassTramplingJobs;

// Waits for the path-finder update when one is held (any thread; each caller waits for it),
// then empties the pointer unless a newer job took it.
void waitPathFinderUpdate();
// The body of "PathfinderUpdate" (the argument is not used): the map's path finder takes in
// the changes recorded since the last update; when it rebuilt anything the buildings-ways
// search starts again on the new tree. Then the agents that asked for a way search it
// ("agents paths").
void jobPathfinderUpdate(int);
// The "agents paths" jobs: one per worker over the manager's agents, posted and awaited.
// Nothing before the tree's first build.
void runAgentsPathsJobs(const PathAgentManager& agents, const MapQuadTree& tree);
// Puts a new "PathfinderUpdate" job into g_jobPathfinderUpdate, replacing the one held, and
// posts it.
void startPathFinderUpdate();

// Game milliseconds gathered since the last "trampGrass" job; carried over between frames
// and levels. Main thread only.
extern uint32_t trampGrassMs;
// The body of "trampGrass": the grass regrows by the gathered time, then each citizen lowers
// the grass of its cell and of the cells right, below and right-below by 1 (not below 0).
void trampGrassJob(uint32_t gatheredMs);
// Adds the frame's game step; past 100 ms posts "trampGrass" with the sum into
// grassTramplingJobs and starts the sum again.
void startGrassTrampling(uint32_t gameStepMs);
// Waits for the grass jobs of the frame and drops them.
void waitGrassTrampling();

// What the minimap job reads of the frame's cameras, copied when the job is made, so that the
// job never reads a camera that the next frame moves or a mode change deletes.
struct MinimapCamera {
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    // The far plane's corners 4 to 7.
    D3DXVECTOR3 farCorners[4];
    float farDistance = 1.0f;
    // 40 in first person, else the game camera's current distance.
    float viewLength = 0.0f;
};
// The minimap's view: the eye and the points at the view length on the middles of the far
// plane's left and right edges.
struct MinimapView {
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 left{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 right{0.0f, 0.0f, 0.0f};
};
MinimapCamera copyMinimapCamera(const Camera& view, const CameraBase* gameCamera, bool firstPerson);
MinimapView minimapViewOf(const MinimapCamera& camera);
// The body of "MinimapUpdate": the view handed to the window manager's minimap window;
// nothing without one.
void jobMinimapUpdate(MinimapCamera camera);
// Makes and posts "MinimapUpdate" with its copy; main thread only. The frame does not wait
// for it: the job held before is awaited first, so two never run at once.
std::shared_ptr<AsyncJob> postMinimapUpdate(const Camera& view, const CameraBase* gameCamera, bool firstPerson);
// Waits for the held minimap job and drops it (main thread): before the window manager goes
// and before the map is released (GameMap::waitForWorkInFlight).
void waitMinimapUpdate();

// The body of "FallingTransforms" (the argument is not used).
void jobFallingTransforms(int);
std::shared_ptr<AsyncJob> postFallingTransforms();

// The body of "updateTools": every citizen, stranger, animal and wild animal places the
// models on its bones.
void updateToolsJob(void*);
// Tests the characters against the frame's cameras (bit j of a mask for camera j; guarded),
// poses the seen ones (skeletonJobs: posted, or already run here when they are few) and
// posts "updateTools" after them; answers that job.
std::shared_ptr<AsyncJob> startSkeletonUpdates(const std::vector<Camera*>& cameras, uint32_t gameStepMs);
// Waits for the skeleton jobs, last first, and empties the list.
void joinSkeletonUpdates();

// The body of "CullFishes": the sea fish's window follows the camera.
void jobCullFishes(const Camera* camera);
// The body of "presentTime": the map's game update with the clock's step and frame time.
void jobPresentTime(int);

} // namespace QNL
