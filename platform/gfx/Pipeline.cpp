// The context's binding table: every stage's shader, constant buffers, shader resources and
// samplers, the compute views, input assembly, rasterizer and output merger, with the
// runtime's hazard rules; and the draw and dispatch calls.
#include "gfx/Objects.h"

#include "gfx/gl/GlDevice.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

namespace {

template <class T>
void hold(T*& slot, T* value) {
    if (slot == value)
        return;
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

template <class T>
T* handOut(T* value) {
    if (value)
        value->AddRef();
    return value;
}

ResourceCore* coreOfView(ID3D11View* view) {
    const ViewRange* range = viewRangeOf(view);
    return range ? range->core : nullptr;
}

bool slotsFit(Stage stage, const char* call, UINT start, UINT count, UINT slots, bool hasArray) {
    if (start < slots && count <= slots - start && (count == 0 || hasArray))
        return true;
    journalError(std::string(stagePrefix(stage)) + call + ": slots " + std::to_string(start) + "+" +
                 std::to_string(count) + " out of range");
    return false;
}

} // namespace

const char* stagePrefix(Stage stage) {
    static const char* const names[] = {"VS", "HS", "DS", "GS", "PS", "CS"};
    return names[static_cast<int>(stage)];
}

void Context::setShader(Stage stage, ID3D11DeviceChild* shader, UINT numInstances) {
    if (numInstances) {
        journalError(std::string(stagePrefix(stage)) + "SetShader: class instances are not supported");
        return;
    }
    hold(bindings_.stages[static_cast<int>(stage)].shader, shader);
    bindings_.stages[static_cast<int>(stage)].core = shaderOf(shader);
}

void Context::getShader(Stage stage, ID3D11DeviceChild** shader, UINT* numInstances) {
    if (shader)
        *shader = handOut(bindings_.stages[static_cast<int>(stage)].shader);
    if (numInstances)
        *numInstances = 0;
}

void Context::setConstantBuffers(Stage stage, UINT start, UINT count, ID3D11Buffer* const* buffers) {
    auto& table = bindings_.stages[static_cast<int>(stage)].constantBuffers;
    if (!slotsFit(stage, "SetConstantBuffers", start, count, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT,
                  buffers != nullptr))
        return;
    for (UINT i = 0; i < count; ++i) {
        ID3D11Buffer* buffer = buffers[i];
        ResourceCore* core = resourceOf(buffer);
        if (buffer && (!core || !(core->bindFlags & D3D11_BIND_CONSTANT_BUFFER))) {
            journalError(std::string(stagePrefix(stage)) + "SetConstantBuffers: slot " + std::to_string(start + i) +
                         " gets a buffer without the constant-buffer bind flag");
            buffer = nullptr;
        }
        hold(table[start + i], buffer);
    }
}

void Context::getConstantBuffers(Stage stage, UINT start, UINT count, ID3D11Buffer** buffers) {
    const auto& table = bindings_.stages[static_cast<int>(stage)].constantBuffers;
    for (UINT i = 0; buffers && i < count; ++i)
        buffers[i] = start + i < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT ? handOut(table[start + i]) : nullptr;
}

bool Context::boundForOutput(const ResourceCore* core) const {
    if (!core)
        return false;
    if (coreOfView(bindings_.depthStencil) == core && !readOnlyDepthStencil(bindings_.depthStencil))
        return true;
    for (ID3D11RenderTargetView* target : bindings_.renderTargets)
        if (coreOfView(target) == core)
            return true;
    for (ID3D11UnorderedAccessView* view : bindings_.computeViews)
        if (coreOfView(view) == core)
            return true;
    return false;
}

void Context::unbindForOutput(ResourceCore* target, const char* call) {
    if (!target)
        return;
    for (int s = 0; s < kStageCount; ++s) {
        auto& table = bindings_.stages[s].resources;
        for (UINT slot = 0; slot < kSrvSlots; ++slot) {
            if (table[slot] && coreOfView(table[slot]) == target) {
                journalWarning(std::string(call) + ": " + target->child().describe() +
                               " is bound for output; its shader resource in " + stagePrefix(static_cast<Stage>(s)) +
                               " slot " + std::to_string(slot) + " is unbound");
                hold(table[slot], static_cast<ID3D11ShaderResourceView*>(nullptr));
            }
        }
    }
}

void Context::setShaderResources(Stage stage, UINT start, UINT count, ID3D11ShaderResourceView* const* views) {
    auto& table = bindings_.stages[static_cast<int>(stage)].resources;
    if (!slotsFit(stage, "SetShaderResources", start, count, kSrvSlots, views != nullptr))
        return;
    for (UINT i = 0; i < count; ++i) {
        ID3D11ShaderResourceView* view = views[i];
        if (ResourceCore* core = coreOfView(view); core && boundForOutput(core)) {
            journalWarning(std::string(stagePrefix(stage)) + "SetShaderResources: " + core->child().describe() +
                           " is bound for output; slot " + std::to_string(start + i) + " gets null");
            view = nullptr;
        }
        hold(table[start + i], view);
    }
}

void Context::getShaderResources(Stage stage, UINT start, UINT count, ID3D11ShaderResourceView** views) {
    const auto& table = bindings_.stages[static_cast<int>(stage)].resources;
    for (UINT i = 0; views && i < count; ++i)
        views[i] = start + i < kSrvSlots ? handOut(table[start + i]) : nullptr;
}

void Context::setSamplers(Stage stage, UINT start, UINT count, ID3D11SamplerState* const* samplers) {
    auto& table = bindings_.stages[static_cast<int>(stage)].samplers;
    if (!slotsFit(stage, "SetSamplers", start, count, D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT, samplers != nullptr))
        return;
    for (UINT i = 0; i < count; ++i)
        hold(table[start + i], samplers[i]);
}

void Context::getSamplers(Stage stage, UINT start, UINT count, ID3D11SamplerState** samplers) {
    const auto& table = bindings_.stages[static_cast<int>(stage)].samplers;
    for (UINT i = 0; samplers && i < count; ++i)
        samplers[i] = start + i < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT ? handOut(table[start + i]) : nullptr;
}

#define BRK_CONTEXT_STAGE_CALLS(P, Shader)                                                                   \
    void Context::P##SetShader(Shader* shader, ID3D11ClassInstance* const*, UINT numInstances) {            \
        setShader(Stage::P, shader, numInstances);                                                          \
    }                                                                                                       \
    void Context::P##GetShader(Shader** shader, ID3D11ClassInstance**, UINT* numInstances) {                \
        ID3D11DeviceChild* bound = nullptr;                                                                 \
        getShader(Stage::P, shader ? &bound : nullptr, numInstances);                                       \
        if (shader)                                                                                         \
            *shader = static_cast<Shader*>(bound);                                                          \
    }                                                                                                       \
    void Context::P##SetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) {             \
        setConstantBuffers(Stage::P, start, count, buffers);                                                \
    }                                                                                                       \
    void Context::P##GetConstantBuffers(UINT start, UINT count, ID3D11Buffer** buffers) {                   \
        getConstantBuffers(Stage::P, start, count, buffers);                                                \
    }                                                                                                       \
    void Context::P##SetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) {   \
        setShaderResources(Stage::P, start, count, views);                                                  \
    }                                                                                                       \
    void Context::P##GetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView** views) {         \
        getShaderResources(Stage::P, start, count, views);                                                  \
    }                                                                                                       \
    void Context::P##SetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) {             \
        setSamplers(Stage::P, start, count, samplers);                                                      \
    }                                                                                                       \
    void Context::P##GetSamplers(UINT start, UINT count, ID3D11SamplerState** samplers) {                   \
        getSamplers(Stage::P, start, count, samplers);                                                      \
    }
