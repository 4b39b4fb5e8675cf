// The objects behind the Direct3D and DXGI interfaces.
#pragma once

#include "gfx/Formats.h"
#include "gfx/Gfx.h"
#include "shader/Container.h"
#include "shader/Glsl.h"

#include "plat/testing/gfx.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plat::gfx {

namespace gl {
class GlDevice;
class GlQuery;
class GlResource;
class GlShared;
// Deletes through GlResource.cpp, so files that make resources need not see the class.
struct GlResourceDelete {
    void operator()(GlResource* resource) const;
};
using GlResourcePtr = std::unique_ptr<GlResource, GlResourceDelete>;
} // namespace gl

// The interface identifier of an interface type.
template <class Iface>
const GUID& iidOf();
template <>
inline const GUID& iidOf<ID3D11RenderTargetView>() {
    return IID_ID3D11RenderTargetView;
}
template <>
inline const GUID& iidOf<ID3D11DepthStencilView>() {
    return IID_ID3D11DepthStencilView;
}
template <>
inline const GUID& iidOf<ID3D11ShaderResourceView>() {
    return IID_ID3D11ShaderResourceView;
}
template <>
inline const GUID& iidOf<ID3D11UnorderedAccessView>() {
    return IID_ID3D11UnorderedAccessView;
}
template <>
inline const GUID& iidOf<ID3D11SamplerState>() {
    return IID_ID3D11SamplerState;
}
template <>
inline const GUID& iidOf<ID3D11RasterizerState>() {
    return IID_ID3D11RasterizerState;
}
template <>
inline const GUID& iidOf<ID3D11BlendState>() {
    return IID_ID3D11BlendState;
}
template <>
inline const GUID& iidOf<ID3D11DepthStencilState>() {
    return IID_ID3D11DepthStencilState;
}
template <>
inline const GUID& iidOf<ID3D11VertexShader>() {
    return IID_ID3D11VertexShader;
}
template <>
inline const GUID& iidOf<ID3D11HullShader>() {
    return IID_ID3D11HullShader;
}
template <>
inline const GUID& iidOf<ID3D11DomainShader>() {
    return IID_ID3D11DomainShader;
}
template <>
inline const GUID& iidOf<ID3D11GeometryShader>() {
    return IID_ID3D11GeometryShader;
}
template <>
inline const GUID& iidOf<ID3D11PixelShader>() {
    return IID_ID3D11PixelShader;
}
template <>
inline const GUID& iidOf<ID3D11ComputeShader>() {
    return IID_ID3D11ComputeShader;
}

class ChildCore;

// Shared by a device and its children; children may outlive the device.
struct DeviceState {
    std::mutex lock;
    ID3D11Device* device = nullptr; // null once the device is gone
    std::set<ChildCore*> children;
    // Live state objects by kind and description bytes. Entries are weak: a state removes
    // its own entry (under `lock`) when it is destroyed; a lookup takes a reference only
    // while the count is not yet zero.
    std::map<std::string, ChildCore*> states;
};

// What every device child has: its device link, private data and a debug name.
class ChildCore {
public:
    ChildCore(Kind kind, std::shared_ptr<DeviceState> state, const std::atomic<ULONG>* references);
    virtual ~ChildCore();
    ChildCore(const ChildCore&) = delete;
    ChildCore& operator=(const ChildCore&) = delete;

    Kind childKind() const { return kind_; }
    ULONG childReferences() const { return references_->load(std::memory_order_acquire); }
    std::string debugName() const;
    // Kind and name for journal lines: ID3D11Texture2D "Shadow map".
    std::string describe() const;
    HRESULT getPrivateData(REFGUID guid, UINT* size, void* data);
    HRESULT setPrivateData(REFGUID guid, UINT size, const void* data);
    void getDevice(ID3D11Device** device);
    DeviceState& deviceState() const { return *state_; }

private:
    Kind kind_;
    std::shared_ptr<DeviceState> state_;
    const std::atomic<ULONG>* references_;
    mutable std::mutex dataLock_;
    std::vector<std::pair<GUID, std::vector<uint8_t>>> data_;
};

template <class Iface>
class Child : public Object<Iface>, public ChildCore {
public:
    void GetDevice(ID3D11Device** device) override { getDevice(device); }
    HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data) override { return getPrivateData(guid, size, data); }
    HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        return setPrivateData(guid, size, data);
    }

