// The executing back end of one Direct3D device: its OpenGL 4.5 core context, the render
// thread, the queue of objects made on other threads, and the GL side of the context's
// data movement (copies, clears, read-backs) and of Present.
//
// Thread: made on the thread that creates the device, which becomes the render thread,
// the only thread that makes GL calls. attach() may be called on any thread; every other
// method does GL work only on the render thread and otherwise reports it and does nothing.
#pragma once

#include "gfx/GlContext.h"
#include "gfx/gl/GlExecutor.h"
#include "gfx/gl/GlFenceTimeline.h"
#include "gfx/gl/GlFramebufferCache.h"
#include "gfx/gl/GlProgramCache.h"
#include "gfx/gl/GlShared.h"
#include "gfx/gl/GlTexelCopier.h"
#include "gfx/gl/GlTextureViews.h"

#include "shader/Glsl.h"

#include "plat/dxgi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace plat::gfx {
class ResourceCore;
struct DrawCall;
struct PipelineBindings;
struct ViewRange;
} // namespace plat::gfx

namespace plat::gfx::gl {

class GlResource;
struct GlResourceDelete;
using GlResourcePtr = std::unique_ptr<GlResource, GlResourceDelete>;

class GlDevice {
public:
    // GLSL of shader containers, shared by every device of the process (thread-safe).
    static shader::GlslCache& translations();

    // Null with *error set when no OpenGL 4.5 core context can be made. The context is made
    // on the window layer's X display when there is one (so Present can draw into windows),
    // unless BRK_PRESENT=cpu; where that fails it is made headless. BRK_PRESENT=gl draws
    // into windows even on a software renderer.
    static std::unique_ptr<GlDevice> create(std::string* error);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    const std::shared_ptr<GlShared>& shared() const { return shared_; }
    bool onRenderThread() const { return shared_->onRenderThread(); }
    const GlContext& context() const { return context_; }

    // The GL side of a new resource (null for staging resources, which live on the CPU, and
    // for textures of a format GL cannot store, which stay there with a journal warning).
    // On the render thread it is realised at once; elsewhere it waits for drain().
    GlResourcePtr attach(ResourceCore& core);

    // Makes the context current and deletes the names queued for deletion; false (and a
    // journal line) off the render thread.
    bool use(const char* call);
    // Realises every object made on other threads and deletes queued names.
    void drain();
    // Resources still waiting for realisation.
    size_t pending() const { return shared_->pendingCount(); }

    // Coherence around CPU-side work of the front on a subresource.
    void beforeCpuRead(ResourceCore& core, UINT index);
    void beforeCpuWrite(ResourceCore& core, UINT index, bool whole);
    void afterCpuWrite(ResourceCore& core, UINT index);
    // A write map of a dynamic buffer straight into its ring (see GlResource::mapRing); null
    // when the front's memory is to be mapped instead (off the render thread, no ring).
    uint8_t* mapDynamic(ResourceCore& core, bool discard);
    // At Unmap: the bytes written are current where the map put them.
    void unmapped(ResourceCore& core, UINT index);

