// Epochs of GPU work closed by fences: a CPU write into memory the GPU may still read waits
// until the epoch of that read is done. An epoch is closed at the first GL work after a
// Present, or when a ring has run out of free regions within one.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <cstdint>
#include <deque>

namespace plat::gfx::gl {

class GlFenceTimeline {
public:
    GlFenceTimeline() = default;
    GlFenceTimeline(const GlFenceTimeline&) = delete;
    GlFenceTimeline& operator=(const GlFenceTimeline&) = delete;

    // The epoch in progress; work issued from now on belongs to it.
    uint64_t serial() const { return serial_; }
    // Something of the epoch in progress waits for its end: the next close() places a fence.
    void mark() { marked_ = true; }
    // Ends the epoch in progress with a fence after the work so far (nothing when unmarked).
    void close();
    // Whether the work of `epoch` has completed; never waits.
    bool done(uint64_t epoch);
    // Waits until the work of `epoch` has completed, closing it first when it is in progress.
    void wait(uint64_t epoch);
    // Deletes the fences (at device release).
    void clear();

private:
    struct Fence {
        uint64_t epoch;
        void* sync;
    };
    void retire();

    std::deque<Fence> fences_; // oldest first
    uint64_t serial_ = 1;
    uint64_t completed_ = 0;
    bool marked_ = false;
};

} // namespace plat::gfx::gl
