#include "gfx/gl/GlExecutor.h"

#include "gfx/Objects.h"
#include "gfx/gl/GlDevice.h"
#include "gfx/gl/GlQuery.h"
#include "gfx/gl/GlResource.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <iterator>

namespace plat::gfx::gl {

namespace {

constexpr Stage kGraphicsStages[] = {Stage::VS, Stage::PS, Stage::GS, Stage::HS, Stage::DS};

const StageBindings& stageOf(const PipelineBindings& b, Stage stage) {
    return b.stages[static_cast<int>(stage)];
}

GLenum drawMode(D3D11_PRIMITIVE_TOPOLOGY topology, GLint* patchVertices) {
    *patchVertices = 0;
    switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: return GL_POINTS;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST: return GL_LINES;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP: return GL_LINE_STRIP;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST: return GL_TRIANGLES;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ: return GL_LINES_ADJACENCY;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: return GL_LINE_STRIP_ADJACENCY;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ: return GL_TRIANGLES_ADJACENCY;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ: return GL_TRIANGLE_STRIP_ADJACENCY;
    default:
        if (topology >= D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST &&
            topology <= D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST) {
            *patchVertices = static_cast<GLint>(topology) - 32;
            return GL_PATCHES;
        }
        return GL_NONE;
    }
}

GLenum srvTarget(D3D11_SRV_DIMENSION dimension, GLenum own) {
    switch (dimension) {
    case D3D11_SRV_DIMENSION_TEXTURE1D: return GL_TEXTURE_1D;
    case D3D11_SRV_DIMENSION_TEXTURE1DARRAY: return GL_TEXTURE_1D_ARRAY;
    case D3D11_SRV_DIMENSION_TEXTURE3D: return GL_TEXTURE_3D;
    case D3D11_SRV_DIMENSION_TEXTURE2D: return GL_TEXTURE_2D;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY: return GL_TEXTURE_2D_ARRAY;
    case D3D11_SRV_DIMENSION_TEXTURECUBE: return GL_TEXTURE_CUBE_MAP;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY: return GL_TEXTURE_CUBE_MAP_ARRAY;
    default: return own;
    }
}

// Byte range of a buffer view: elements of the structure stride, or of 4 bytes (raw).
void bufferRange(const ResourceCore& core, UINT first, UINT count, GLintptr* offset, GLsizeiptr* size) {
    const UINT stride = core.structureStride ? core.structureStride : 4;
    *offset = GLintptr(first) * stride;
    *size = std::min<GLsizeiptr>(GLsizeiptr(count) * stride, GLsizeiptr(core.width) - *offset);
}

} // namespace

void GlExecutor::clear() {
    samplers_.clear();
    layouts_.clear();
    state_.invalidate();
}

bool GlExecutor::bindPrograms(const PipelineBindings& b, bool compute, const char* call) {
    GlProgramCache::Stages programs{};
    targets_ = 0;
    static constexpr Stage computeOnly[] = {Stage::CS};
    const Stage* stages = compute ? computeOnly : kGraphicsStages;
    const size_t count = compute ? std::size(computeOnly) : std::size(kGraphicsStages);
    for (size_t slot = 0; slot < count; ++slot) {
        const Stage stage = stages[slot];
        const ShaderCore* shader = stageOf(b, stage).core;
        if (!shader)
            continue;
        std::string error;
        programs[slot] = shader->glsl ? device_.programs().program(shader->glsl, &error,
                                                                    stage == Stage::PS ? &targets_ : nullptr)
                                      : 0;
        if (!programs[slot]) {
            if (error != reported_)
                journalError(std::string(call) + ": " + stagePrefix(stage) + " program: " + error);
            reported_ = error;
            return false;
        }
    }
    const unsigned pipeline =
        compute ? device_.programs().computePipeline(programs[0]) : device_.programs().pipeline(programs);
    glUseProgram(0);
    glBindProgramPipeline(pipeline);
    return true;
}

