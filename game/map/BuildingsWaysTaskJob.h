// One job of the level-wide way measurement: takes the next task through an index shared by
// all jobs of the batch and updates it until its searches are finished, until no task is
// left. Each task is taken by exactly one job.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace QNL {

class BuildingsWaysTask;

class BuildingsWaysTaskJob : public AsyncJob {
public:
    // index (shared, not owned) must be 0 when the batch starts; the tasks outlive the job.
    BuildingsWaysTaskJob(std::atomic<int32_t>* index, const std::vector<BuildingsWaysTask*>& tasks);

    void Run() override;

private:
    std::atomic<int32_t>* index;
    const std::vector<BuildingsWaysTask*>& tasks;
};

} // namespace QNL
