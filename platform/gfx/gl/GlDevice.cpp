#include "gfx/gl/GlDevice.h"

#include "gfx/Formats.h"
#include "gfx/Objects.h"
#include "gfx/gl/GlQuery.h"
#include "gfx/gl/GlResource.h"

#include "base/Config.h"

#include "plat/win/window.h"

#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace plat::gfx::gl {

namespace {

// The colour whose framebuffer clear (sRGB encoding off) stores exactly `element`, one
// element of `format`: 8- and 16-bit normalised channels as k / max, which the clear's
// rounding takes back to k, and half and single floats as their exact values. False for
// other formats and for a NaN, whose bits a clear need not keep.
bool storedColour(DXGI_FORMAT format, const uint8_t* element, float colour[4]) {
    colour[0] = colour[1] = colour[2] = 0.0f;
    colour[3] = 1.0f;
    auto bytes = [&](std::initializer_list<int> order) {
        int channel = 0;
        for (int at : order)
            colour[channel++] = float(element[at]) / 255.0f;
        return true;
    };
    auto words = [&](int channels, bool half) {
        for (int i = 0; i < channels; ++i) {
            uint16_t word;
            std::memcpy(&word, element + 2 * i, 2);
            colour[i] = half ? halfToFloat(word) : float(word) / 65535.0f;
        }
        return true;
    };
    auto floats = [&](int channels) {
        std::memcpy(colour, element, size_t(channels) * 4);
        return true;
    };
    bool known = false;
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: known = bytes({0, 1, 2, 3}); break;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: known = bytes({2, 1, 0, 3}); break;
    case DXGI_FORMAT_R8G8_UNORM: known = bytes({0, 1}); break;
    case DXGI_FORMAT_R8_UNORM: known = bytes({0}); break;
    case DXGI_FORMAT_R16G16B16A16_UNORM: known = words(4, false); break;
    case DXGI_FORMAT_R16G16_UNORM: known = words(2, false); break;
    case DXGI_FORMAT_R16_UNORM: known = words(1, false); break;
    case DXGI_FORMAT_R16G16B16A16_FLOAT: known = words(4, true); break;
    case DXGI_FORMAT_R16G16_FLOAT: known = words(2, true); break;
    case DXGI_FORMAT_R16_FLOAT: known = words(1, true); break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT: known = floats(4); break;
    case DXGI_FORMAT_R32G32_FLOAT: known = floats(2); break;
    case DXGI_FORMAT_R32_FLOAT: known = floats(1); break;
    default: break;
    }
    return known && std::none_of(colour, colour + 4, [](float c) { return std::isnan(c); });
}

// The libraries of the EGL and GL stack stay loaded for the process once a context was made:
// llvmpipe keeps process-wide state after its first draw that an unload would leave
// unreachable (LeakSanitizer calls it a leak), the EGL vendor library keeps thread-local
// state whose unload leaves stale TLS entries behind (LeakSanitizer's thread scan then
// crashes at exit), and the next device would load them all again.
void pinGlLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const char* name = info->dlpi_name;
            if (name && name[0] == '/')
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

shader::GlslCache& GlDevice::translations() {
    static auto* cache = new shader::GlslCache; // outlives devices released at exit
    return *cache;
}

std::unique_ptr<GlDevice> GlDevice::create(std::string* error) {
    std::unique_ptr<GlDevice> device(new GlDevice);
    device->shared_ = std::make_shared<GlShared>(std::this_thread::get_id());
    // BRK_PRESENT: "gl" draws frames into windows on the GPU, "cpu" copies them through main
    // memory; by default the GPU draws them unless it is a software renderer, whose frames
    // are in main memory anyway and reach the X server faster through shared memory.
    const std::string present = base::config::get("BRK_PRESENT");
    GlStatus status = GlStatus::NoPlatform;
    const std::string display = plat::win::x11Display();
    if (!display.empty() && present != "cpu") {
        status = device->context_.createForX11(display);
        if (status != GlStatus::Ok)
            journalWarning("the device's context cannot draw into windows (" + device->context_.message() +
                           "); frames are shown through main memory");
    }
    if (status != GlStatus::Ok)
        status = device->context_.createHeadless();
    if (status != GlStatus::Ok) {
        if (error)
            *error = std::string(glStatusName(status)) + ": " + device->context_.message();
        return nullptr;
    }
    pinGlLibraries();
    const std::string& renderer = device->context_.renderer();
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos;
    device->windowSurfaces_ = device->context_.windowed() && (present == "gl" || !software);
    // Rows move tightly packed; the front's padded rows are copied row by row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // D3D's strips restart at the all-ones index.
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    for (GLenum alignment : {GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT,
                             GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT}) {
        GLint value = 0;
        glGetIntegerv(alignment, &value);
        if (value > 0 && size_t(value) > device->ringAlignment_ && (value & (value - 1)) == 0)
            device->ringAlignment_ = size_t(value);
        if (alignment == GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT && value > 0)
            device->textureBufferAlignment_ = value;
    }
    device->closedAt_ = presents();
    return device;
}