BRK_CONTEXT_STAGE_CALLS(VS, ID3D11VertexShader)
BRK_CONTEXT_STAGE_CALLS(HS, ID3D11HullShader)
BRK_CONTEXT_STAGE_CALLS(DS, ID3D11DomainShader)
BRK_CONTEXT_STAGE_CALLS(GS, ID3D11GeometryShader)
BRK_CONTEXT_STAGE_CALLS(PS, ID3D11PixelShader)
BRK_CONTEXT_STAGE_CALLS(CS, ID3D11ComputeShader)
#undef BRK_CONTEXT_STAGE_CALLS

void Context::CSSetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView* const* views,
                                        const UINT*) {
    if (!slotsFit(Stage::CS, "SetUnorderedAccessViews", startSlot, numViews, D3D11_PS_CS_UAV_REGISTER_COUNT,
                  views != nullptr))
        return;
    for (UINT i = 0; i < numViews; ++i) {
        hold(bindings_.computeViews[startSlot + i], views[i]);
        unbindForOutput(coreOfView(views[i]), "CSSetUnorderedAccessViews");
    }
}

void Context::CSGetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView** views) {
    for (UINT i = 0; views && i < numViews; ++i)
        views[i] = startSlot + i < D3D11_PS_CS_UAV_REGISTER_COUNT ? handOut(bindings_.computeViews[startSlot + i])
                                                                  : nullptr;
}

