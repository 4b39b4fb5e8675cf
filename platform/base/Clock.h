// The layer's one time source. Monotonic by default; plat::testing::ManualClock replaces it.
#pragma once

#include <cstdint>

namespace plat::base::clock {

// Nanoseconds since an arbitrary start.
uint64_t nowNanoseconds();
inline uint64_t nowMilliseconds() {
    return nowNanoseconds() / 1000000u;
}

} // namespace plat::base::clock
