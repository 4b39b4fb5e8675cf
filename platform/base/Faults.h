// The layer side of fault points (see plat/testing/faults.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace plat::base {

namespace detail {
extern std::atomic<int> armedFaults;
bool takeFaultSlow(const char* name, int64_t& code);
} // namespace detail

// True when the fault point `name` must fail this call; `code` receives the armed code.
// Costs one relaxed load while no fault is armed.
inline bool takeFault(const char* name, int64_t& code) {
    if (detail::armedFaults.load(std::memory_order_relaxed) == 0)
        return false;
    return detail::takeFaultSlow(name, code);
}

} // namespace plat::base
