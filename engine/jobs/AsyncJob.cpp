#include "engine/jobs/AsyncJob.h"

#include "engine/core/Guarded.h"
#include "engine/jobs/TaskManager.h"

#include <cstring>

namespace QNL {

AsyncJob::AsyncJob(const char* name) {
    std::strncpy(name_, name ? name : "", nameFieldSize);
    name_[nameFieldSize - 1] = '\0';
}

AsyncJob::~AsyncJob() = default;

bool AsyncJob::isReady() {
    return true;
}

void AsyncJob::reserved() {}

void AsyncJob::execute() {
    Run();
    std::vector<Follower> followers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.store(true, std::memory_order_release);
        doneChanged_.notify_all();
        followers.swap(followers_);
    }
    // Outside the lock: a follower's readiness test takes its own list mutex.
    for (const Follower& follower : followers)
        follower.manager->dependencyDone(follower.slot);
}

bool AsyncJob::addFollower(const Follower& follower, std::atomic<int>& waitCount) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_.load(std::memory_order_relaxed))
        return false;
    waitCount.fetch_add(1, std::memory_order_relaxed);
    followers_.push_back(follower);
    return true;
}

void AsyncJob::wait() {
    if (isDone())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    doneChanged_.wait(lock, [this] { return done_.load(std::memory_order_acquire); });
}

std::string AsyncJob::getName() const {
    return std::string(name_);
}

void waitJobsReverse(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    guardedStep(QNL_HERE, "waitJobsReverse", [&] {
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
            (*it)->wait();
    });
}

} // namespace QNL
