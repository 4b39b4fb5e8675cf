// The jobs that the frame driver keeps between its steps within one frame.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class MapQuadTree;
class PathAgentManager;

// The path-finder update posted at the path-finder step; waited for and emptied later in
// the frame, or by GameMap::changeProfession.
extern std::shared_ptr<AsyncJob> pathFinderUpdateJob;
// The skeleton updates; "updateTools" depends on them, the frame waits for them last first.
extern std::vector<std::shared_ptr<AsyncJob>> skeletonUpdateJobs;
// The grass trampling; "renderSmallObjects" depends on them.
extern std::vector<std::shared_ptr<AsyncJob>> grassTramplingJobs;
// The frame's "updateCullLights" job.
extern std::shared_ptr<AsyncJob> lightCullingJob;

// Waits for the path-finder update when one is held, then empties the pointer.
void waitPathFinderUpdate();
// The body of "PathfinderUpdate" (the argument is not used): the map's path finder takes in
// the changes recorded since the last update; when it rebuilt anything the buildings-ways
// search starts again on the new tree. Then the agents that asked for a way search it
// ("agents paths").
void pathfinderUpdateJob(int);
// The "agents paths" jobs: one per worker over the manager's agents, posted and awaited.
// Nothing before the tree's first build.
void runAgentsPathsJobs(const PathAgentManager& agents, const MapQuadTree& tree);
// Puts a new "PathfinderUpdate" job into pathFinderUpdateJob, replacing the one held, and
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

} // namespace QNL