unsigned GlExecutor::bufferTexture(ResourceCore& core, DXGI_FORMAT format, UINT first, UINT count) {
    // A typed view: elements of its format; structured and raw views are storage, not texels.
    const unsigned internal = storageFormat(format, false).internal;
    const UINT bytes = formatInfo(format).bytes;
    if (internal == 0 || bytes == 0)
        return 0;
    const GLintptr offset = GLintptr(first) * bytes;
    const GLsizeiptr size = std::min<GLsizeiptr>(GLsizeiptr(count) * bytes, GLsizeiptr(core.width) - offset);
    const GLint alignment = device_.textureBufferAlignment();
    if (size <= 0 || offset % alignment != 0)
        return 0;
    const GLintptr start = GLintptr(core.gl->offset()) + offset;
    return device_.textureViews().get(GlBufferViewKey{core.gl->name(), internal, start, size});
}

// Bytes of a texel of the GL image formats that shaders declare.
static unsigned imageTexelBytes(unsigned glFormat) {
    switch (glFormat) {
    case GL_RGBA32F: case GL_RGBA32UI: case GL_RGBA32I: return 16;
    case GL_RGBA16F: case GL_RGBA16: case GL_RGBA16_SNORM: case GL_RGBA16UI: case GL_RGBA16I:
    case GL_RG32F: case GL_RG32UI: case GL_RG32I: return 8;
    case GL_R16F: case GL_R16: case GL_R16_SNORM: case GL_R16UI: case GL_R16I:
    case GL_RG8: case GL_RG8_SNORM: case GL_RG8UI: case GL_RG8I: return 2;
    case GL_R8: case GL_R8_SNORM: case GL_R8UI: case GL_R8I: return 1;
    default: return 4;
    }
}

// A typed UAV stores in its view's format, as Direct3D's do: where the shader's declared
// format has another texel size (a float4 UAV over a half-float or packed-float texture),
// the unit takes the view's own format and stores convert to it.
unsigned GlExecutor::imageUnitFormat(const shader::GlslImage& image, DXGI_FORMAT viewFormat) {
    const unsigned own = storageFormat(viewFormat, false).internal;
    if (own == 0 || imageTexelBytes(own) == imageTexelBytes(image.glFormat))
        return image.glFormat;
    return own;
}

void GlExecutor::bindBufferImage(const shader::GlslImage& image, ResourceCore& core,
                                 const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc) {
    core.gl->makeGpuCurrent();
    const unsigned texture = bufferTexture(core, desc.Format, desc.Buffer.FirstElement, desc.Buffer.NumElements);
    glBindImageTexture(image.unit, texture, 0, GL_FALSE, 0, GL_READ_WRITE, image.glFormat);
    if (texture == 0)
        return;
    written_.push_back({&core, 1, 0, 1, 0});
    wroteStorage_ = true;
}

unsigned GlExecutor::sampledTexture(ID3D11ShaderResourceView* srv) {
    auto* view = dynamic_cast<ShaderResourceView*>(srv);
    if (!view)
        return 0;
    const ViewRange& r = view->range();
    ResourceCore& core = *r.core;
    if (!core.gl)
        return 0;
    core.gl->makeGpuCurrent();
    D3D11_SHADER_RESOURCE_VIEW_DESC desc;
    view->GetDesc(&desc);
    if (core.gl->isBuffer())
        return bufferTexture(core, desc.Format, desc.Buffer.FirstElement, desc.Buffer.NumElements);
    const GlFormat& storage = core.gl->format();
    const GLenum target = srvTarget(desc.ViewDimension, core.gl->target());
    const GlFormat format = viewFormat(r.format, storage);
    const bool volume = core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    const bool allSlices = volume || (r.firstSlice == 0 && r.sliceCount == core.arraySize);
    if (target == core.gl->target() && format.internal == storage.internal && format.read == storage.read &&
        r.firstMip == 0 && r.mipCount == core.mipLevels && allSlices)
        return core.gl->name();
    return device_.textureViews().get({core.gl->name(), target, format.internal, r.firstMip, r.mipCount,
                                       volume ? 0 : r.firstSlice, volume ? 1 : r.sliceCount, format.read});
}

