#include "engine/jobs/AsyncJob.h"

#include "engine/core/Guarded.h"
#include "engine/core/RandomScope.h"
#include "engine/core/RandomStream.h"
#include "engine/jobs/CpuRelax.h"
#include "engine/jobs/TaskManager.h"

#include <plat/win.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace QNL {

namespace {

// How long wait() watches the done flag before it sleeps, in nanoseconds. Each thread keeps
// its own span: it doubles when a wait ends within it and halves when the thread has to sleep,
// so that a thread that waits for long jobs soon sleeps at once and one that waits for short
// jobs keeps watching instead of paying for a sleep and a wake-up.
constexpr int64_t minWaitSpinNs = 500;
constexpr int64_t maxWaitSpinNs = 32000;
thread_local int64_t waitSpinNs = 4000;
// The yields a waiter makes for a running job before it sleeps.
constexpr int waitYields = 8;

// The words that waiters sleep on, shared by all jobs: a job's address picks its word, which
// counts the wake-ups given on it. A job needs none of its own, and a wake-up that reaches a
// waiter of another job of the same word only makes it test its own flag again. Never
// destroyed, so that a worker may still wait while the process ends.
struct alignas(64) WaitPlace {
    std::atomic<uint32_t> wakeUps{0};
};
constexpr std::size_t waitPlaceCount = 64;

WaitPlace& waitPlaceOf(const AsyncJob* job) {
    static WaitPlace* const places = new WaitPlace[waitPlaceCount];
    const auto address = reinterpret_cast<std::uintptr_t>(job);
    return places[(address >> 6 ^ address >> 12) % waitPlaceCount];
}

} // namespace

AsyncJob::AsyncJob(const char* name) {
    // The field is cleared whole (a few stores) and the name copied up to its end: names are
    // short, and a call to strncpy costs more than the copy.
    std::memset(name_, 0, nameFieldSize);
    if (name)
        for (std::size_t i = 0; i < nameFieldSize - 1 && name[i] != '\0'; ++i)
            name_[i] = name[i];
    if (const RandomStream* maker = RandomStream::current()) {
        randomSeeded_ = true;
        randomSeed_ = maker->seedFor(name_);
    }
}

AsyncJob::~AsyncJob() = default;

bool AsyncJob::isReady() {
    return true;
}

void AsyncJob::reserved() {}

void AsyncJob::execute() {
    if (randomSeeded_) {
        RandomStream own(randomSeed_);
        const RandomScope scope(own);
        Run();
    } else {
        Run();
    }
    // Pairs with the sleeper count of wait(): either the waiter sees the flag or this sees
    // the waiter.
    done_.store(true, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) {
        // A counted waiter reads the word before it tests the flag: raised, it sleeps no more.
        WaitPlace& place = waitPlaceOf(this);
        place.wakeUps.fetch_add(1, std::memory_order_seq_cst);
        plat::win::wakeByAddress(place.wakeUps, ~0u);
    }
    Follower* followers = followers_.exchange(doneMark(), std::memory_order_acq_rel);
    // A follower's readiness test takes its own list mutex. A node may be reused as soon as
    // its slot hears of it, so the next one and its manager are read first. The workers for
    // the followers made ready are woken together, one call per manager.
    TaskManager* waking = nullptr;
    unsigned wakes = 0;
    while (followers && followers != doneMark()) {
        Follower* follower = followers;
        followers = follower->next;
        TaskManager* manager = follower->manager;
        if (manager != waking) {
            if (waking)
                waking->wake(wakes);
            waking = manager;
            wakes = 0;
        }
        wakes += manager->dependencyDone(follower->slot, *this) ? 1 : 0;
    }
    if (waking)
        waking->wake(wakes);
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
    if (isDone())
        return;
    // A job about to end costs a short watch of its flag rather than a sleep and a wake-up;
    // the watch makes no calls into the kernel.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::nanoseconds(waitSpinNs);
    for (unsigned look = 1;; ++look) {
        cpuRelax();
        if (isDone()) {
            waitSpinNs = std::min(maxWaitSpinNs, waitSpinNs * 2);
            return;
        }
        if (look % 16 == 0 && Clock::now() >= until)
            break;
    }
    waitSpinNs = std::max(minWaitSpinNs, waitSpinNs / 2);
    // A job that runs already may end any moment: a few yields let it finish on a busy
    // machine before this thread pays for a sleep. One not yet started is slept through.
    for (int look = 0; look < waitYields && taskState_.load(std::memory_order_relaxed) == taken; ++look) {
        std::this_thread::yield();
        if (isDone())
            return;
    }
    // A worker that blocks here leaves the ready jobs to a sleeping one; this job or one it
    // waits for may be among them.
    TaskManager* blockedManager = TaskManager::workerBlocks();
    WaitPlace& place = waitPlaceOf(this);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        const uint32_t seen = place.wakeUps.load(std::memory_order_seq_cst);
        if (done_.load(std::memory_order_seq_cst))
            break;
        plat::win::waitOnAddress(place.wakeUps, seen);
    }
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    if (blockedManager)
        blockedManager->workerResumes();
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
