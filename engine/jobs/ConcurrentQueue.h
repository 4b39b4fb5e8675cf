// The fixed-capacity first-in, first-out queue of a job executor pool.
//
// Its mutex guards count and items; push() is called with the mutex held (see
// JobExecutorPool::addJob), pop() and size() take it themselves. The items form a ring:
// posting allocates nothing and taking the oldest job moves nothing.
#pragma once

#include "engine/jobs/AsyncJob.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace QNL {

class ConcurrentQueue {
public:
    static constexpr uint32_t capacity = 32768;

    ConcurrentQueue() = default;
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    // Appends the job after the last queued one. The mutex must be held. Stops the
    // program when the queue already holds 32768 jobs.
    void push(const std::shared_ptr<AsyncJob>& job);
    // Blocks while the queue is empty, then removes and returns the oldest job. Returns
    // an empty pointer once the queue is stopping, whether jobs are queued or not.
    std::shared_ptr<AsyncJob> pop();
    // The number of queued jobs, read under the mutex.
    unsigned size();

    std::mutex& mutex() { return mutex_; }
    // Wakes one thread waiting in pop().
    void wakeOne() { notEmpty_.notify_one(); }

    // Asks every waiting and running thread to leave and wakes all waiters.
    void stop();
    bool isStopping() const { return stopping_.load(); }

private:
    std::atomic<uint32_t> count_{0};
    // The ring position of the oldest job; guarded by the mutex.
    uint32_t head_ = 0;
    std::shared_ptr<AsyncJob> items_[capacity];
    std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::atomic<bool> stopping_{false};
};

} // namespace QNL