void GlExecutor::bindStage(const StageBindings& stage, const shader::GlslStage& glsl,
                           ID3D11UnorderedAccessView* const* uavs) {
    for (const shader::GlslUniformBlock& block : glsl.uniformBlocks) {
        ResourceCore* core =
            block.slot < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT ? resourceOf(stage.constantBuffers[block.slot])
                                                                           : nullptr;
        if (core && core->gl) {
            core->gl->makeGpuCurrent();
            if (core->gl->ringed())
                glBindBufferRange(GL_UNIFORM_BUFFER, block.binding, core->gl->name(),
                                  GLintptr(core->gl->offset()), GLsizeiptr(core->width));
            else
                glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, core->gl->name());
        } else {
            glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, 0);
        }
    }
    for (const shader::GlslSampled& pair : glsl.sampled) {
        ID3D11ShaderResourceView* view =
            pair.textureSlot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT ? stage.resources[pair.textureSlot] : nullptr;
        glBindTextureUnit(pair.unit, sampledTexture(view));
        unsigned sampler = 0;
        if (pair.samplerSlot != shader::kNoSampler && pair.samplerSlot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT) {
            auto* state = dynamic_cast<SamplerState*>(stage.samplers[pair.samplerSlot]);
            sampler = samplers_.get(state ? &state->desc() : nullptr);
        }
        glBindSampler(pair.unit, sampler);
    }
    for (const shader::GlslStorage& storage : glsl.storage) {
        ResourceCore* core = nullptr;
        GLintptr offset = 0;
        GLsizeiptr size = 0;
        if (storage.uav) {
            auto* view = uavs && storage.slot < D3D11_PS_CS_UAV_REGISTER_COUNT
                             ? dynamic_cast<UnorderedAccessView*>(uavs[storage.slot])
                             : nullptr;
            if (view) {
                D3D11_UNORDERED_ACCESS_VIEW_DESC desc;
                view->GetDesc(&desc);
                core = view->range().core;
                bufferRange(*core, desc.Buffer.FirstElement, desc.Buffer.NumElements, &offset, &size);
            }
        } else {
            auto* view = storage.slot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT
                             ? dynamic_cast<ShaderResourceView*>(stage.resources[storage.slot])
                             : nullptr;
            if (view) {
                D3D11_SHADER_RESOURCE_VIEW_DESC desc;
                view->GetDesc(&desc);
                core = view->range().core;
                bufferRange(*core, desc.Buffer.FirstElement, desc.Buffer.NumElements, &offset, &size);
            }
        }
        if (!core || !core->gl || !core->gl->isBuffer() || size <= 0) {
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, storage.binding, 0);
            continue;
        }
        core->gl->makeGpuCurrent();
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, storage.binding, core->gl->name(),
                          GLintptr(core->gl->offset()) + offset, size);
        if (storage.uav) {
            written_.push_back({core, 1, 0, 1, 0});
            wroteStorage_ = true;
        }
    }
    for (const shader::GlslImage& image : glsl.images) {
        auto* view = uavs && image.slot < D3D11_PS_CS_UAV_REGISTER_COUNT
                         ? dynamic_cast<UnorderedAccessView*>(uavs[image.slot])
                         : nullptr;
        ResourceCore* core = view ? view->range().core : nullptr;
        if (core && core->gl && core->gl->isBuffer()) {
            D3D11_UNORDERED_ACCESS_VIEW_DESC desc;
            view->GetDesc(&desc);
            bindBufferImage(image, *core, desc);
            continue;
        }
        if (!core || !core->gl) {
            glBindImageTexture(image.unit, 0, 0, GL_FALSE, 0, GL_READ_WRITE, image.glFormat);
            continue;
        }
        const ViewRange& r = view->range();
        core->gl->makeGpuCurrent();
        D3D11_UNORDERED_ACCESS_VIEW_DESC desc;
        view->GetDesc(&desc);
        const bool layered = desc.ViewDimension == D3D11_UAV_DIMENSION_TEXTURE2DARRAY ||
                             desc.ViewDimension == D3D11_UAV_DIMENSION_TEXTURE1DARRAY ||
                             desc.ViewDimension == D3D11_UAV_DIMENSION_TEXTURE3D;
        glBindImageTexture(image.unit, core->gl->name(), static_cast<GLint>(r.firstMip), layered ? GL_TRUE : GL_FALSE,
                           static_cast<GLint>(r.firstSlice), GL_READ_WRITE, imageUnitFormat(image, desc.Format));
        written_.push_back({core, core->mipLevels, r.firstSlice, r.sliceCount, r.firstMip});
        wroteStorage_ = true;
    }
}

