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
    // Pairs with the sleeper count of wait(): either the waiter sees the flag or this sees
    // the waiter.
    done_.store(true, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        doneChanged_.notify_all();
    }
    Follower* followers = followers_.exchange(doneMark(), std::memory_order_acq_rel);
    // A follower's readiness test takes its own list mutex. A node may be reused as soon as
    // its slot hears of it, so the next one is read first.
    while (followers && followers != doneMark()) {
        Follower* follower = followers;
        followers = follower->next;
        follower->manager->dependencyDone(follower->slot, *this);
    }
}

bool AsyncJob::addFollower(Follower& follower, std::atomic<int>& waitCount) {
    // Counted first: the poster's own count keeps waitCount above zero meanwhile.
    waitCount.fetch_add(1, std::memory_order_relaxed);
    Follower* head = followers_.load(std::memory_order_acquire);
    do {
        if (head == doneMark()) {
            waitCount.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        follower.next = head;
    } while (!followers_.compare_exchange_weak(head, &follower, std::memory_order_acq_rel,
                                               std::memory_order_acquire));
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
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    while (!done_.load(std::memory_order_seq_cst))
        doneChanged_.wait(lock);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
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