protected:
    Child(Kind kind, std::shared_ptr<DeviceState> state)
        : Object<Iface>(kind), ChildCore(kind, std::move(state), &this->referenceCount()) {}
};

// Bytes that a resize leaves as they are: memory a write fills whole is not zeroed first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using ByteStore = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// One block of memory per subresource, allocated zeroed on first use (unless that use
// writes every element). A 3D texture has one per mip, holding all its depth slices one
// after the other.
struct Subresource {
    UINT width = 0, height = 0; // texels (bytes and 1 for buffers)
    UINT depth = 1;             // depth slices (3D textures), else 1
    UINT rowBytes = 0;          // tight bytes per row of elements or blocks
    UINT rows = 0;              // rows of elements or blocks per depth slice
    UINT rowPitch = 0;          // stored (and mapped) bytes per row
    bool mapped = false;
    ByteStore bytes;

    size_t slicePitch() const { return size_t(rowPitch) * rows; }
    size_t size() const { return slicePitch() * depth; }
    uint8_t* data() {
        if (bytes.empty())
            bytes.assign(size(), 0);
        return bytes.data();
    }
    // The memory for a write of every element: on first use only the row padding is zeroed.
    uint8_t* overwrite();
    bool allocated() const { return !bytes.empty(); }
};

class ResourceCore {
public:
    virtual ~ResourceCore();
    virtual ChildCore& child() = 0;

    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT bindFlags = 0, cpuAccess = 0, miscFlags = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN; // buffers: UNKNOWN
    UINT width = 0, height = 1, depth = 1, mipLevels = 1, arraySize = 1;
    // Fills subs for a texture from the fields above: one block per mip and slice.
    void layOutTexture();
    UINT structureStride = 0;
    std::vector<Subresource> subs;
    // presents() value at which the work that touched this resource is done.
    std::atomic<long long> busyUntil{0};
    // The GL side (null for staging resources); goes before the memory it reads.
    gl::GlResourcePtr gl;
};

// The resource behind an interface pointer of ours, or null.
ResourceCore* resourceOf(ID3D11Resource* resource);

class Buffer final : public Child<ID3D11Buffer>, public ResourceCore {
public:
    Buffer(std::shared_ptr<DeviceState> state, const D3D11_BUFFER_DESC& desc);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override;
    void GetDesc(D3D11_BUFFER_DESC* desc) override;
    ChildCore& child() override { return *this; }

private:
    D3D11_BUFFER_DESC desc_;
};

class Texture2D final : public Child<ID3D11Texture2D>, public ResourceCore {
public:
    Texture2D(std::shared_ptr<DeviceState> state, const D3D11_TEXTURE2D_DESC& desc);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override;
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
    ChildCore& child() override { return *this; }

private:
    D3D11_TEXTURE2D_DESC desc_;
};

class Texture1D final : public Child<ID3D11Texture1D>, public ResourceCore {
public:
    Texture1D(std::shared_ptr<DeviceState> state, const D3D11_TEXTURE1D_DESC& desc);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override;
    void GetDesc(D3D11_TEXTURE1D_DESC* desc) override;
    ChildCore& child() override { return *this; }

private:
    D3D11_TEXTURE1D_DESC desc_;
};

class Texture3D final : public Child<ID3D11Texture3D>, public ResourceCore {
public:
    Texture3D(std::shared_ptr<DeviceState> state, const D3D11_TEXTURE3D_DESC& desc);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override;
    void GetDesc(D3D11_TEXTURE3D_DESC* desc) override;
    ChildCore& child() override { return *this; }

private:
    D3D11_TEXTURE3D_DESC desc_;
};

// The part of a view that the context reads: resource, format and subresource range.
// For 3D textures the slices are depth (W) slices of the mip's one subresource.
struct ViewRange {
    ID3D11Resource* resource = nullptr; // AddRef'd by the view
    ResourceCore* core = nullptr;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT firstMip = 0, mipCount = 1, firstSlice = 0, sliceCount = 1;
    UINT dimension = 0; // the view's ViewDimension
};

template <class Iface, class Desc>
class View final : public Child<Iface> {
public:
    View(Kind kind, std::shared_ptr<DeviceState> state, const Desc& desc, const ViewRange& range)
        : Child<Iface>(kind, std::move(state)), desc_(desc), range_(range) {
        range_.resource->AddRef();
    }
    ~View() override { range_.resource->Release(); }
    HRESULT QueryInterface(REFIID riid, void** object) override;
    void GetResource(ID3D11Resource** resource) override {
        range_.resource->AddRef();
        *resource = range_.resource;
    }
    void GetDesc(Desc* desc) override { *desc = desc_; }
    const ViewRange& range() const { return range_; }

private:
    Desc desc_;
    ViewRange range_;
};