bool GlExecutor::bindVertexInput(const PipelineBindings& b, const shader::GlslStage& vs) {
    const InputLayout* layout = b.layout;
    const unsigned vao = layouts_.get(layout, &vs);
    glBindVertexArray(vao);
    if (layout) {
        UINT done = 0; // bit per slot
        for (const InputElement& element : layout->elements) {
            if (element.slot >= 32 || (done & (1u << element.slot)))
                continue;
            done |= 1u << element.slot;
            ResourceCore* core = b.vertexCores[element.slot];
            if (core && core->gl) {
                core->gl->makeGpuCurrent();
                glVertexArrayVertexBuffer(vao, element.slot, core->gl->name(),
                                          GLintptr(core->gl->offset()) + b.vertexOffsets[element.slot],
                                          static_cast<GLsizei>(b.vertexStrides[element.slot]));
            } else {
                glVertexArrayVertexBuffer(vao, element.slot, 0, 0, 16);
            }
        }
    }
    ResourceCore* indices = b.indexCore;
    if (indices && indices->gl)
        indices->gl->makeGpuCurrent();
    glVertexArrayElementBuffer(vao, indices && indices->gl ? indices->gl->name() : 0);
    return true;
}

void GlExecutor::bindTargets(const PipelineBindings& b) {
    GlFramebufferKey key;
    // Writes through an sRGB colour view are encoded, as Direct3D does; other views store
    // what the shader wrote.
    bool srgb = false;
    auto attachment = [&](const ViewRange& r, GlAttachment& out, bool colour, bool writes) {
        ResourceCore& core = *r.core;
        if (!core.gl)
            return;
        core.gl->makeGpuCurrent();
        const GlFormat& storage = core.gl->format();
        const unsigned internal = viewFormat(r.format, storage).internal;
        srgb = srgb || (colour && internal == GL_SRGB8_ALPHA8);
        const bool layeredStorage = core.gl->target() != GL_TEXTURE_2D;
        if (internal != storage.internal) {
            const GLenum target = r.sliceCount > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
            out.texture = device_.textureViews().get(
                {core.gl->name(), target, internal, r.firstMip, 1, r.firstSlice, r.sliceCount});
            out.level = 0;
            out.layer = -1;
        } else {
            out.texture = core.gl->name();
            out.level = static_cast<int>(r.firstMip);
            out.layer = layeredStorage && r.sliceCount == 1 ? static_cast<int>(r.firstSlice) : -1;
        }
        if (writes)
            written_.push_back({&core, core.mipLevels, r.firstSlice, r.sliceCount, r.firstMip});
    };
    for (int i = 0; i < 8; ++i)
        if (const ViewRange* r = viewRangeOf(b.renderTargets[i]))
            attachment(*r, key.colour[i], true, true);
    if (const ViewRange* r = viewRangeOf(b.depthStencil)) {
        attachment(*r, key.depth, false, !readOnlyDepthStencil(b.depthStencil));
        key.depthHasStencil = r->core->gl && r->core->gl->format().stencil;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device_.framebuffers().get(key));
    if (srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);
}

