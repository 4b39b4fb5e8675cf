#include "base/Clock.h"

#include "plat/testing/clock.h"

#include <atomic>
#include <ctime>

namespace plat::base::clock {

namespace {
std::atomic<bool> manual{false};
std::atomic<uint64_t> manualNow{0};
// How far the monotonic readings were moved ahead.
std::atomic<uint64_t> skippedNs{0};
} // namespace

uint64_t nowNanoseconds() {
    if (manual.load(std::memory_order_acquire))
        return manualNow.load(std::memory_order_acquire);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec) +
           skippedNs.load(std::memory_order_acquire);
}

} // namespace plat::base::clock

namespace plat::testing {

using namespace plat::base::clock;

ManualClock::ManualClock(uint64_t startMs) {
    manualNow.store(startMs * 1000000u, std::memory_order_release);
    manual.store(true, std::memory_order_release);
}

ManualClock::~ManualClock() {
    manual.store(false, std::memory_order_release);
}

void ManualClock::advance(uint64_t milliseconds) {
    advanceNanoseconds(milliseconds * 1000000u);
}

void ManualClock::advanceNanoseconds(uint64_t nanoseconds) {
    manualNow.fetch_add(nanoseconds, std::memory_order_acq_rel);
}

void skipClockAhead(uint64_t milliseconds) {
    skippedNs.fetch_add(milliseconds * 1000000u, std::memory_order_acq_rel);
}

uint64_t ManualClock::nowMilliseconds() const {
    return manualNow.load(std::memory_order_acquire) / 1000000u;
}

} // namespace plat::testing
