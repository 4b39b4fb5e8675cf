// The GL storage of a dynamic buffer: a persistently mapped GL buffer of equal regions, one
// of which holds the buffer's current bytes. A discarding write moves to the next region
// whose GPU reads have completed, so it neither copies nor waits for draws of the earlier
// contents; when every region is still in flight the ring grows (up to a bound, past which
// the write waits for the oldest region).
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat::gfx::gl {

class GlFenceTimeline;
class GlShared;

class GlBufferRing {
public:
    // `bytes`: the buffer's size; regions start at multiples of `alignment`.
    GlBufferRing(std::shared_ptr<GlShared> shared, GlFenceTimeline& fences, size_t bytes, size_t alignment);
    ~GlBufferRing();
    GlBufferRing(const GlBufferRing&) = delete;
    GlBufferRing& operator=(const GlBufferRing&) = delete;

    // The GL buffer and the offset of the current region in it.
    unsigned name() const { return name_; }
    size_t offset() const { return current_ * stride_; }
    // Bytes from one region to the next (at least the buffer's size).
    size_t stride() const { return stride_; }
    size_t regions() const { return epochs_.size(); }
    // The CPU address of the current region.
    uint8_t* data() const { return base_ + offset(); }

    // Makes the GL buffer (once); its first region is current.
    void create();
    // Makes a region no GPU work reads any more current; its bytes are undefined.
    void discard();

private:
    void allocate(size_t regions);

    std::shared_ptr<GlShared> shared_;
    GlFenceTimeline& fences_;
    size_t bytes_;
    size_t stride_;
    unsigned name_ = 0;
    uint8_t* base_ = nullptr;
    size_t current_ = 0;
    // Per region, the epoch of the last GPU work that may read it (0: none).
    std::vector<uint64_t> epochs_;
};

} // namespace plat::gfx::gl
