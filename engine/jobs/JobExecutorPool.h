// A named pool of threads of its own that runs queued jobs strictly first in, first out,
// with no readiness test. Its threads are named "<name>[<i>]" for debuggers.
//
// Destroying the pool stops it: idle threads leave at once, a running job is finished
// first, and jobs still queued are dropped without being run.
#pragma once

#include "engine/jobs/ConcurrentQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QNL {

class JobExecutorPool {
public:
    JobExecutorPool(const std::string& name, unsigned threadCount);
    ~JobExecutorPool();
    JobExecutorPool(const JobExecutorPool&) = delete;
    JobExecutorPool& operator=(const JobExecutorPool&) = delete;

    // Queues the job and wakes one waiting thread; an empty pointer is ignored. Stops the
    // program when the queue is full.
    void addJob(const std::shared_ptr<AsyncJob>& job);
    // Stops the pool as destruction does; an owner calls it while what the jobs use still
    // exists. Jobs added afterwards are never run.
    void stop();

    const std::string& name() const { return name_; }
    // The native handles of the pool's threads, in start order.
    std::vector<std::thread::native_handle_type> nativeHandles();
    ConcurrentQueue& queue() { return *queue_; }

    // The jobs taken from the queue and not yet finished; readable at any time.
    std::atomic<uint64_t> runningCount{0};

private:
    std::string name_;
    std::vector<std::thread> threads_;
    std::unique_ptr<ConcurrentQueue> queue_;
};

} // namespace QNL
