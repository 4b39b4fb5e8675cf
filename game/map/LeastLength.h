// The least way length found so far by the search jobs of one finder, which every job reads
// before a search and lowers after one. Lengths are never negative, so their bit patterns
// order as the numbers do.
//
// Threads: any number of jobs at once; a reader may see a value that another job is about to
// lower, never one below a length that was found.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

namespace QNL {

class LeastLength {
public:
    LeastLength() { reset(); }

    // Back to no length found (infinity).
    void reset() { bits_.store(bitsOf(std::numeric_limits<float>::infinity()), std::memory_order_relaxed); }
    float get() const { return valueOf(bits_.load(std::memory_order_relaxed)); }
    // Lowers the least length to length (not negative) when it is smaller.
    void offer(float length) {
        const uint32_t wanted = bitsOf(length);
        uint32_t seen = bits_.load(std::memory_order_relaxed);
        while (wanted < seen && !bits_.compare_exchange_weak(seen, wanted, std::memory_order_relaxed))
            ;
    }

private:
    static uint32_t bitsOf(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    static float valueOf(uint32_t bits) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    std::atomic<uint32_t> bits_;
};

} // namespace QNL
