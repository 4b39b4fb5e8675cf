// A small number for the calling thread, handed out in the order threads first ask, for the
// structures that give each thread one of several cache lines to write (spread counters and
// shared locks): threads that ask one after another write different lines.
#pragma once

#include <atomic>
#include <cstddef>

namespace QNL {

// The calling thread's lane of laneCount.
inline size_t threadLane(size_t laneCount) {
    static std::atomic<size_t> nextThread{0};
    thread_local const size_t thread = nextThread.fetch_add(1, std::memory_order_relaxed);
    return thread % laneCount;
}

} // namespace QNL
