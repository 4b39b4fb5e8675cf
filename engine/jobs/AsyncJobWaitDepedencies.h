// A job with a list of jobs that must be done first.
//
// The task manager takes it only once isReady() finds every dependency done; an owner
// that runs it itself calls waitDependencies() before execute(). The list keeps its jobs
// alive until they are removed from it.
//
// Lock order: the task-manager lock, then this list's mutex, then the mutex that a
// dependency's waiters sleep under. Never call waitDependencies() on a job still in the task manager's table while
// its dependencies are unfinished.
#pragma once

#include "engine/jobs/AsyncJob.h"

#include <memory>
#include <mutex>
#include <vector>

namespace QNL {

class AsyncJobWaitDepedencies : public AsyncJob {
public:
    explicit AsyncJobWaitDepedencies(const char* name);
    ~AsyncJobWaitDepedencies() override;

    // Appends the job; an empty pointer is ignored.
    void addDependency(const std::shared_ptr<AsyncJob>& job);
    // Appends every non-empty pointer in order, under one hold of the list mutex.
    void addDependencies(const std::vector<std::shared_ptr<AsyncJob>>& jobs);

    // Consumes finished dependencies from the end of the list; ready once it is empty.
    bool isReady() override;
    // Waits for each dependency, first added first, then empties the list.
    void waitDependencies();

    // A copy of the list as it stands now.
    std::vector<std::shared_ptr<AsyncJob>> dependencies() const;

private:
    friend class TaskManager;

    std::vector<std::shared_ptr<AsyncJob>> dependencies_;
    mutable std::mutex dependenciesLock_;
};

} // namespace QNL
