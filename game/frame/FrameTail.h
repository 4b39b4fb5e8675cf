// The end of the in-game frame: the jobs that may outlive it.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <memory>

namespace QNL {

class Camera;

// The last "update birds" job; main thread only. The frame does not wait for it: the job
// flies the flocks with its own copy of the frame's view, so the frame's cameras may change
// and end while it runs.
extern std::shared_ptr<AsyncJob> birdsUpdateJob;
// Makes and posts "update birds" with a copy of the view (no targets) when both flocks
// exist; the job held before is awaited first, so two never fly the flocks at once.
void postBirdsUpdate(const Camera& view);
// Waits for the held birds job and drops it: before the next one and before a level
// change may delete the flocks.
void waitBirdsUpdate();

} // namespace QNL