void Context::IASetInputLayout(ID3D11InputLayout* layout) {
    hold(bindings_.inputLayout, layout);
    bindings_.layout = dynamic_cast<const InputLayout*>(layout);
}

void Context::IAGetInputLayout(ID3D11InputLayout** layout) {
    if (layout)
        *layout = handOut(bindings_.inputLayout);
}

void Context::IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* strides,
                                 const UINT* offsets) {
    if (startSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        numBuffers > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT - startSlot ||
        (numBuffers && (!buffers || !strides || !offsets))) {
        journalError("IASetVertexBuffers: slots " + std::to_string(startSlot) + "+" + std::to_string(numBuffers) +
                     " out of range or arrays missing");
        return;
    }
    for (UINT i = 0; i < numBuffers; ++i) {
        ID3D11Buffer* buffer = buffers[i];
        ResourceCore* core = resourceOf(buffer);
        if (buffer && (!core || !(core->bindFlags & D3D11_BIND_VERTEX_BUFFER))) {
            journalError("IASetVertexBuffers: slot " + std::to_string(startSlot + i) +
                         " gets a buffer without the vertex-buffer bind flag");
            buffer = nullptr;
        }
        hold(bindings_.vertexBuffers[startSlot + i], buffer);
        bindings_.vertexCores[startSlot + i] = buffer ? core : nullptr;
        bindings_.vertexStrides[startSlot + i] = strides[i];
        bindings_.vertexOffsets[startSlot + i] = offsets[i];
    }
}

void Context::IAGetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* strides,
                                 UINT* offsets) {
    for (UINT i = 0; i < numBuffers; ++i) {
        const UINT slot = startSlot + i;
        const bool inside = slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
        if (buffers)
            buffers[i] = inside ? handOut(bindings_.vertexBuffers[slot]) : nullptr;
        if (strides)
            strides[i] = inside ? bindings_.vertexStrides[slot] : 0;
        if (offsets)
            offsets[i] = inside ? bindings_.vertexOffsets[slot] : 0;
    }
}

void Context::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) {
    ResourceCore* core = resourceOf(buffer);
    if (buffer && (!core || !(core->bindFlags & D3D11_BIND_INDEX_BUFFER))) {
        journalError("IASetIndexBuffer: the buffer has no index-buffer bind flag");
        return;
    }
    if (buffer && format != DXGI_FORMAT_R16_UINT && format != DXGI_FORMAT_R32_UINT) {
        journalError("IASetIndexBuffer: format " + std::to_string(format) + " is not R16_UINT or R32_UINT");
        return;
    }
    hold(bindings_.indexBuffer, buffer);
    bindings_.indexCore = buffer ? core : nullptr;
    bindings_.indexFormat = buffer ? format : DXGI_FORMAT_UNKNOWN;
    bindings_.indexOffset = buffer ? offset : 0;
}

void Context::IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, UINT* offset) {
    if (buffer)
        *buffer = handOut(bindings_.indexBuffer);
    if (format)
        *format = bindings_.indexFormat;
    if (offset)
        *offset = bindings_.indexOffset;
}

void Context::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    bindings_.topology = topology;
}

void Context::IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) {
    if (topology)
        *topology = bindings_.topology;
}

void Context::RSSetState(ID3D11RasterizerState* state) {
    hold(bindings_.rasterizer, state);
}

void Context::RSGetState(ID3D11RasterizerState** state) {
    if (state)
        *state = handOut(bindings_.rasterizer);
}

void Context::RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) {
    if (numViewports > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE || (numViewports && !viewports)) {
        journalError("RSSetViewports: " + std::to_string(numViewports) + " viewports");
        return;
    }
    bindings_.viewportCount = numViewports;
    std::copy(viewports, viewports + numViewports, bindings_.viewports);
}

void Context::RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) {
    if (!numViewports)
        return;
    if (!viewports) {
        *numViewports = bindings_.viewportCount;
        return;
    }
    for (UINT i = 0; i < *numViewports; ++i)
        viewports[i] = i < bindings_.viewportCount ? bindings_.viewports[i] : D3D11_VIEWPORT{};
    *numViewports = std::min(*numViewports, bindings_.viewportCount);
}

