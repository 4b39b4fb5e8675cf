// Runs the context's draws and dispatches on GL: reads the binding table, makes every bound
// resource current on the GPU, binds programs, buffers, textures, samplers, images, vertex
// arrays, framebuffers and fixed-function state, draws, and marks what the GPU wrote.
//
// Thread: render thread only; GlDevice::use has made the context current.
#pragma once

#include "gfx/gl/GlInputLayouts.h"
#include "gfx/gl/GlSamplerCache.h"
#include "gfx/gl/GlStateCache.h"

#include <string>
#include <vector>

namespace plat::gfx {
class ResourceCore;
struct DrawCall;
struct PipelineBindings;
struct StageBindings;
struct ViewRange;
} // namespace plat::gfx

namespace plat::shader {
struct GlslImage;
struct GlslStage;
}

namespace plat::gfx::gl {

class GlDevice;

class GlExecutor {
public:
    explicit GlExecutor(GlDevice& device) : device_(device) {}
    GlExecutor(const GlExecutor&) = delete;
    GlExecutor& operator=(const GlExecutor&) = delete;

    void execute(const PipelineBindings& bindings, const DrawCall& call);
    // The GL texture an SRV samples (the resource's own, or a view of it); 0 when none.
    unsigned sampledTexture(ID3D11ShaderResourceView* view);
    // Deletes the cached GL objects (samplers, vertex arrays) and forgets applied state.
    void clear();
    // The next draw applies its whole fixed-function state (GL state was changed behind it).
    void forgetAppliedState() { state_.invalidate(); }

private:
    struct Written {
        ResourceCore* core;
        unsigned mipLevels, firstSlice, slices, mip;
    };
    bool bindPrograms(const PipelineBindings& bindings, bool compute, const char* call);
    void bindStage(const StageBindings& stage, const shader::GlslStage& glsl, ID3D11UnorderedAccessView* const* uavs);
    // Typed buffer views: a GL buffer texture over the view's elements (0 when the format
    // has no GL texel format); a UAV of one is bound to its image unit.
    unsigned bufferTexture(ResourceCore& core, DXGI_FORMAT format, UINT first, UINT count);
    void bindBufferImage(const shader::GlslImage& image, ResourceCore& core, const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc);
    static unsigned imageUnitFormat(const shader::GlslImage& image, DXGI_FORMAT viewFormat);
    bool bindVertexInput(const PipelineBindings& bindings, const shader::GlslStage& vs);
    void bindTargets(const PipelineBindings& bindings);
    void markWritten();

    GlDevice& device_;
    GlStateCache state_;
    GlSamplerCache samplers_;
    GlInputLayouts layouts_;
    std::vector<Written> written_;
    bool wroteStorage_ = false;
    unsigned targets_ = 0; // the colour outputs of the bound pixel program
    std::string reported_; // last program error journalled, to journal each once
};

} // namespace plat::gfx::gl
