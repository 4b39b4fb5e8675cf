// A clock the test moves by hand. While one exists, every layer time (timers, message
// times, debounce) reads it instead of the monotonic clock. One at a time per process.
#pragma once

#include <cstdint>

namespace plat::testing {

class ManualClock {
public:
    // Starts at startMs milliseconds.
    explicit ManualClock(uint64_t startMs = 1000);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(uint64_t milliseconds);
    void advanceNanoseconds(uint64_t nanoseconds);
    uint64_t nowMilliseconds() const;
};

} // namespace plat::testing
