// The loop that each thread of a job executor pool runs: take the oldest queued job,
// run it, and again, until the pool stops.
#pragma once

#include "engine/jobs/ConcurrentQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace QNL {

class JobExecuteThread {
public:
    JobExecuteThread(ConcurrentQueue* queue, std::atomic<uint64_t>* runningCount,
                     const std::string& poolName);

    // Runs once on the pool thread before the first job.
    virtual void init();
    virtual ~JobExecuteThread();
    // Whether to run a job taken from the queue; a job refused is dropped.
    virtual bool acceptJob(const std::shared_ptr<AsyncJob>& job);

    // The thread's loop; returns when the pool stops.
    void operator()();

private:
    ConcurrentQueue* queue_;
    std::atomic<uint64_t>* runningCount_;
    std::string poolName_;
};

} // namespace QNL
