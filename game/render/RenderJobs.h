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

// The map's culling jobs for the camera into the queue (GameMap::createCullJobs), then
// their sort chain as chainRenderQueueSort makes it; nothing is posted. The queue's pass must
// be set and its count emptied.
std::shared_ptr<AsyncJob> sortRenderQueueJobs(const Camera* camera, RenderQueue* queue, JobList& allJobs,
                                              JobList& sortJobs, JobList& finalJobs, bool fourWay);

// The main view's render queue of one frame and the jobs that fill and sort it.
struct MainViewQueue {
    RenderQueue* queue = nullptr;
    JobList jobs;
    // The last sort job ("MergeSorted"): the queue may be drawn once it is done.
    std::shared_ptr<AsyncJob> sortJob;
};
// Main thread: takes a queue from the pool (pass 1, emptied) and posts, in one addTasks call,
// the culling jobs of the map's scene for the camera and the four-way sort after them.
void postMainViewSort(MainViewQueue& mainView, const Camera* camera);
// Waits for the sort and gives the queue back to the pool; the holder is empty again.
void releaseMainViewQueue(MainViewQueue& mainView);

} // namespace QNL
