// Taking a lock with a bounded wait, for the reports that run while another thread is stopped
// for good (a crash) and may hold the lock for ever.
#pragma once

#include <chrono>
#include <thread>

namespace QNL {

// Calls tryLock (a callable answering whether it took the lock) until it succeeds or wait has
// passed; answers whether the lock was taken.
template <class TryLock> bool lockWithin(TryLock&& tryLock, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!tryLock()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace QNL
