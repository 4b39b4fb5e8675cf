#include "engine/jobs/ConcurrentQueue.h"

#include "engine/core/Log.h"

namespace QNL {

void ConcurrentQueue::push(const std::shared_ptr<AsyncJob>& job) {
    uint32_t old = count_.fetch_add(1);
    if (old > capacity - 1)
        QLOG_STOP << "No space left for new tasks";
    items_[(head_ + old) % capacity] = job;
}

std::shared_ptr<AsyncJob> ConcurrentQueue::pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread that comes back for a job once the queue is stopping leaves as a waiting one
    // does: the jobs still queued are dropped by the owner, never run.
    while (!stopping_ && count_ == 0)
        notEmpty_.wait(lock);
    if (stopping_)
        return nullptr;
    std::shared_ptr<AsyncJob> job = std::move(items_[head_]);
    head_ = (head_ + 1) % capacity;
    count_.fetch_sub(1);
    return job;
}

unsigned ConcurrentQueue::size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

void ConcurrentQueue::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    notEmpty_.notify_all();
}

} // namespace QNL
