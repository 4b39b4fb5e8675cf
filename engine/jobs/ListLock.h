// The lock of a dependency list: one word, taken with one compare-and-swap when it is free;
// a thread that finds it taken sleeps on the word until the holder lets it go. Most lists are
// locked only by the thread that makes the job and by the one that tests it, seldom at once,
// so the free case costs no call; a std::mutex costs two calls and 40 bytes a job.
#pragma once

#include <plat/win/process.h>

#include <atomic>
#include <cstdint>

namespace QNL {

class ListLock {
public:
    void lock() {
        uint32_t state = free;
        if (state_.compare_exchange_strong(state, held, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // Marked as waited for while this thread sleeps, so that the holder wakes it.
        if (state != waited)
            state = state_.exchange(waited, std::memory_order_acquire);
        while (state != free) {
            plat::win::waitOnAddress(state_, waited);
            state = state_.exchange(waited, std::memory_order_acquire);
        }
    }
    void unlock() {
        if (state_.exchange(free, std::memory_order_release) == waited)
            plat::win::wakeByAddress(state_, 1);
    }

private:
    static constexpr uint32_t free = 0, held = 1, waited = 2;
    std::atomic<uint32_t> state_{free};
};

} // namespace QNL