GlDevice::~GlDevice() {
    for (auto& entry : surfaces_)
        context_.destroyWindowSurface(entry.second.surface);
    surfaces_.clear();
    if (onRenderThread() && context_.valid() && (context_.isCurrent() || context_.makeCurrent())) {
        fences_.clear();
        deleteGarbage();
        programs_.clear();
        framebuffers_.clear();
        views_.clear();
        executor_.clear();
        copier_.clear();
    }
    // Names of objects still alive end with the context.
    shared_->close();
    context_.destroy();
}

GlResourcePtr GlDevice::attach(ResourceCore& core) {
    if (core.usage == D3D11_USAGE_STAGING)
        return nullptr;
    GlResourcePtr resource(new GlResource(shared_, core, &fences_, ringAlignment_));
    if (!resource->isBuffer() && !resource->format().internal) {
        journalWarning(core.child().describe() + ": format " + std::to_string(core.format) +
                       " has no OpenGL storage; the texture stays in CPU memory");
        return nullptr;
    }
    if (onRenderThread() && use("Create")) {
        resource->makeGpuCurrent();
    } else {
        shared_->addPending(resource.get());
    }
    return resource;
}

bool GlDevice::use(const char* call) {
    if (!onRenderThread()) {
        if (!warnedThread_.exchange(true))
            journalError(std::string(call) + ": GPU work off the device's render thread is not executed");
        return false;
    }
    if (!context_.isCurrent() && !context_.makeCurrent()) {
        journalError(std::string(call) + ": the device's GL context cannot be made current");
        return false;
    }
    deleteGarbage();
    // Work up to the first GL call after a Present closes that frame's epoch.
    const long long shown = presents();
    if (shown != closedAt_) {
        closedAt_ = shown;
        fences_.close();
    }
    return true;
}

void GlDevice::drain() {
    if (!use("drain"))
        return;
    while (shared_->realiseNext([](GlResource& resource) { resource.realiseQueued(); })) {
    }
    checkErrors("realising resources");
}

void GlDevice::deleteGarbage() {
    for (const GlGarbage& g : shared_->takeGarbage()) {
        GLuint name = g.name;
        switch (g.kind) {
        case GlKind::Texture:
            // Framebuffers of the texture's views go with the views.
            for (unsigned view : views_.forget(name))
                framebuffers_.forget(view);
            framebuffers_.forget(name);
            glDeleteTextures(1, &name);
            break;
        case GlKind::Buffer:
            views_.forgetBuffer(name);
            glDeleteBuffers(1, &name);
            break;
        case GlKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
        case GlKind::Sampler: glDeleteSamplers(1, &name); break;
        case GlKind::Program: glDeleteProgram(name); break;
        case GlKind::Pipeline: glDeleteProgramPipelines(1, &name); break;
        case GlKind::VertexArray: glDeleteVertexArrays(1, &name); break;
        case GlKind::Query: glDeleteQueries(1, &name); break;
        case GlKind::Sync: glDeleteSync(static_cast<GLsync>(g.sync)); break;
        }
    }
}

void* GlDevice::windowSurface(HWND window, unsigned long x11Window) {
    WindowSurface& entry = surfaces_[window];
    if (entry.x11Window != x11Window) { // a new window, or the handle names another X window now
        context_.destroyWindowSurface(entry.surface);
        entry = WindowSurface{x11Window, nullptr, false};
    }
    if (!entry.surface && !entry.failed) {
        std::string error;
        entry.surface = context_.createWindowSurface(x11Window, &error);
        if (!entry.surface) {
            entry.failed = true;
            journalWarning("Present: no window surface (" + error + "); frames are shown through main memory",
                           "DXGI");
        }
    }
    return entry.surface;
}

