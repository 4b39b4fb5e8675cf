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

// Moves the running clock that many milliseconds ahead, as if they had passed at once: every
// later reading is that much later, and time never goes back. A manual clock is not moved.
void skipClockAhead(uint64_t milliseconds);

} // namespace plat::testing