    // Whole-resource copy on the GPU; false when the CPU copy should be made instead
    // (either side has no GL object, or the source's current bytes are on the CPU).
    bool copyResource(ResourceCore& dst, ResourceCore& src);
    // Copy of a box of one subresource into another on the GPU; false when the CPU copy
    // should be made instead (either side has no GL object, or the source's current bytes
    // are on the CPU only). Buffers: x and width in bytes.
    bool copyRegion(ResourceCore& dst, UINT dstIndex, UINT dstX, UINT dstY, UINT dstZ, ResourceCore& src,
                    UINT srcIndex, const D3D11_BOX& box);
    // Copy of a box of one subresource, whose current bytes are on the GPU only, straight
    // from GL into the CPU memory of a resource without a GL object (a staging resource);
    // false when the copy should go through the source's CPU memory instead.
    bool readBack(ResourceCore& dst, UINT dstIndex, UINT dstX, UINT dstY, UINT dstZ, ResourceCore& src,
                  UINT srcIndex, const D3D11_BOX& box);
    // Fills the view's subresources with one encoded element; false when the resource
    // has no GL object, or when `rawBits` asks for bit patterns GL would convert (a float
    // storage may canonicalise NaNs).
    bool clearView(const ViewRange& range, const uint8_t* element, UINT elementBytes, bool rawBits = false);
    // Sets depth (and stencil, when the format has it) of the view's subresources through
    // framebuffer clears, which a driver queues with the draws; false (nothing done) for
    // resources or targets it does not take. The caller passes only depths that every depth
    // format stores exactly (0 and 1), so the bits are those of the front's encoding.
    bool clearDepthStencil(const ViewRange& range, float depth, uint8_t stencil);
    // Fills bytes [offset, offset + size) of a buffer with a 4- or 16-byte element.
    bool clearBuffer(ResourceCore& buffer, UINT offset, UINT size, const uint8_t* element, UINT elementBytes);

    // Whether Present draws frames into windows on the GPU (presentToWindow).
    bool drawsIntoWindows() const { return windowSurfaces_; }
    // Draws the back buffer into the window's X window, scaled to it, and shows it after
    // `interval` vertical blanks. False when that is not done here (a headless context, a
    // software renderer without BRK_PRESENT=gl, no X window, a back buffer without a GL
    // texture): the caller then shows it through the CPU.
    bool presentToWindow(ResourceCore& backBuffer, HWND window, UINT interval);
    // Drops the window surface of the window (its swap chain is going).
    void forgetWindow(HWND window);

    // Fills the mips below the view's first one from it, on the GPU.
    bool generateMips(ID3D11ShaderResourceView* view);

    // Event fences: a GLsync after the work so far, whether it has signalled, and release.
    void* fence();
    // Hands the work recorded so far to the driver without waiting for it.
    void flush();
    bool signalled(void* sync);
    void release(void* sync);

    // GL errors since the last check go to the journal, named by `where`.
    void checkErrors(const char* where);

    // Runs a draw or dispatch of the context's bindings.
    void execute(const PipelineBindings& bindings, const DrawCall& call) { executor_.execute(bindings, call); }

    GlProgramCache& programs() { return programs_; }
    GlFramebufferCache& framebuffers() { return framebuffers_; }
    int textureBufferAlignment() const { return textureBufferAlignment_; }
    GlTextureViews& textureViews() { return views_; }

private:
    GlDevice() = default;
    void deleteGarbage();
    // clearView's fill of a colour texture's view through framebuffer clears, with zero bits
    // (colour null) or with `colour` as stored values; false (nothing done) for formats or
    // targets it does not take.
    bool clearThroughFramebuffer(const ViewRange& range, const float* colour);
    // A copy of one layer's box between two textures as a draw; false (nothing done) for
    // boxes, targets and formats the copier does not take.
    bool copyTexels(ResourceCore& src, int srcMip, int srcLayer, int srcX, int srcY, ResourceCore& dst, int dstMip,
                    int dstLayer, int dstX, int dstY, int width, int height, int depth);
    void* windowSurface(HWND window, unsigned long x11Window);

    struct WindowSurface {
        unsigned long x11Window = 0;
        void* surface = nullptr;
        bool failed = false; // reported once; the window is then shown through the CPU
    };

    GlContext context_;
    std::shared_ptr<GlShared> shared_;
    GlProgramCache programs_;
    GlFramebufferCache framebuffers_;
    GlTextureViews views_;
    GlExecutor executor_{*this};
    GlTexelCopier copier_;
    GlFenceTimeline fences_;
    size_t ringAlignment_ = 256; // of buffer regions: every binding's offset alignment
    int textureBufferAlignment_ = 1; // of buffer texture offsets
    long long closedAt_ = 0;     // presents() when the last epoch was closed
    std::map<HWND, WindowSurface> surfaces_;
    bool windowSurfaces_ = false;
    std::atomic<bool> warnedThread_{false};
};

} // namespace plat::gfx::gl