bool GlDevice::presentToWindow(ResourceCore& backBuffer, HWND window, UINT interval) {
    if (!windowSurfaces_ || !backBuffer.gl || !onRenderThread())
        return false;
    const unsigned long x11Window = plat::win::x11Window(window);
    if (!x11Window || !use("Present"))
        return false;
    void* surface = windowSurface(window, x11Window);
    int width = 0, height = 0;
    // The surface stays current after the swap: binding it again costs a round trip to the
    // X server. Everything else draws into framebuffer objects.
    const bool bound = surface && (context_.currentSurface() == surface || context_.makeCurrent(surface));
    if (!bound || !context_.surfaceSize(surface, width, height)) {
        context_.makeCurrent();
        return false;
    }
    // A context first current without a surface keeps its default draw buffer at none.
    glNamedFramebufferDrawBuffer(0, GL_BACK);
    GlResource& source = *backBuffer.gl;
    source.makeGpuCurrent(0);
    GlFramebufferKey key;
    key.colour[0] = GlAttachment{source.name(), 0, -1};
    const GLuint from = framebuffers_.get(key);
    // The blit obeys the scissor test and sRGB writes: both off for it, then as they were.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST), srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    const GLint w = static_cast<GLint>(backBuffer.subs[0].width), h = static_cast<GLint>(backBuffer.subs[0].height);
    const bool sameSize = w == width && h == height;
    // Row 0 of the texture is the top; the window's row 0 is its bottom.
    glBlitNamedFramebuffer(from, 0, 0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                           sameSize ? GL_NEAREST : GL_LINEAR);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    if (srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    checkErrors("Present");
    std::string error;
    const bool shown = context_.swapBuffers(surface, static_cast<int>(interval), &error);
    if (!shown)
        journalWarning("Present: " + error, "DXGI");
    return shown;
}

void GlDevice::forgetWindow(HWND window) {
    auto found = surfaces_.find(window);
    if (found == surfaces_.end())
        return;
    context_.destroyWindowSurface(found->second.surface);
    surfaces_.erase(found);
}

void GlDevice::beforeCpuRead(ResourceCore& core, UINT index) {
    if (core.gl && !core.gl->cpuCurrent(index) && use("read-back"))
        core.gl->makeCpuCurrent(index);
}

void GlDevice::beforeCpuWrite(ResourceCore& core, UINT index, bool whole) {
    if (core.gl && !whole && !core.gl->cpuCurrent(index) && use("read-back"))
        core.gl->makeCpuCurrent(index);
}

void GlDevice::afterCpuWrite(ResourceCore& core, UINT index) {
    if (core.gl)
        core.gl->cpuWrote(index);
}

uint8_t* GlDevice::mapDynamic(ResourceCore& core, bool discard) {
    if (!core.gl || !core.gl->ringed() || !onRenderThread() || !use("Map"))
        return nullptr;
    uint8_t* bytes = core.gl->mapRing(discard);
    checkErrors("Map");
    return bytes;
}

void GlDevice::unmapped(ResourceCore& core, UINT index) {
    if (core.gl && core.gl->unmapRing())
        return;
    afterCpuWrite(core, index);
}

bool GlDevice::copyTexels(ResourceCore& src, int srcMip, int srcLayer, int srcX, int srcY, ResourceCore& dst,
                          int dstMip, int dstLayer, int dstX, int dstY, int width, int height, int depth) {
    // One layer of a 2D kind: a draw, which queues with the others.
    if (depth != 1)
        return false;
    const GlTexelCopier::Side from{src.gl->name(), src.gl->target(), src.gl->format().internal, srcMip, srcLayer,
                                   srcX, srcY};
    const GlTexelCopier::Side to{dst.gl->name(), dst.gl->target(), dst.gl->format().internal, dstMip, dstLayer,
                                 dstX, dstY};
    return copier_.copy(from, to, width, height, views_, executor_);
}

// Textures of decoded blocks are copied by the front, between their blocks.
bool GlDevice::copyResource(ResourceCore& dst, ResourceCore& src) {
    if (!dst.gl || !src.gl || !onRenderThread() || src.gl->format().blocks || dst.gl->format().blocks)
        return false;
    if (!src.gl->allGpuCurrent() && src.gl->allCpuCurrent())
        return false;
    if (!use("CopyResource"))
        return false;
    src.gl->makeGpuCurrent();
    dst.gl->realise();
    const auto subs = static_cast<UINT>(dst.subs.size());
    if (dst.gl->isBuffer()) {
        glCopyNamedBufferSubData(src.gl->name(), dst.gl->name(), GLintptr(src.gl->offset()),
                                 GLintptr(dst.gl->offset()), dst.width);
        dst.gl->gpuWrote(0);
        return true;
    }
    for (UINT index = 0; index < subs; ++index) {
        const auto mip = static_cast<GLint>(dst.gl->mipOf(index));
        const GlResource::Region r = dst.gl->copyRegionOf(index);
        if (!copyTexels(src, mip, r.z, r.x, r.y, dst, mip, r.z, r.x, r.y, r.width, r.height, r.depth))
            glCopyImageSubData(src.gl->name(), src.gl->target(), mip, r.x, r.y, r.z, dst.gl->name(),
                               dst.gl->target(), mip, r.x, r.y, r.z, r.width, r.height, r.depth);
        dst.gl->gpuWrote(index);
    }
    checkErrors("CopyResource");
    return true;
}

bool GlDevice::copyRegion(ResourceCore& dst, UINT dstIndex, UINT dstX, UINT dstY, UINT dstZ, ResourceCore& src,
                          UINT srcIndex, const D3D11_BOX& box) {
    if (!dst.gl || !src.gl || !onRenderThread() || !src.gl->realised() || !src.gl->gpuCurrent(srcIndex) ||
        src.gl->format().blocks || dst.gl->format().blocks)
        return false;
    if (!use("CopySubresourceRegion"))
        return false;
    dst.gl->makeGpuCurrent(dstIndex); // what the box leaves stays
    if (dst.gl->isBuffer()) {
        glCopyNamedBufferSubData(src.gl->name(), dst.gl->name(), GLintptr(src.gl->offset() + box.left),
                                 GLintptr(dst.gl->offset() + dstX), box.right - box.left);
    } else {
        const GlResource::Region from = src.gl->copyRegionOf(srcIndex), to = dst.gl->copyRegionOf(dstIndex);
        const auto srcMip = static_cast<GLint>(src.gl->mipOf(srcIndex));
        const auto dstMip = static_cast<GLint>(dst.gl->mipOf(dstIndex));
        const GLint srcX = from.x + static_cast<GLint>(box.left), srcY = from.y + static_cast<GLint>(box.top),
                    srcZ = from.z + static_cast<GLint>(box.front);
        const GLint toX = to.x + static_cast<GLint>(dstX), toY = to.y + static_cast<GLint>(dstY),
                    toZ = to.z + static_cast<GLint>(dstZ);
        const auto width = static_cast<GLsizei>(box.right - box.left);
        const auto height = static_cast<GLsizei>(box.bottom - box.top);
        const auto depth = static_cast<GLsizei>(box.back - box.front);
        if (!copyTexels(src, srcMip, srcZ, srcX, srcY, dst, dstMip, toZ, toX, toY, width, height, depth))
            glCopyImageSubData(src.gl->name(), src.gl->target(), srcMip, srcX, srcY, srcZ, dst.gl->name(),
                               dst.gl->target(), dstMip, toX, toY, toZ, width, height, depth);
    }
    dst.gl->gpuWrote(dstIndex);
    checkErrors("CopySubresourceRegion");
    return true;
}

bool GlDevice::readBack(ResourceCore& dst, UINT dstIndex, UINT dstX, UINT dstY, UINT dstZ, ResourceCore& src,
                        UINT srcIndex, const D3D11_BOX& box) {
    Subresource& out = dst.subs[dstIndex];
    if (dst.gl || !src.gl || !src.gl->realised() || !src.gl->gpuCurrent(srcIndex) || src.gl->cpuCurrent(srcIndex) ||
        src.gl->format().compressed || !src.gl->movesRowsOf(out) || !onRenderThread())
        return false;
    if (!use("read-back"))
        return false;
    const bool whole = dstX == 0 && dstY == 0 && dstZ == 0 && box.right - box.left == out.width &&
                       box.bottom - box.top == out.height && box.back - box.front == out.depth;
    src.gl->readInto(srcIndex, box, out, dstX, dstY, dstZ, whole);
    checkErrors("read-back");
    return true;
}

bool GlDevice::clearBuffer(ResourceCore& buffer, UINT offset, UINT size, const uint8_t* element,
                           UINT elementBytes) {
    if (!buffer.gl || !buffer.gl->isBuffer() || !use("ClearUnorderedAccessView"))
        return false;
    buffer.gl->makeGpuCurrent();
    const bool wide = elementBytes == 16;
    glClearNamedBufferSubData(buffer.gl->name(), wide ? GL_RGBA32UI : GL_R32UI,
                              GLintptr(buffer.gl->offset() + offset), size,
                              wide ? GL_RGBA_INTEGER : GL_RED_INTEGER, GL_UNSIGNED_INT, element);
    buffer.gl->gpuWrote(0);
    checkErrors("ClearUnorderedAccessView");
    return true;
}

namespace {

// Appends the framebuffer of each of the view's subresources (the texture as colour 0, or as
// depth with its stencil); false when one is not complete.
bool viewFramebuffers(GlFramebufferCache& cache, const ViewRange& range, std::vector<GLuint>& framebuffers) {
    ResourceCore& core = *range.core;
    const GlFormat& format = core.gl->format();
    const GLenum target = core.gl->target();
    for (UINT slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
        const GlAttachment attachment{core.gl->name(), static_cast<int>(range.firstMip),
                                      target == GL_TEXTURE_2D ? -1 : static_cast<int>(slice)};
        GlFramebufferKey key;
        if (format.depth) {
            key.depth = attachment;
            key.depthHasStencil = format.stencil;
        } else {
            key.colour[0] = attachment;
        }
        const GLuint framebuffer = cache.get(key);
        if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        framebuffers.push_back(framebuffer);
    }
    return true;
}

} // namespace

bool GlDevice::clearThroughFramebuffer(const ViewRange& range, const float* colour) {
    ResourceCore& core = *range.core;
    const GlFormat& format = core.gl->format();
    const GLenum target = core.gl->target();
    if (format.compressed || format.depth || format.stencil || (colour && format.integer) ||
        (target != GL_TEXTURE_2D && target != GL_TEXTURE_2D_ARRAY && target != GL_TEXTURE_CUBE_MAP))
        return false;
    std::vector<GLuint> framebuffers;
    if (!viewFramebuffers(framebuffers_, range, framebuffers))
        return false;
    // The clear obeys the scissor test, the colour mask and the sRGB encoding: open and off
    // for it (the colour holds the stored values), then as they were.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST), srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleani_v(GL_COLOR_WRITEMASK, 0, mask);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool signedInteger = format.type == GL_BYTE || format.type == GL_SHORT || format.type == GL_INT;
    const GLint signedZeros[4] = {};
    const GLuint zeros[4] = {};
    const GLfloat zero[4] = {};
    for (size_t i = 0; i < framebuffers.size(); ++i) {
        const UINT index = D3D11CalcSubresource(range.firstMip, range.firstSlice + UINT(i), core.mipLevels);
        core.gl->gpuWillOverwrite(index);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[i]);
        if (format.integer && signedInteger)
            glClearBufferiv(GL_COLOR, 0, signedZeros);
        else if (format.integer)
            glClearBufferuiv(GL_COLOR, 0, zeros);
        else
            glClearBufferfv(GL_COLOR, 0, colour ? colour : zero);
        core.gl->gpuWrote(index);
    }
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    if (srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    glColorMaski(0, mask[0], mask[1], mask[2], mask[3]);
    checkErrors("Clear");
    return true;
}

bool GlDevice::clearDepthStencil(const ViewRange& range, float depth, uint8_t stencil) {
    ResourceCore& core = *range.core;
    if (!core.gl || core.gl->isBuffer())
        return false;
    const GlFormat& format = core.gl->format();
    const GLenum target = core.gl->target();
    if (!format.depth ||
        (target != GL_TEXTURE_2D && target != GL_TEXTURE_2D_ARRAY && target != GL_TEXTURE_CUBE_MAP) ||
        !use("Clear"))
        return false;
    std::vector<GLuint> framebuffers;
    if (!viewFramebuffers(framebuffers_, range, framebuffers))
        return false;
    // The clear obeys the scissor test and the depth and stencil write masks: open for it,
    // then as they were.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean depthMask = GL_TRUE;
    GLint frontMask = 0xFF, backMask = 0xFF;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &frontMask);
    glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &backMask);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
    for (size_t i = 0; i < framebuffers.size(); ++i) {
        const UINT index = D3D11CalcSubresource(range.firstMip, range.firstSlice + UINT(i), core.mipLevels);
        core.gl->gpuWillOverwrite(index);
        if (format.stencil)
            glClearNamedFramebufferfi(framebuffers[i], GL_DEPTH_STENCIL, 0, depth, stencil);
        else
            glClearNamedFramebufferfv(framebuffers[i], GL_DEPTH, 0, &depth);
        core.gl->gpuWrote(index);
    }
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glDepthMask(depthMask);
    glStencilMaskSeparate(GL_FRONT, static_cast<GLuint>(frontMask));
    glStencilMaskSeparate(GL_BACK, static_cast<GLuint>(backMask));
    checkErrors("Clear");
    return true;
}