void Context::RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) {
    if (numRects > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE || (numRects && !rects)) {
        journalError("RSSetScissorRects: " + std::to_string(numRects) + " rectangles");
        return;
    }
    bindings_.scissorCount = numRects;
    std::copy(rects, rects + numRects, bindings_.scissors);
}

void Context::RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) {
    if (!numRects)
        return;
    if (!rects) {
        *numRects = bindings_.scissorCount;
        return;
    }
    for (UINT i = 0; i < *numRects; ++i)
        rects[i] = i < bindings_.scissorCount ? bindings_.scissors[i] : D3D11_RECT{};
    *numRects = std::min(*numRects, bindings_.scissorCount);
}

void Context::OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views,
                                 ID3D11DepthStencilView* depthStencil) {
    if (numViews > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT || (numViews && !views)) {
        journalError("OMSetRenderTargets: " + std::to_string(numViews) + " views");
        return;
    }
    for (UINT slot = 0; slot < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot)
        hold(bindings_.renderTargets[slot], slot < numViews ? views[slot] : nullptr);
    hold(bindings_.depthStencil, depthStencil);
    // A resource bound for output is no longer readable by shaders; a read-only depth stays.
    if (!readOnlyDepthStencil(bindings_.depthStencil))
        unbindForOutput(coreOfView(bindings_.depthStencil), "OMSetRenderTargets");
    for (ID3D11RenderTargetView* target : bindings_.renderTargets)
        unbindForOutput(coreOfView(target), "OMSetRenderTargets");
}

void Context::OMSetRenderTargetsAndUnorderedAccessViews(UINT numViews, ID3D11RenderTargetView* const* views,
                                                        ID3D11DepthStencilView* depthStencil, UINT uavStartSlot,
                                                        UINT numUavs, ID3D11UnorderedAccessView* const* uavs,
                                                        const UINT* /*uavInitialCounts*/) {
    static const std::string call = "OMSetRenderTargetsAndUnorderedAccessViews";
    if (numUavs != D3D11_KEEP_UNORDERED_ACCESS_VIEWS) {
        if (numUavs > D3D11_PS_CS_UAV_REGISTER_COUNT || uavStartSlot > D3D11_PS_CS_UAV_REGISTER_COUNT - numUavs) {
            journalError(call + ": " + std::to_string(numUavs) + " views from slot " + std::to_string(uavStartSlot));
            return;
        }
        // The pixel stage has no UAVs here: nothing in the game writes them from a draw.
        for (UINT i = 0; uavs && i < numUavs; ++i)
            if (uavs[i]) {
                journalError(call + ": unordered-access views are bound for compute only; slot " +
                             std::to_string(uavStartSlot + i) + " of the pixel stage stays empty");
                break;
            }
    }
    if (numViews != D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL)
        OMSetRenderTargets(numViews, views, depthStencil);
}

void Context::OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** views,
                                 ID3D11DepthStencilView** depthStencil) {
    for (UINT slot = 0; views && slot < numViews; ++slot)
        views[slot] = slot < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT ? handOut(bindings_.renderTargets[slot]) : nullptr;
    if (depthStencil)
        *depthStencil = handOut(bindings_.depthStencil);
}

void Context::OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask) {
    hold(bindings_.blend, state);
    for (int i = 0; i < 4; ++i)
        bindings_.blendFactor[i] = blendFactor ? blendFactor[i] : 1.0f;
    bindings_.sampleMask = sampleMask;
}

void Context::OMGetBlendState(ID3D11BlendState** state, FLOAT blendFactor[4], UINT* sampleMask) {
    if (state)
        *state = handOut(bindings_.blend);
    if (blendFactor)
        std::copy(bindings_.blendFactor, bindings_.blendFactor + 4, blendFactor);
    if (sampleMask)
        *sampleMask = bindings_.sampleMask;
}

void Context::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) {
    hold(bindings_.depthStencilState, state);
    bindings_.stencilRef = stencilRef;
}

void Context::OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilRef) {
    if (state)
        *state = handOut(bindings_.depthStencilState);
    if (stencilRef)
        *stencilRef = bindings_.stencilRef;
}

