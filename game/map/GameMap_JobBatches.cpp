// The job lists that callers outside the slice post themselves: the wild animals' chain for
// the world-update graph and the buildings' pre-render batch of the frame.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/map/BatchWork.h"
#include "game/map/UpdateLuaObjectsJob.h"
#include "game/world/Animal.h"

#include <engine/jobs/TaskManager.h>

namespace QNL {

namespace {

std::atomic<int32_t> wildAnimalsUpdateIndex{0};
std::atomic<int32_t> wildAnimalsExecIndex{0};
std::atomic<int32_t> wildAnimalsPlanIndex{0};
std::atomic<int32_t> buildingsPreRenderIndex{0};

} // namespace

std::vector<std::shared_ptr<AsyncJob>>& GameMap::prepareWildAnimalJobs(std::vector<std::shared_ptr<AsyncJob>>& jobs,
                                                                        uint64_t first, uint64_t second) {
    using Item = ObjectList<Animal>::value_type;
    wildAnimalsUpdateIndex = 0;
    wildAnimalsExecIndex = 0;
    wildAnimalsPlanIndex = 0;
    jobs.clear();
    // Each phase split by its work, as the live objects of the slice.
    const unsigned workers = TaskManager::getInstance()->workerCount;
    const unsigned count = static_cast<unsigned>(wildAnimals_.size());
    const unsigned updateJobs = batchJobCount(count, BatchWork::liveUpdateGrain, workers);
    addUpdateLuaObjectsJobs(&wildAnimalsUpdateIndex, jobs, wildAnimals_, first, second, L"wild animals", updateJobs);
    auto wait1 = std::make_shared<AsycJobJustWaitTasks>("wild animals: wait1");
    wait1->addDependencies(jobs);
    jobs.push_back(wait1);
    if (first == 0)
        return jobs;
    const bool walk = count != 0 && workers != 0;
    std::vector<std::shared_ptr<AsyncJob>> exec;
    if (walk)
        for (unsigned i = 0, n = batchJobCount(count, BatchWork::liveExecGrain, workers); i < n; ++i) {
            auto job = std::make_shared<ExecTasksJobs<Item>>(&wildAnimalsExecIndex, count, wildAnimals_.data(), first,
                                                             L"wild animals tasks exec");
            job->addDependency(wait1);
            exec.push_back(job);
        }
    auto wait2 = std::make_shared<AsycJobJustWaitTasks>("wild animals: wait2");
    wait2->addDependencies(exec);
    std::vector<std::shared_ptr<AsyncJob>> plan;
    if (walk)
        for (unsigned i = 0, n = batchJobCount(count, BatchWork::livePlanGrain, workers); i < n; ++i) {
            auto job = std::make_shared<PlaneTasksJobs<Item>>(&wildAnimalsPlanIndex, count, wildAnimals_.data(),
                                                              L"wild animals tasks plane");
            job->addDependency(wait2);
            plan.push_back(job);
        }
    jobs.insert(jobs.end(), exec.begin(), exec.end());
    jobs.push_back(wait2);
    jobs.insert(jobs.end(), plan.begin(), plan.end());
    return jobs;
}

void GameMap::prepareBuildingPreRenderJobs(std::vector<std::shared_ptr<AsyncJob>>& jobs, uint64_t first,
                                           uint64_t second) {
    using Item = ObjectList<Building>::value_type;
    buildingsPreRenderIndex = 0;
    const unsigned workers = TaskManager::getInstance()->workerCount;
    if (buildings_.empty() || workers == 0)
        return;
    const unsigned count = static_cast<unsigned>(buildings_.size());
    for (unsigned i = 0, n = batchJobCount(count, BatchWork::preRenderGrain, workers); i < n; ++i)
        jobs.push_back(std::make_shared<UpdateBldPreRenderJob<Item>>(&buildingsPreRenderIndex, count,
                                                                     buildings_.data(), first, second,
                                                                     L"bld_prerender"));
}

} // namespace QNL