using RenderTargetView = View<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;
using DepthStencilView = View<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>;
using ShaderResourceView = View<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>;
using UnorderedAccessView = View<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC>;

// The view behind an interface pointer of ours, or null.
const ViewRange* viewRangeOf(ID3D11View* view);
// A depth-stencil view of ours that writes none of its format's planes (read-only depth, and
// read-only stencil when the format has stencil): shaders may read its texture while it is bound.
bool readOnlyDepthStencil(ID3D11DepthStencilView* view);

// Sampler, rasterizer, blend and depth-stencil states: immutable records of their descriptions.
template <class Iface, class Desc>
class StateObject final : public Child<Iface> {
public:
    StateObject(Kind kind, std::shared_ptr<DeviceState> state, const Desc& desc, std::string key)
        : Child<Iface>(kind, std::move(state)), desc_(desc), key_(std::move(key)) {}
    ~StateObject() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    void GetDesc(Desc* desc) override {
        if (desc)
            *desc = desc_;
    }
    const Desc& desc() const { return desc_; }
    // A reference when the state is still alive; false once its last one is gone.
    bool tryAddRef() { return this->tryAddReference(); }

private:
    Desc desc_;
    std::string key_; // its entry in DeviceState::states
};

using SamplerState = StateObject<ID3D11SamplerState, D3D11_SAMPLER_DESC>;
using RasterizerState = StateObject<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
using BlendState = StateObject<ID3D11BlendState, D3D11_BLEND_DESC>;
using DepthStencilState = StateObject<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;

// What every shader object keeps: its container bytes, their decoded form and their GLSL.
struct ShaderCore {
    std::vector<uint8_t> bytecode;
    shader::Container program;
    std::shared_ptr<const shader::GlslStage> glsl;
};

template <class Iface>
class ShaderObject final : public Child<Iface>, public ShaderCore {
public:
    ShaderObject(Kind kind, std::shared_ptr<DeviceState> state, std::vector<uint8_t> bytes, shader::Container decoded)
        : Child<Iface>(kind, std::move(state)), ShaderCore{std::move(bytes), std::move(decoded), nullptr} {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
};

using VertexShader = ShaderObject<ID3D11VertexShader>;
using HullShader = ShaderObject<ID3D11HullShader>;
using DomainShader = ShaderObject<ID3D11DomainShader>;
using GeometryShader = ShaderObject<ID3D11GeometryShader>;
using PixelShader = ShaderObject<ID3D11PixelShader>;
using ComputeShader = ShaderObject<ID3D11ComputeShader>;

// The shader behind a stage's interface pointer, or null.
const ShaderCore* shaderOf(ID3D11DeviceChild* shader);

// One element of an input layout, with its semantic kept.
struct InputElement {
    std::string semantic; // without the index
    UINT semanticIndex = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT slot = 0;
    UINT offset = 0; // resolved: never D3D11_APPEND_ALIGNED_ELEMENT
    bool perInstance = false;
    UINT stepRate = 0;
};

class InputLayout final : public Child<ID3D11InputLayout> {
public:
    InputLayout(std::shared_ptr<DeviceState> state, std::vector<InputElement> elements,
                std::vector<shader::Parameter> signature)
        : Child<ID3D11InputLayout>(Kind::InputLayout, std::move(state)), elements(std::move(elements)),
          key(keyOf(this->elements)), signature(std::move(signature)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    // Equal for element lists that describe the same vertex input.
    static std::string keyOf(const std::vector<InputElement>& elements);

    const std::vector<InputElement> elements;
    const std::string key; // keyOf(elements), made once: draws look vertex arrays up by it
    // The input signature of the vertex shader it was made for.
    const std::vector<shader::Parameter> signature;
};

// Totals of the work the context accepted, for the pipeline-statistics query. Pixels are an
// estimate: the area of viewport 0 once per instance of each draw with a pixel shader.
struct WorkCounters {
    UINT64 draws = 0, instances = 0, vertices = 0, primitives = 0, dispatches = 0, groups = 0;
    UINT64 pixels = 0, computeThreads = 0;
};

// Queries and predicates (a predicate is a query of type OCCLUSION_PREDICATE).
class Query final : public Child<ID3D11Predicate> {
public:
    enum class State { Fresh, Building, Issued };
    Query(std::shared_ptr<DeviceState> state, const D3D11_QUERY_DESC& desc);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    UINT GetDataSize() override;
    void GetDesc(D3D11_QUERY_DESC* desc) override { *desc = desc_; }

