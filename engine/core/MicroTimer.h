// A stopwatch over the steady clock, in nanoseconds. Belongs to one thread.
#pragma once

#include <cstdint>

namespace QNL {

class MicroTimer {
public:
    // Takes the first reading.
    MicroTimer();

    // Nanoseconds since the previous reading, kept to the low 32 bits (so it wraps every
    // 4.294967296 s); the current reading becomes the previous one.
    uint32_t elapsed();
    // elapsed() in milliseconds.
    float elapsedMilliseconds();

    // Replaces the clock (nanoseconds) for every timer; null restores the steady clock.
    using Clock = int64_t (*)();
    static void setClockForTesting(Clock clock);

private:
    int64_t last;
};

} // namespace QNL