bool GlDevice::clearView(const ViewRange& range, const uint8_t* element, UINT elementBytes, bool rawBits) {
    ResourceCore& core = *range.core;
    if (!core.gl || core.gl->isBuffer())
        return false;
    const unsigned type = core.gl->format().type;
    const bool rawFloatBits =
        rawBits && (type == GL_FLOAT || type == GL_HALF_FLOAT || type == GL_UNSIGNED_INT_5_9_9_9_REV ||
                    type == GL_UNSIGNED_INT_10F_11F_11F_REV);
    const bool zero = std::all_of(element, element + elementBytes, [](uint8_t byte) { return byte == 0; });
    if ((rawFloatBits && !zero) || !use("Clear"))
        return false;
    // A framebuffer clear, which a driver queues with the draws, where a texture clear may
    // wait for every draw queued before it: for zero bits, which are zero in every format,
    // and for a colour that the framebuffer clear stores as exactly these bits.
    if (zero && clearThroughFramebuffer(range, nullptr))
        return true;
    float stored[4];
    if (!zero && !rawBits && storedColour(range.format, element, stored) && clearThroughFramebuffer(range, stored))
        return true;
    if (rawFloatBits)
        return false;
    uint8_t texel[16] = {};
    std::memcpy(texel, element, std::min<UINT>(elementBytes, sizeof texel));
    const GlFormat& format = core.gl->format();
    if (format.rotateDepthStencil)
        depthStencilToGl(texel, 1);
    const bool volume = core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    for (UINT slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
        const UINT index = volume ? range.firstMip : D3D11CalcSubresource(range.firstMip, slice, core.mipLevels);
        GlResource::Region r = core.gl->regionOf(index);
        if (volume) {
            // One clear of the view's W slices; what it leaves must be current first.
            r.z = static_cast<int>(range.firstSlice);
            r.depth = static_cast<int>(range.sliceCount);
            if (range.sliceCount != core.subs[index].depth)
                core.gl->makeGpuCurrent(index);
        }
        core.gl->gpuWillOverwrite(index);
        glClearTexSubImage(core.gl->name(), static_cast<GLint>(range.firstMip), r.x, r.y, r.z, r.width, r.height,
                           r.depth, format.format, format.type, texel);
        core.gl->gpuWrote(index);
        if (volume)
            break;
    }
    checkErrors("Clear");
    return true;
}

