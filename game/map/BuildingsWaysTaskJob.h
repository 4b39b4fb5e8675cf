// One job of the building-paths batch: takes tasks by a shared index and updates each until
// its searches are finished.
#pragma once

#include "game/map/BuildingsWaysTask.h"

#include <engine/jobs/AsyncJob.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace QNL {

class BuildingsWaysTaskJob : public AsyncJob {
public:
    BuildingsWaysTaskJob(std::atomic<int32_t>* index, const std::vector<BuildingsWaysTask*>& tasks)
        : AsyncJob("BuildingsWaysTaskJob"), index_(index), tasks_(tasks) {}

    void Run() override {
        for (;;) {
            const int32_t i = index_->fetch_add(1);
            if (i < 0 || static_cast<size_t>(i) >= tasks_.size())
                return;
            BuildingsWaysTask* task = tasks_[static_cast<size_t>(i)];
            while (!task->isFinished())
                task->update();
        }
    }

private:
    std::atomic<int32_t>* index_;
    std::vector<BuildingsWaysTask*> tasks_;
};

} // namespace QNL
