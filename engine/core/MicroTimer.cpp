#include "engine/core/MicroTimer.h"

#include <boost/chrono/system_clocks.hpp>

#include <atomic>

namespace QNL {

namespace {

std::atomic<MicroTimer::Clock> testClock{nullptr};

int64_t readClock() {
    if (MicroTimer::Clock clock = testClock.load(std::memory_order_relaxed))
        return clock();
    return boost::chrono::duration_cast<boost::chrono::nanoseconds>(
               boost::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MicroTimer::MicroTimer() : last(readClock()) {}

uint32_t MicroTimer::elapsed() {
    const int64_t now = readClock();
    const uint32_t difference =
        static_cast<uint32_t>(static_cast<uint64_t>(now) - static_cast<uint64_t>(last));
    last = now;
    return difference;
}

float MicroTimer::elapsedMilliseconds() {
    return static_cast<float>(elapsed()) / 1000000.0f;
}

void MicroTimer::setClockForTesting(Clock clock) {
    testClock.store(clock, std::memory_order_relaxed);
}

} // namespace QNL