    D3D11_QUERY_DESC desc_;
    ~Query() override;
    State state = State::Fresh;
    long long issuedAt = 0; // presents() at End
    uint64_t timestamp = 0;
    std::shared_ptr<gl::GlShared> glShared; // where the fence goes for deletion
    void* fence = nullptr;                  // event queries: GLsync of the work before End
    std::unique_ptr<gl::GlQuery> glQuery;   // occlusion and predicates
    WorkCounters atBegin, atEnd;            // pipeline statistics: the work the context counted
};

class Device;
class Annotation;

// Shader stages in the order of the context's tables.
enum class Stage { VS, HS, DS, GS, PS, CS, Count };
inline constexpr int kStageCount = static_cast<int>(Stage::Count);
const char* stagePrefix(Stage stage); // "VS", "HS", ...

struct StageBindings {
    ID3D11DeviceChild* shader = nullptr;
    const ShaderCore* core = nullptr; // shaderOf(shader), resolved when bound
    ID3D11Buffer* constantBuffers[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
    ID3D11ShaderResourceView* resources[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11SamplerState* samplers[D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT] = {};
};

// Everything bound to the pipeline; each pointer holds a reference.
struct PipelineBindings {
    StageBindings stages[kStageCount];
    ID3D11UnorderedAccessView* computeViews[D3D11_PS_CS_UAV_REGISTER_COUNT] = {};

    ID3D11InputLayout* inputLayout = nullptr;
    ID3D11Buffer* vertexBuffers[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT vertexStrides[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT vertexOffsets[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11Buffer* indexBuffer = nullptr;
    // The objects behind the input-assembly bindings, resolved when bound (draws read them).
    const InputLayout* layout = nullptr;
    ResourceCore* vertexCores[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    ResourceCore* indexCore = nullptr;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;

    ID3D11RasterizerState* rasterizer = nullptr; // null: the default state
    UINT viewportCount = 0;
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    UINT scissorCount = 0;
    D3D11_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};

    ID3D11BlendState* blend = nullptr; // null: the default state
    FLOAT blendFactor[4] = {1, 1, 1, 1};
    UINT sampleMask = 0xFFFFFFFFu;
    ID3D11DepthStencilState* depthStencilState = nullptr; // null: the default state
    UINT stencilRef = 0;
    ID3D11RenderTargetView* renderTargets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* depthStencil = nullptr;

    ID3D11Predicate* predicate = nullptr;
    BOOL predicateValue = FALSE;
};

// The default states of D3D11 (used where null is bound).
const D3D11_RASTERIZER_DESC& defaultRasterizerDesc();
const D3D11_BLEND_DESC& defaultBlendDesc();
const D3D11_DEPTH_STENCIL_DESC& defaultDepthStencilDesc();

// One draw or dispatch, as the context received it.
struct DrawCall {
    enum class Kind { Draw, DrawIndexed, Dispatch } kind = Kind::Draw;
    UINT count = 0; // vertices or indices per instance
    UINT instances = 1;
    UINT start = 0; // first vertex or index
    INT baseVertex = 0;
    UINT startInstance = 0;
    UINT groups[3] = {0, 0, 0};
};


// The immediate context; its references are the device's.
class Context final : public Child<ID3D11DeviceContext> {
public:
    Context(std::shared_ptr<DeviceState> state, Device& device);
    ~Context() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    void Begin(ID3D11Asynchronous* async) override;
    void End(ID3D11Asynchronous* async) override;
    HRESULT GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT flags) override;
    void SetPredication(ID3D11Predicate* predicate, BOOL value) override;
    void GetPredication(ID3D11Predicate** predicate, BOOL* value) override;

#define BRK_CONTEXT_STAGE_CALLS(P, Shader)                                                                    \
    void P##SetShader(Shader* shader, ID3D11ClassInstance* const* instances, UINT numInstances) override;    \
    void P##GetShader(Shader** shader, ID3D11ClassInstance** instances, UINT* numInstances) override;         \
    void P##SetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override;      \
    void P##GetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;            \
    void P##SetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override; \
    void P##GetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override;    \
    void P##SetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;     \
    void P##GetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    BRK_CONTEXT_STAGE_CALLS(VS, ID3D11VertexShader)
    BRK_CONTEXT_STAGE_CALLS(HS, ID3D11HullShader)
    BRK_CONTEXT_STAGE_CALLS(DS, ID3D11DomainShader)
    BRK_CONTEXT_STAGE_CALLS(GS, ID3D11GeometryShader)
    BRK_CONTEXT_STAGE_CALLS(PS, ID3D11PixelShader)
    BRK_CONTEXT_STAGE_CALLS(CS, ID3D11ComputeShader)
#undef BRK_CONTEXT_STAGE_CALLS
    void CSSetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView* const* views,
                                   const UINT* initialCounts) override;
    void CSGetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView** views) override;

    void IASetInputLayout(ID3D11InputLayout* layout) override;
    void IAGetInputLayout(ID3D11InputLayout** layout) override;
    void IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override;
    void IAGetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* strides,
                            UINT* offsets) override;
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override;
    void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, UINT* offset) override;
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) override;

