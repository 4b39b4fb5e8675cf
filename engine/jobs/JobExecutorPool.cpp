#include "engine/jobs/JobExecutorPool.h"

#include "engine/jobs/JobExecuteThread.h"

#include <plat/win.h>

namespace QNL {

JobExecutorPool::JobExecutorPool(const std::string& name, unsigned threadCount)
    : name_(name), queue_(new ConcurrentQueue()) {
    for (unsigned i = 0; i < threadCount; ++i) {
        threads_.emplace_back(
            [runner = JobExecuteThread(queue_.get(), &runningCount, name_)]() mutable { runner(); });
        plat::win::setThreadName(threads_.back().native_handle(), name_ + "[" + std::to_string(i) + "]");
    }
}

JobExecutorPool::~JobExecutorPool() {
    stop();
    queue_.reset();
}

void JobExecutorPool::stop() {
    queue_->stop();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

std::vector<std::thread::native_handle_type> JobExecutorPool::nativeHandles() {
    std::vector<std::thread::native_handle_type> handles;
    for (std::thread& thread : threads_)
        handles.push_back(thread.native_handle());
    return handles;
}

void JobExecutorPool::addJob(const std::shared_ptr<AsyncJob>& job) {
    // An empty pointer has nothing to run; queued, it would end the thread that takes it as a
    // stop does.
    if (!job)
        return;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex());
        queue_->push(job);
    }
    queue_->wakeOne();
}

} // namespace QNL
