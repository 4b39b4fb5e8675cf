// The GL side of one buffer or texture: its GL object and which copy of each subresource
// is current. The front's CPU memory stays the definition of Map, staging and CPU copies;
// the GL copy is what draws, dispatches and GL copies use.
//
// CPU writes mark the GL copy stale (uploaded before the next GPU use); GPU writes mark the
// CPU copy stale (downloaded before the next CPU read). At least one copy of each
// subresource is always current.
//
// A dynamic buffer keeps its GL bytes in a ring of regions (GlBufferRing): a discarding map
// hands out a fresh region, and every GPU use reads the current one at offset().
//
// Thread: made on any thread (it only records); every other method on the render thread
// with the device's context current. Owned by the resource; its GL names are queued for
// deletion on the render thread when it goes.
#pragma once

#include "gfx/gl/GlFormat.h"

#include "plat/d3d11.h"

#include <memory>
#include <vector>

namespace plat::gfx {
class ResourceCore;
struct Subresource;
}

namespace plat::gfx::gl {

class GlBufferRing;
class GlFenceTimeline;
class GlShared;

class GlResource {
public:
    // `fences` and `alignment`: for the ring of a dynamic buffer (its regions start at
    // multiples of `alignment`); the timeline must outlive every GPU use of the resource.
    GlResource(std::shared_ptr<GlShared> shared, ResourceCore& core, GlFenceTimeline* fences = nullptr,
               size_t alignment = 256);
    ~GlResource();
    GlResource(const GlResource&) = delete;
    GlResource& operator=(const GlResource&) = delete;

    bool realised() const { return name_ != 0; }
    bool isBuffer() const { return buffer_; }
    unsigned name() const { return name_; }
    // Where a buffer's current bytes start in name(): the current region of a ring, else 0.
    size_t offset() const;
    bool ringed() const { return ring_ != nullptr; }
    unsigned target() const { return target_; }
    const GlFormat& format() const { return format_; }

    // Makes the GL object; every subresource is uploaded at its next GPU use.
    void realise();
    // realise() and upload for a resource the render thread took from the pending queue.
    void realiseQueued();
    // Realises and uploads every stale subresource.
    void makeGpuCurrent();
    void makeGpuCurrent(unsigned index);
    // Downloads the subresource when the GPU wrote it last.
    void makeCpuCurrent(unsigned index);
    // Before the CPU writes a subresource: downloads it unless the write covers all of it.
    void beforeCpuWrite(unsigned index, bool whole);
    void cpuWrote(unsigned index);
    // Before the GPU overwrites all of a subresource (clears, whole copies): nothing to upload.
    void gpuWillOverwrite(unsigned index);
    void gpuWrote(unsigned index);

    // A write map of a ringed buffer: the CPU address of its bytes in the ring, a fresh region
    // when `discard` (bytes undefined), else the current one with its bytes current. Null
    // when the ring has no CPU mapping; the front's memory is then mapped instead.
    uint8_t* mapRing(bool discard);
    // At Unmap: true after a mapRing (the ring now holds the current bytes), false when the
    // front's memory was mapped.
    bool unmapRing();

    bool gpuCurrent(unsigned index) const { return gpuValid_[index] != 0; }
    bool cpuCurrent(unsigned index) const { return cpuValid_[index] != 0; }
    bool allGpuCurrent() const;
    bool allCpuCurrent() const;
    // Mip level and array slice (or cube face) of a subresource; 3D textures have one
    // subresource per mip.
    unsigned mipOf(unsigned index) const;
    unsigned sliceOf(unsigned index) const;
    // Where a subresource sits in GL's texel coordinates: 1D arrays keep slices in y,
    // 2D arrays and cubes in z; a 3D mip spans its depth.
    struct Region {
        int x = 0, y = 0, z = 0;
        int width = 1, height = 1, depth = 1;
    };
    Region regionOf(unsigned index) const;
    // The same for glCopyImageSubData, which takes the layers of 1D arrays in z.
    Region copyRegionOf(unsigned index) const;

    // Whether GL moves the subresource's stored rows as they are (readInto, uploads):
    // uncompressed elements that its row pitch holds whole, or rows without padding.
    bool movesRowsOf(const Subresource& sub) const;
    // Reads a box of subresource `index` from the GL copy into `out`'s memory at (outX, outY,
    // outZ), in out's rows (`whole`: the box fills out, whose memory is not zeroed first).
    // Needs movesRowsOf(out) and an uncompressed format; buffers: x and width in bytes.
    void readInto(unsigned index, const D3D11_BOX& box, Subresource& out, UINT outX, UINT outY, UINT outZ,
                  bool whole);

private:
    void createObject();
    void upload(unsigned index);
    void uploadDecoded(unsigned index);
    void download(unsigned index);
    UINT texelBytes() const;

    std::shared_ptr<GlShared> shared_;
    ResourceCore* core_;
    bool buffer_;
    unsigned name_ = 0;
    unsigned target_ = 0;
    GlFormat format_;
    std::unique_ptr<GlBufferRing> ring_;
    bool ringMapped_ = false;
    std::vector<unsigned char> gpuValid_;
    std::vector<unsigned char> cpuValid_;
};

} // namespace plat::gfx::gl