    void RSSetState(ID3D11RasterizerState* state) override;
    void RSGetState(ID3D11RasterizerState** state) override;
    void RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) override;
    void RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) override;
    void RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) override;
    void RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) override;

    void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depthStencil) override;
    void OMSetRenderTargetsAndUnorderedAccessViews(UINT numViews, ID3D11RenderTargetView* const* views,
                                                   ID3D11DepthStencilView* depthStencil, UINT uavStartSlot,
                                                   UINT numUavs, ID3D11UnorderedAccessView* const* uavs,
                                                   const UINT* uavInitialCounts) override;
    void OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** views,
                            ID3D11DepthStencilView** depthStencil) override;
    void OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask) override;
    void OMGetBlendState(ID3D11BlendState** state, FLOAT blendFactor[4], UINT* sampleMask) override;
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) override;
    void OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilRef) override;

    void Draw(UINT vertexCount, UINT startVertex) override;
    void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) override;
    void DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex, UINT startInstance) override;
    void DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount, UINT startIndex, INT baseVertex,
                              UINT startInstance) override;
    void Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) override;

    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT subresource) override;
    void UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* box, const void* src,
                           UINT srcRowPitch, UINT srcDepthPitch) override;
    void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override;
    void CopySubresourceRegion(ID3D11Resource* dst, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ,
                               ID3D11Resource* src, UINT srcSubresource, const D3D11_BOX* srcBox) override;
    void GenerateMips(ID3D11ShaderResourceView* view) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil) override;
    void ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* view, const UINT values[4]) override;
    void ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* view, const FLOAT values[4]) override;
    void ClearState() override;
    void Flush() override;

    const PipelineBindings& bindings() const { return bindings_; }
    const WorkCounters& counters() const { return counters_; }

private:
    static constexpr UINT kSrvSlots = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
    void setShader(Stage stage, ID3D11DeviceChild* shader, UINT numInstances);
    void getShader(Stage stage, ID3D11DeviceChild** shader, UINT* numInstances);
    void setConstantBuffers(Stage stage, UINT start, UINT count, ID3D11Buffer* const* buffers);
    void getConstantBuffers(Stage stage, UINT start, UINT count, ID3D11Buffer** buffers);
    void setShaderResources(Stage stage, UINT start, UINT count, ID3D11ShaderResourceView* const* views);
    void getShaderResources(Stage stage, UINT start, UINT count, ID3D11ShaderResourceView** views);
    void setSamplers(Stage stage, UINT start, UINT count, ID3D11SamplerState* const* samplers);
    void getSamplers(Stage stage, UINT start, UINT count, ID3D11SamplerState** samplers);
    // Unbinds the shader resources of a resource that is now bound for output.
    void unbindForOutput(ResourceCore* target, const char* call);
    bool boundForOutput(const ResourceCore* core) const;
    // Validates, counts and executes one draw or dispatch.
    void submit(const DrawCall& call);

    Device& device_;
    PipelineBindings bindings_;
    WorkCounters counters_;
    std::unique_ptr<Annotation> annotation_;
};

