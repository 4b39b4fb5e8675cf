#include "engine/jobs/AsyncJob.h"

#include "engine/core/Guarded.h"
#include "engine/jobs/TaskManager.h"

#include <cstring>
#include <thread>

namespace QNL {

namespace {

// How often wait() looks at the done flag before it sleeps.
constexpr int shortWaitLooks = 32;

} // namespace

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
    Follower* followers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.store(true, std::memory_order_release);
        doneChanged_.notify_all();
        followers = followers_;
        followers_ = nullptr;
    }
    // Outside the lock: a follower's readiness test takes its own list mutex. A node may be
    // reused as soon as its slot hears of it, so the next one is read first.
    while (followers) {
        Follower* follower = followers;
        followers = follower->next;
        follower->manager->dependencyDone(follower->slot);
    }
}

bool AsyncJob::addFollower(Follower& follower, std::atomic<int>& waitCount) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_.load(std::memory_order_relaxed))
        return false;
    waitCount.fetch_add(1, std::memory_order_relaxed);
    follower.next = followers_;
    followers_ = &follower;
    return true;
}

void AsyncJob::wait() {
    // A short job is often done within microseconds: look a few times, yielding, before
    // sleeping, so that waiting for it costs no wake-up.
    for (int look = 0; look < shortWaitLooks; ++look) {
        if (isDone())
            return;
        std::this_thread::yield();
    }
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
