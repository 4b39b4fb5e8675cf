// The sort jobs of the render queues. Once a camera's culling jobs have filled its queue, the
// queue is sorted by item key, by one PartialSort over the whole queue, or by four over its
// quarters followed by a MergeSorted; the job that draws the queue depends on the last job of
// the chain.
//
// Threads: the jobs run on the task manager's workers; the sorts of one queue run only after
// all its culling jobs are done, the merge only after its four sorts.
#pragma once

#include <engine/jobs/AsyncJobWaitDepedencies.h>
#include <engine/scene/RenderQueue.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class Camera;

using JobList = std::vector<std::shared_ptr<AsyncJob>>;

// Sorts items [part * n / parts, (part + 1) * n / parts) of the queue, n its count when the
// job runs. Ready once every dependency is done.
class PartialSort : public AsyncJobWaitDepedencies {
public:
    PartialSort(uint32_t sortedPart, uint32_t partCount, const JobList& dependsOn, RenderQueue* target);
    void Run() override;

    uint32_t part;
    uint32_t parts;
    RenderQueue* queue;
};

// Merges the four sorted quarters of the queue; up to 1024 items it sorts them all instead.
class MergeSorted : public AsyncJobWaitDepedencies {
public:
    MergeSorted(const JobList& dependsOn, RenderQueue* target);
    void Run() override;

    RenderQueue* queue;
};

// Appends culls to allJobs, then the sort chain over the queue that depends on them: with
// fourWay four partial sorts (to sortJobs) and their merge (to finalJobs), else one sort (to
// finalJobs). Returns the last job of the chain.
std::shared_ptr<AsyncJob> chainRenderQueueSort(const JobList& culls, RenderQueue* queue, JobList& allJobs,
                                               JobList& sortJobs, JobList& finalJobs, bool fourWay);

} // namespace QNL