// Checks a draw or dispatch against the bindings before it is counted: errors are journalled
// and give false (the call is dropped); warnings are journalled and give true.
bool validateDraw(const PipelineBindings& bindings, const DrawCall& call);
// The primitives a draw of `vertices` vertices per instance makes with a topology.
UINT64 primitiveCount(D3D11_PRIMITIVE_TOPOLOGY topology, UINT64 vertices);
// Threads per group of a compute shader (its SPIR-V LocalSize), 1 when unknown.
UINT64 threadsPerGroup(const ShaderCore& shader);

class Device final : public ID3D11Device, public IDXGIDevice {
public:
    Device(IDXGIAdapter* adapter, UINT flags, std::unique_ptr<gl::GlDevice> gl);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer) override;
    HRESULT CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture1D** texture) override;
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture) override;
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture3D** texture) override;
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** view) override;
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT numElements, const void* bytecode,
                              SIZE_T length, ID3D11InputLayout** layout) override;
    HRESULT CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader) override;
    HRESULT CreateHullShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                             ID3D11HullShader** shader) override;
    HRESULT CreateDomainShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                               ID3D11DomainShader** shader) override;
    HRESULT CreateGeometryShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                 ID3D11GeometryShader** shader) override;
    HRESULT CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader) override;
    HRESULT CreateComputeShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                ID3D11ComputeShader** shader) override;
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override;
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) override;
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override;
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override;
    HRESULT CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) override;
    HRESULT CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT dataSize) override;
    HRESULT SetExceptionMode(UINT raiseFlags) override {
        exceptionMode_ = raiseFlags;
        return S_OK;
    }
    UINT GetExceptionMode() override { return exceptionMode_; }
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view) override;
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override;
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) override;
    void GetImmediateContext(ID3D11DeviceContext** context) override;
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return D3D_FEATURE_LEVEL_11_0; }
    UINT GetCreationFlags() override { return flags_; }
    HRESULT GetDeviceRemovedReason() override { return removedReason(); }

    // IDXGIDevice
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetAdapter(IDXGIAdapter** adapter) override;

    const std::shared_ptr<DeviceState>& state() const { return state_; }
    gl::GlDevice& gl() { return *gl_; }
    // A reference for a child that hands out its device: none once the count reached 0.
    bool addRefUnlessReleased();

private:
    // Counts a method call while it runs: a call on a released device, or the last release
    // while a call runs, stops the process.
    class CallInFlight {
    public:
        CallInFlight(Device& device, const char* call);
        ~CallInFlight();
        CallInFlight(const CallInFlight&) = delete;
        CallInFlight& operator=(const CallInFlight&) = delete;

    private:
        Device& device_;
    };

    ~Device();
    // The GL query behind an occlusion query or predicate.
    void attachGlQuery(Query& query);

    std::unique_ptr<gl::GlDevice> gl_;
    std::atomic<ULONG> refs_{1};
    std::atomic<int> callsInFlight_{0};
    std::shared_ptr<DeviceState> state_;
    IDXGIAdapter* adapter_;
    UINT flags_;
    std::atomic<UINT> exceptionMode_{0};
    Context* context_ = nullptr;

    template <class Iface>
    HRESULT createShader(Kind kind, shader::Stage stage, const void* bytecode, SIZE_T length,
                         ID3D11ClassLinkage* linkage, Iface** shader);
};

// DXGI.
class Factory final : public Object<IDXGIFactory> {
public:
    Factory();
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT EnumAdapters(UINT adapter, IDXGIAdapter** out) override;
    HRESULT MakeWindowAssociation(HWND window, UINT flags) override;
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) override;

private:
    std::vector<plat::testing::gfx::AdapterInfo> adapters_;
};

class Adapter final : public Object<IDXGIAdapter> {
public:
    Adapter(IDXGIFactory* factory, const plat::testing::gfx::AdapterInfo& info);
    ~Adapter() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT EnumOutputs(UINT output, IDXGIOutput** out) override;
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;
    HRESULT CheckInterfaceSupport(REFGUID interfaceName, LARGE_INTEGER* umdVersion) override;

private:
    IDXGIFactory* factory_;
    plat::testing::gfx::AdapterInfo info_;
};

class Output final : public Object<IDXGIOutput> {
public:
    explicit Output(IDXGIAdapter* adapter);
    ~Output() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override;
    HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* numModes, DXGI_MODE_DESC* desc) override;

private:
    IDXGIAdapter* adapter_;
};

// The output's mode list (test override or the built-in one), for one format.
std::vector<DXGI_MODE_DESC> outputModes(DXGI_FORMAT format);

} // namespace plat::gfx
