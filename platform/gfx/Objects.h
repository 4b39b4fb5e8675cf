// The objects behind the Direct3D and DXGI interfaces.
#pragma once

#include "gfx/Formats.h"
#include "gfx/Gfx.h"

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
} // namespace gl

class ChildCore;

// Shared by a device and its children; children may outlive the device.
struct DeviceState {
    std::mutex lock;
    ID3D11Device* device = nullptr; // null once the device is gone
    std::set<ChildCore*> children;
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

// One block of memory per subresource, allocated zeroed on first use.
struct Subresource {
    UINT width = 0, height = 0; // texels (bytes and 1 for buffers)
    UINT rowBytes = 0;          // tight bytes per row of elements or blocks
    UINT rows = 0;              // rows of elements or blocks
    UINT rowPitch = 0;          // stored (and mapped) bytes per row
    bool mapped = false;
    std::vector<uint8_t> bytes;

    size_t size() const { return size_t(rowPitch) * rows; }
    uint8_t* data() {
        if (bytes.empty())
            bytes.assign(size(), 0);
        return bytes.data();
    }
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
    UINT width = 0, height = 1, mipLevels = 1, arraySize = 1;
    UINT structureStride = 0;
    std::vector<Subresource> subs;
    // presents() value at which the work that touched this resource is done.
    std::atomic<long long> busyUntil{0};
    // The GL side (null for staging resources); goes before the memory it reads.
    std::unique_ptr<gl::GlResource> gl;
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

// The part of a view that the context reads: resource, format and subresource range.
struct ViewRange {
    ID3D11Resource* resource = nullptr; // AddRef'd by the view
    ResourceCore* core = nullptr;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT firstMip = 0, mipCount = 1, firstSlice = 0, sliceCount = 1;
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

class Query final : public Child<ID3D11Query> {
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
    std::unique_ptr<gl::GlQuery> glQuery;   // occlusion and pipeline statistics
};

class Device;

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
    void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depthStencil) override;
    void OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** views,
                            ID3D11DepthStencilView** depthStencil) override;
    void PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override;
    void VSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override;
    void PSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override;
    void VSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override;
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT subresource) override;
    void UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* box, const void* src,
                           UINT srcRowPitch, UINT srcDepthPitch) override;
    void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil) override;
    void ClearState() override;
    void Flush() override {}

private:
    static constexpr UINT kSrvSlots = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
    void setShaderResources(const char* stage, ID3D11ShaderResourceView** table, UINT start, UINT count,
                            ID3D11ShaderResourceView* const* views);
    void getShaderResources(ID3D11ShaderResourceView** table, UINT start, UINT count,
                            ID3D11ShaderResourceView** views);

    Device& device_;
    ID3D11RenderTargetView* renderTargets_[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* depthStencil_ = nullptr;
    ID3D11ShaderResourceView* psResources_[kSrvSlots] = {};
    ID3D11ShaderResourceView* vsResources_[kSrvSlots] = {};
};

class Device final : public ID3D11Device, public IDXGIDevice {
public:
    Device(IDXGIAdapter* adapter, UINT flags, std::unique_ptr<gl::GlDevice> gl);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer) override;
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture) override;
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

private:
    ~Device();

    std::unique_ptr<gl::GlDevice> gl_;
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<DeviceState> state_;
    IDXGIAdapter* adapter_;
    UINT flags_;
    Context* context_ = nullptr;
};

// DXGI.
class Factory final : public Object<IDXGIFactory> {
public:
    Factory() : Object<IDXGIFactory>(Kind::Factory) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT EnumAdapters(UINT adapter, IDXGIAdapter** out) override;
    HRESULT MakeWindowAssociation(HWND window, UINT flags) override;
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) override;
};

class Adapter final : public Object<IDXGIAdapter> {
public:
    explicit Adapter(IDXGIFactory* factory);
    ~Adapter() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT EnumOutputs(UINT output, IDXGIOutput** out) override;
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;

private:
    IDXGIFactory* factory_;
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