void GlExecutor::markWritten() {
    const long long until = presents() + latency();
    for (const Written& w : written_) {
        if (w.core->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
            w.core->gl->gpuWrote(w.mip); // one subresource per mip
        else
            for (unsigned slice = w.firstSlice; slice < w.firstSlice + w.slices; ++slice)
                w.core->gl->gpuWrote(D3D11CalcSubresource(w.mip, slice, w.mipLevels));
        w.core->busyUntil.store(until, std::memory_order_release);
    }
    written_.clear();
}

void GlExecutor::execute(const PipelineBindings& b, const DrawCall& call) {
    const bool compute = call.kind == DrawCall::Kind::Dispatch;
    const char* name = compute ? "Dispatch" : call.kind == DrawCall::Kind::Draw ? "Draw" : "DrawIndexed";
    if (!device_.use(name))
        return;
    device_.drain();
    written_.clear();
    wroteStorage_ = false;
    if (!bindPrograms(b, compute, name))
        return;
    if (compute) {
        const ShaderCore* cs = stageOf(b, Stage::CS).core;
        bindStage(stageOf(b, Stage::CS), *cs->glsl, b.computeViews);
        glDispatchCompute(call.groups[0], call.groups[1], call.groups[2]);
    } else {
        GLint patchVertices = 0;
        const GLenum mode = drawMode(b.topology, &patchVertices);
        // GL_POINTS is 0 like GL_NONE: a point list is told apart by its topology.
        if (mode == GL_NONE && b.topology != D3D11_PRIMITIVE_TOPOLOGY_POINTLIST) {
            journalError(std::string(name) + ": no primitive topology is set");
            return;
        }
        for (Stage stage : kGraphicsStages)
            if (const ShaderCore* shader = stageOf(b, stage).core)
                bindStage(stageOf(b, stage), *shader->glsl, nullptr);
        bindVertexInput(b, *stageOf(b, Stage::VS).core->glsl);
        bindTargets(b);
        for (UINT i = 0; i < b.viewportCount; ++i) {
            const D3D11_VIEWPORT& v = b.viewports[i];
            glViewportIndexedf(i, v.TopLeftX, v.TopLeftY, v.Width, v.Height);
            glDepthRangeIndexed(i, v.MinDepth, v.MaxDepth);
        }
        for (UINT i = 0; i < b.scissorCount; ++i) {
            const D3D11_RECT& r = b.scissors[i];
            glScissorIndexed(i, r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
        }
        auto* rasterizer = dynamic_cast<RasterizerState*>(b.rasterizer);
        auto* blend = dynamic_cast<BlendState*>(b.blend);
        auto* depth = dynamic_cast<DepthStencilState*>(b.depthStencilState);
        state_.applyRasterizer(rasterizer ? &rasterizer->desc() : nullptr);
        state_.applyBlend(blend ? &blend->desc() : nullptr, b.blendFactor, b.sampleMask, targets_);
        if (readOnlyDepthStencil(b.depthStencil)) {
            // A read-only view keeps its depth and stencil whatever the state writes.
            D3D11_DEPTH_STENCIL_DESC kept = depth ? depth->desc() : defaultDepthStencilDesc();
            kept.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
            kept.StencilWriteMask = 0;
            state_.applyDepthStencil(&kept, b.stencilRef);
        } else {
            state_.applyDepthStencil(depth ? &depth->desc() : nullptr, b.stencilRef);
        }
        if (patchVertices)
            glPatchParameteri(GL_PATCH_VERTICES, patchVertices);
        auto* predicate = dynamic_cast<Query*>(b.predicate);
        const unsigned condition = predicate && predicate->glQuery ? predicate->glQuery->name() : 0;
        if (condition)
            glBeginConditionalRender(condition, b.predicateValue ? GL_QUERY_WAIT_INVERTED : GL_QUERY_WAIT);
        if (call.kind == DrawCall::Kind::Draw) {
            glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(call.start), static_cast<GLsizei>(call.count),
                                              static_cast<GLsizei>(call.instances), call.startInstance);
        } else {
            const bool shortIndices = b.indexFormat == DXGI_FORMAT_R16_UINT;
            const uintptr_t offset = (b.indexCore && b.indexCore->gl ? b.indexCore->gl->offset() : 0) +
                                     b.indexOffset + uintptr_t(call.start) * (shortIndices ? 2 : 4);
            glDrawElementsInstancedBaseVertexBaseInstance(
                mode, static_cast<GLsizei>(call.count), shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(offset), static_cast<GLsizei>(call.instances), call.baseVertex,
                call.startInstance);
        }
        if (condition)
            glEndConditionalRender();
    }
    if (wroteStorage_)
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
    markWritten();
    device_.checkErrors(name);
}

} // namespace plat::gfx::gl
