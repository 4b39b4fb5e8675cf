// The jobs that the frame driver keeps between its steps within one frame.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <memory>
#include <vector>

namespace QNL {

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

} // namespace QNL
