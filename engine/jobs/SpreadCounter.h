// A count that many threads change at once: each thread adds to one of several lanes, each
// on its own cache line, so that threads on different processors do not write one shared
// word; a reading sums the lanes. A count that only ever goes up and down by whole objects
// reads right whenever no thread changes it; a reading taken meanwhile may be off by the
// changes in flight. Takes no lock and allocates nothing, so a crash report may read it.
#pragma once

#include "engine/jobs/ThreadLane.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace QNL {

class SpreadCounter {
public:
    static constexpr size_t laneCount = 16;

    constexpr SpreadCounter() = default;
    SpreadCounter(const SpreadCounter&) = delete;
    SpreadCounter& operator=(const SpreadCounter&) = delete;

    void add(int64_t n) { lanes_[laneOfThread()].value.fetch_add(n, std::memory_order_relaxed); }
    SpreadCounter& operator++() {
        add(1);
        return *this;
    }
    SpreadCounter& operator--() {
        add(-1);
        return *this;
    }

    int64_t load() const {
        int64_t sum = 0;
        for (const Lane& lane : lanes_)
            sum += lane.value.load(std::memory_order_relaxed);
        return sum;
    }
    operator int64_t() const { return load(); }

    // The lane the calling thread adds to.
    static size_t laneOfThread() { return threadLane(laneCount); }

private:
    struct alignas(64) Lane {
        std::atomic<int64_t> value{0};
    };

    Lane lanes_[laneCount];
};

} // namespace QNL