bool GlDevice::generateMips(ID3D11ShaderResourceView* view) {
    const ViewRange* range = viewRangeOf(view);
    if (!range || !range->core->gl || !use("GenerateMips"))
        return false;
    const unsigned texture = executor_.sampledTexture(view); // makes the resource current
    glGenerateTextureMipmap(texture);
    ResourceCore& core = *range->core;
    for (UINT slice = range->firstSlice; slice < range->firstSlice + range->sliceCount; ++slice)
        for (UINT mip = range->firstMip + 1; mip < range->firstMip + range->mipCount; ++mip)
            core.gl->gpuWrote(D3D11CalcSubresource(mip, slice, core.mipLevels));
    checkErrors("GenerateMips");
    return true;
}

void* GlDevice::fence() {
    if (!use("End"))
        return nullptr;
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return sync;
}

void GlDevice::flush() {
    // A flush elsewhere has nothing of this thread's to hand over.
    if (onRenderThread() && use("Flush"))
        glFlush();
}

bool GlDevice::signalled(void* sync) {
    if (!sync || !use("GetData"))
        return true;
    const GLenum state = glClientWaitSync(static_cast<GLsync>(sync), 0, 0);
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
}

void GlDevice::release(void* sync) {
    if (sync)
        shared_->discard({GlKind::Sync, 0, sync});
}

void GlDevice::checkErrors(const char* where) {
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", error);
        journalError(std::string("OpenGL error ") + hex + " in " + where);
    }
}

} // namespace plat::gfx::gl
