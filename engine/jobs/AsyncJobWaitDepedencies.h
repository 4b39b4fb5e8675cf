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
#include "engine/jobs/ListLock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class AsyncJobWaitDepedencies : public AsyncJob {
public:
    explicit AsyncJobWaitDepedencies(const char* name);
    ~AsyncJobWaitDepedencies() override;

    // Appends the job; an empty pointer is ignored. Taken by value and moved into the list:
    // a pointer to a derived job converts once, with one change of its count.
    void addDependency(std::shared_ptr<AsyncJob> job);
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

    // The first dependencies stand in the job itself, the rest in a vector made for the first
    // of them: most lists hold a few jobs, and a job made with them allocates nothing more.
    // Callers hold the list mutex.
    static constexpr std::size_t inlineDependencies = 3;
    std::size_t dependencyCount() const { return count_; }
    const std::shared_ptr<AsyncJob>& dependencyAt(std::size_t i) const {
        return i < inlineDependencies ? inline_[i] : (*more_)[i - inlineDependencies];
    }
    std::vector<std::shared_ptr<AsyncJob>>& moreDependencies();
    void pushDependency(std::shared_ptr<AsyncJob> job);
    void popDependency();
    void clearDependencies();

    // The lock, the count and the first dependencies lie together: a readiness test reads
    // them all.
    mutable ListLock dependenciesLock_;
    uint32_t count_ = 0;
    std::shared_ptr<AsyncJob> inline_[inlineDependencies];
    std::unique_ptr<std::vector<std::shared_ptr<AsyncJob>>> more_;
};

} // namespace QNL
