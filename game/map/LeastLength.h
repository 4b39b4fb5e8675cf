// The two least way lengths found so far by the search jobs of one finder, which every job
// reads before a search and lowers after one: a claim loop that passes over its shortest way
// still finds the next one searched. Lengths are never negative, so their bit patterns order
// as the numbers do; both live in one word, changed at once.
//
// Threads: any number of jobs at once; a reader may see values that another job is about to
// lower, never ones below the lengths that were found.
#pragma once

#include <engine/core/BitCast.h>

#include <atomic>
#include <cstdint>
#include <limits>

namespace QNL {

class LeastLength {
public:
    LeastLength() { reset(); }

    // Back to no length found (infinity twice).
    void reset() {
        const uint64_t none = bitsOf(std::numeric_limits<float>::infinity());
        bits_.store(none | none << 32, std::memory_order_relaxed);
    }
    // The second least length found (infinity while fewer than two were).
    float get() const { return valueOf(static_cast<uint32_t>(bits_.load(std::memory_order_relaxed) >> 32)); }
    // Takes length (not negative) among the two least when it is smaller than one of them.
    void offer(float length) {
        const uint32_t wanted = bitsOf(length);
        uint64_t seen = bits_.load(std::memory_order_relaxed);
        for (;;) {
            const uint32_t least = static_cast<uint32_t>(seen), second = static_cast<uint32_t>(seen >> 32);
            if (wanted >= second)
                return;
            const uint64_t next = wanted < least ? (uint64_t(least) << 32 | wanted) : (uint64_t(wanted) << 32 | least);
            if (bits_.compare_exchange_weak(seen, next, std::memory_order_relaxed))
                return;
        }
    }

private:
    static uint32_t bitsOf(float value) { return bitCast<uint32_t>(value); }
    static float valueOf(uint32_t bits) { return bitCast<float>(bits); }

    // The least length in the low half, the second in the high half.
    std::atomic<uint64_t> bits_;
};

} // namespace QNL
