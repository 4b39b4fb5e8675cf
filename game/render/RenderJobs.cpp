#include "game/render/RenderJobs.h"

#include "game/map/GameMap.h"

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/RenderQueuePool.h>

#include <algorithm>
#include <new>
#include <typeinfo>

namespace QNL {

namespace {

// A temporary array of the merge, resized under the checked-resize rule.
void resizeForMerge(std::vector<RenderItem>& items, size_t count) {
    try {
        items.resize(count);
    } catch (const std::bad_alloc& e) {
        QLOG_STOP << "resize failed, bad_alloc caught: " << e.what() << " [in MergeSorted::Run] count=" << count;
    } catch (const std::exception& e) {
        QLOG_STOP << "resize failed, bad_alloc caught: " << typeid(e).name() << " [in MergeSorted::Run] count="
                  << count;
    } catch (...) {
        QLOG_STOP << "Error! CHECKED_RESIZE [in MergeSorted::Run] count=" << count;
    }
}

} // namespace

PartialSort::PartialSort(uint32_t sortedPart, uint32_t partCount, const JobList& dependsOn, RenderQueue* target)
    : AsyncJobWaitDepedencies("PartialSort"), part(sortedPart), parts(partCount), queue(target) {
    addDependencies(dependsOn);
}

void PartialSort::Run() {
    const uint32_t n = queue->size();
    const uint32_t first = static_cast<uint32_t>(uint64_t(part) * n / parts);
    const uint32_t last = static_cast<uint32_t>(uint64_t(part + 1) * n / parts);
    sortRenderItems(queue->getItems() + first, queue->getItems() + last);
}

MergeSorted::MergeSorted(const JobList& dependsOn, RenderQueue* target)
    : AsyncJobWaitDepedencies("MergeSorted"), queue(target) {
    addDependencies(dependsOn);
}

void MergeSorted::Run() {
    const uint32_t n = queue->size();
    RenderItem* items = queue->getItems();
    if (n < 2)
        return;
    if (n <= 1024) {
        sortRenderItems(items, items + n);
        return;
    }
    const uint32_t h = n / 2, q1 = n / 4, q3 = static_cast<uint32_t>(uint64_t(3) * n / 4);
    std::vector<RenderItem> a;
    std::vector<RenderItem> b;
    resizeForMerge(a, h);
    resizeForMerge(b, n - h);
    mergeRenderItems(items, items + q1, items + h, a.data());
    mergeRenderItems(items + h, items + q3, items + n, b.data());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), items, RenderItem::keyLess);
}

std::shared_ptr<AsyncJob> chainRenderQueueSort(const JobList& culls, RenderQueue* queue, JobList& allJobs,
                                               JobList& sortJobs, JobList& finalJobs, bool fourWay) {
    allJobs.insert(allJobs.end(), culls.begin(), culls.end());
    if (!fourWay) {
        auto sort = std::make_shared<PartialSort>(0u, 1u, culls, queue);
        finalJobs.push_back(sort);
        return sort;
    }
    JobList parts;
    for (uint32_t part = 0; part < 4; ++part)
        parts.push_back(std::make_shared<PartialSort>(part, 4u, culls, queue));
    sortJobs.insert(sortJobs.end(), parts.begin(), parts.end());
    auto merge = std::make_shared<MergeSorted>(parts, queue);
    finalJobs.push_back(merge);
    return merge;
}

std::shared_ptr<AsyncJob> sortRenderQueueJobs(const Camera* camera, RenderQueue* queue, JobList& allJobs,
                                              JobList& sortJobs, JobList& finalJobs, bool fourWay) {
    const JobList culls = GameMap::getInstance()->createCullJobs(camera, queue);
    return chainRenderQueueSort(culls, queue, allJobs, sortJobs, finalJobs, fourWay);
}

void postMainViewSort(MainViewQueue& mainView, const Camera* camera) {
    mainView.queue = RenderQueuePool::getInstance()->acquire();
    mainView.queue->setPass(1);
    mainView.queue->clear();
    mainView.sortJob =
        sortRenderQueueJobs(camera, mainView.queue, mainView.jobs, mainView.jobs, mainView.jobs, true);
    TaskManager::getInstance()->addTasks(mainView.jobs);
}

void releaseMainViewQueue(MainViewQueue& mainView) {
    if (mainView.sortJob)
        mainView.sortJob->wait();
    // The culling jobs are done once the sort is: the list goes before the sort job.
    mainView.jobs.clear();
    mainView.sortJob.reset();
    if (mainView.queue)
        RenderQueuePool::getInstance()->release(mainView.queue);
    mainView.queue = nullptr;
}

} // namespace QNL
