#include "game/frame/FrameJobs.h"

namespace QNL {

std::shared_ptr<AsyncJob> pathFinderUpdateJob;
std::vector<std::shared_ptr<AsyncJob>> skeletonUpdateJobs;
std::vector<std::shared_ptr<AsyncJob>> grassTramplingJobs;
std::shared_ptr<AsyncJob> lightCullingJob;

void waitPathFinderUpdate() {
    if (pathFinderUpdateJob) {
        pathFinderUpdateJob->wait();
        pathFinderUpdateJob.reset();
    }
}

} // namespace QNL
