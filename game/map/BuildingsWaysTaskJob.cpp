#include "game/map/BuildingsWaysTaskJob.h"

#include "game/map/BuildingsWaysTask.h"

#include <engine/core/Guarded.h>

namespace QNL {

BuildingsWaysTaskJob::BuildingsWaysTaskJob(std::atomic<int32_t>* index,
                                           const std::vector<BuildingsWaysTask*>& tasks)
    : AsyncJob("buildings ways task"), index(index), tasks(tasks) {}

void BuildingsWaysTaskJob::Run() {
    // Reported under the execution jobs' context, like the other task batches.
    guardedStep(QNL_HERE, "ExecTasksJobs.Run(buildings ways task)", [this] {
        for (;;) {
            const int32_t i = index->fetch_add(1);
            if (i < 0 || static_cast<size_t>(i) >= tasks.size())
                return;
            BuildingsWaysTask* task = tasks[static_cast<size_t>(i)];
            while (!task->isFinished())
                task->update();
        }
    });
}

} // namespace QNL