void Context::SetPredication(ID3D11Predicate* predicate, BOOL value) {
    hold(bindings_.predicate, predicate);
    bindings_.predicateValue = value;
}

void Context::GetPredication(ID3D11Predicate** predicate, BOOL* value) {
    if (predicate)
        *predicate = handOut(bindings_.predicate);
    if (value)
        *value = bindings_.predicateValue;
}

void Context::Draw(UINT vertexCount, UINT startVertex) {
    DrawCall call;
    call.count = vertexCount;
    call.start = startVertex;
    submit(call);
}

void Context::DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) {
    DrawCall call;
    call.kind = DrawCall::Kind::DrawIndexed;
    call.count = indexCount;
    call.start = startIndex;
    call.baseVertex = baseVertex;
    submit(call);
}

void Context::DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex, UINT startInstance) {
    DrawCall call;
    call.count = vertexCountPerInstance;
    call.instances = instanceCount;
    call.start = startVertex;
    call.startInstance = startInstance;
    submit(call);
}

void Context::DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount, UINT startIndex, INT baseVertex,
                                   UINT startInstance) {
    DrawCall call;
    call.kind = DrawCall::Kind::DrawIndexed;
    call.count = indexCountPerInstance;
    call.instances = instanceCount;
    call.start = startIndex;
    call.baseVertex = baseVertex;
    call.startInstance = startInstance;
    submit(call);
}

void Context::Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) {
    DrawCall call;
    call.kind = DrawCall::Kind::Dispatch;
    call.groups[0] = groupsX;
    call.groups[1] = groupsY;
    call.groups[2] = groupsZ;
    submit(call);
}

void Context::submit(const DrawCall& call) {
    if (!validateDraw(bindings_, call))
        return;
    if (call.kind == DrawCall::Kind::Dispatch) {
        ++counters_.dispatches;
        const UINT64 groups = UINT64(call.groups[0]) * call.groups[1] * call.groups[2];
        counters_.groups += groups;
        counters_.computeThreads += groups * threadsPerGroup(*bindings_.stages[static_cast<int>(Stage::CS)].core);
        device_.gl().execute(bindings_, call);
        return;
    }
    ++counters_.draws;
    counters_.instances += call.instances;
    counters_.vertices += UINT64(call.count) * call.instances;
    counters_.primitives += primitiveCount(bindings_.topology, call.count) * call.instances;
    if (bindings_.stages[static_cast<int>(Stage::PS)].shader && bindings_.viewportCount) {
        const D3D11_VIEWPORT& v = bindings_.viewports[0];
        counters_.pixels += UINT64(std::max(0.0f, v.Width) * std::max(0.0f, v.Height)) * call.instances;
    }
    device_.gl().execute(bindings_, call);
}

void Context::ClearState() {
    for (StageBindings& stage : bindings_.stages) {
        hold(stage.shader, static_cast<ID3D11DeviceChild*>(nullptr));
        for (auto*& buffer : stage.constantBuffers)
            hold(buffer, static_cast<ID3D11Buffer*>(nullptr));
        for (auto*& view : stage.resources)
            hold(view, static_cast<ID3D11ShaderResourceView*>(nullptr));
        for (auto*& sampler : stage.samplers)
            hold(sampler, static_cast<ID3D11SamplerState*>(nullptr));
    }
    for (auto*& view : bindings_.computeViews)
        hold(view, static_cast<ID3D11UnorderedAccessView*>(nullptr));
    hold(bindings_.inputLayout, static_cast<ID3D11InputLayout*>(nullptr));
    for (auto*& buffer : bindings_.vertexBuffers)
        hold(buffer, static_cast<ID3D11Buffer*>(nullptr));
    hold(bindings_.indexBuffer, static_cast<ID3D11Buffer*>(nullptr));
    hold(bindings_.rasterizer, static_cast<ID3D11RasterizerState*>(nullptr));
    hold(bindings_.blend, static_cast<ID3D11BlendState*>(nullptr));
    hold(bindings_.depthStencilState, static_cast<ID3D11DepthStencilState*>(nullptr));
    for (auto*& target : bindings_.renderTargets)
        hold(target, static_cast<ID3D11RenderTargetView*>(nullptr));
    hold(bindings_.depthStencil, static_cast<ID3D11DepthStencilView*>(nullptr));
    hold(bindings_.predicate, static_cast<ID3D11Predicate*>(nullptr));
    bindings_ = PipelineBindings{};
}

} // namespace plat::gfx
