// Device children: private data and names, buffers, 2D textures, views and queries.
#include "gfx/Objects.h"
#include "gfx/Formats.h"

#include "gfx/gl/GlQuery.h"
#include "gfx/gl/GlResource.h"
#include "gfx/gl/GlShared.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

ChildCore::ChildCore(Kind kind, std::shared_ptr<DeviceState> state, const std::atomic<ULONG>* references)
    : kind_(kind), state_(std::move(state)), references_(references) {
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->children.insert(this);
}

ChildCore::~ChildCore() {
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->children.erase(this);
}

std::string ChildCore::debugName() const {
    std::lock_guard<std::mutex> lock(dataLock_);
    for (const auto& entry : data_)
        if (entry.first == WKPDID_D3DDebugObjectName) {
            std::string name(entry.second.begin(), entry.second.end());
            return name.substr(0, name.find('\0'));
        }
    return {};
}

std::string ChildCore::describe() const {
    std::string name = debugName();
    return std::string(kindName(kind_)) + (name.empty() ? " (unnamed)" : " \"" + name + "\"");
}

HRESULT ChildCore::getPrivateData(REFGUID guid, UINT* size, void* data) {
    if (!size)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(dataLock_);
    for (const auto& entry : data_) {
        if (entry.first != guid)
            continue;
        const UINT stored = static_cast<UINT>(entry.second.size());
        if (!data) {
            *size = stored;
            return S_OK;
        }
        if (*size < stored) {
            *size = stored;
            return DXGI_ERROR_MORE_DATA;
        }
        std::memcpy(data, entry.second.data(), stored);
        *size = stored;
        return S_OK;
    }
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
}

HRESULT ChildCore::setPrivateData(REFGUID guid, UINT size, const void* data) {
    std::lock_guard<std::mutex> lock(dataLock_);
    auto found = std::find_if(data_.begin(), data_.end(), [&](const auto& entry) { return entry.first == guid; });
    if (!data || size == 0) {
        if (found != data_.end())
            data_.erase(found);
        return S_OK;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(bytes, bytes + size);
    if (found != data_.end())
        found->second = std::move(copy);
    else
        data_.emplace_back(guid, std::move(copy));
    return S_OK;
}

void ChildCore::getDevice(ID3D11Device** device) {
    if (!device)
        return;
    std::lock_guard<std::mutex> lock(state_->lock);
    // A device whose count reached 0 is being destroyed: it clears the link only later.
    auto* owner = static_cast<Device*>(state_->device);
    *device = owner && owner->addRefUnlessReleased() ? owner : nullptr;
}

uint8_t* Subresource::overwrite() {
    if (bytes.empty()) {
        bytes.resize(size());
        if (rowPitch > rowBytes)
            for (size_t row = 0; row < size_t(rows) * depth; ++row)
                std::memset(bytes.data() + row * rowPitch + rowBytes, 0, rowPitch - rowBytes);
    }
    return bytes.data();
}

ResourceCore::~ResourceCore() {
    gl.reset();
}

ResourceCore* resourceOf(ID3D11Resource* resource) {
    return resource ? dynamic_cast<ResourceCore*>(resource) : nullptr;
}

namespace {

UINT alignUp(UINT value, UINT align) {
    return (value + align - 1) / align * align;
}

} // namespace

Buffer::Buffer(std::shared_ptr<DeviceState> state, const D3D11_BUFFER_DESC& desc)
    : Child<ID3D11Buffer>(Kind::Buffer, std::move(state)), desc_(desc) {
    dimension = D3D11_RESOURCE_DIMENSION_BUFFER;
    usage = desc.Usage;
    bindFlags = desc.BindFlags;
    cpuAccess = desc.CPUAccessFlags;
    miscFlags = desc.MiscFlags;
    width = desc.ByteWidth;
    structureStride = desc.StructureByteStride;
    Subresource sub;
    sub.width = desc.ByteWidth;
    sub.height = 1;
    sub.rowBytes = sub.rowPitch = desc.ByteWidth;
    sub.rows = 1;
    subs.push_back(sub);
}

HRESULT Buffer::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11Resource || riid == IID_ID3D11Buffer)
        return answer(static_cast<ID3D11Buffer*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

void Buffer::GetType(D3D11_RESOURCE_DIMENSION* type) {
    if (type)
        *type = D3D11_RESOURCE_DIMENSION_BUFFER;
}

void Buffer::GetDesc(D3D11_BUFFER_DESC* desc) {
    if (desc)
        *desc = desc_;
}

void ResourceCore::layOutTexture() {
    const FormatInfo info = formatInfo(format);
    const UINT align = pitchAlign();
    subs.clear();
    for (UINT slice = 0; slice < arraySize; ++slice) {
        for (UINT mip = 0; mip < mipLevels; ++mip) {
            Subresource sub;
            sub.width = std::max(1u, width >> mip);
            sub.height = std::max(1u, height >> mip);
            sub.depth = std::max(1u, depth >> mip);
            sub.rowBytes = (sub.width + info.block - 1) / info.block * info.bytes;
            sub.rows = (sub.height + info.block - 1) / info.block;
            sub.rowPitch = alignUp(sub.rowBytes, align);
            subs.push_back(sub);
        }
    }
}

Texture2D::Texture2D(std::shared_ptr<DeviceState> state, const D3D11_TEXTURE2D_DESC& desc)
    : Child<ID3D11Texture2D>(Kind::Texture2D, std::move(state)), desc_(desc) {
    dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    usage = desc.Usage;
    bindFlags = desc.BindFlags;
    cpuAccess = desc.CPUAccessFlags;
    miscFlags = desc.MiscFlags;
    format = desc.Format;
    width = desc.Width;
    height = desc.Height;
    mipLevels = desc.MipLevels;
    arraySize = desc.ArraySize;
    layOutTexture();
}

HRESULT Texture2D::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11Resource ||
        riid == IID_ID3D11Texture2D)
        return answer(static_cast<ID3D11Texture2D*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

void Texture2D::GetType(D3D11_RESOURCE_DIMENSION* type) {
    if (type)
        *type = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
}

void Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
    if (desc)
        *desc = desc_;
}

template <class Iface, class Desc>
HRESULT View<Iface, Desc>::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11View || riid == iidOf<Iface>())
        return answer(static_cast<Iface*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

template class View<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;
template class View<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>;
template class View<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>;
template class View<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC>;

const ViewRange* viewRangeOf(ID3D11View* view) {
    if (!view)
        return nullptr;
    if (auto* rtv = dynamic_cast<RenderTargetView*>(view))
        return &rtv->range();
    if (auto* dsv = dynamic_cast<DepthStencilView*>(view))
        return &dsv->range();
    if (auto* srv = dynamic_cast<ShaderResourceView*>(view))
        return &srv->range();
    if (auto* uav = dynamic_cast<UnorderedAccessView*>(view))
        return &uav->range();
    return nullptr;
}

bool readOnlyDepthStencil(ID3D11DepthStencilView* view) {
    auto* ours = dynamic_cast<DepthStencilView*>(view);
    if (!ours)
        return false;
    D3D11_DEPTH_STENCIL_VIEW_DESC desc{};
    ours->GetDesc(&desc);
    return (desc.Flags & D3D11_DSV_READ_ONLY_DEPTH) &&
           (!hasStencil(desc.Format) || (desc.Flags & D3D11_DSV_READ_ONLY_STENCIL));
}

Query::Query(std::shared_ptr<DeviceState> state, const D3D11_QUERY_DESC& desc)
    : Child<ID3D11Predicate>(Kind::Query, std::move(state)), desc_(desc) {}

Query::~Query() {
    if (fence && glShared)
        glShared->discard({gl::GlKind::Sync, 0, fence});
}

HRESULT Query::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11Asynchronous ||
        riid == IID_ID3D11Query || (riid == IID_ID3D11Predicate && desc_.Query == D3D11_QUERY_OCCLUSION_PREDICATE))
        return answer(static_cast<ID3D11Predicate*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

UINT Query::GetDataSize() {
    switch (desc_.Query) {
    case D3D11_QUERY_EVENT:
    case D3D11_QUERY_OCCLUSION_PREDICATE:
        return sizeof(BOOL);
    case D3D11_QUERY_OCCLUSION:
    case D3D11_QUERY_TIMESTAMP:
        return sizeof(UINT64);
    case D3D11_QUERY_TIMESTAMP_DISJOINT:
        return sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT);
    case D3D11_QUERY_PIPELINE_STATISTICS:
        return sizeof(D3D11_QUERY_DATA_PIPELINE_STATISTICS);
    }
    return 0;
}

} // namespace plat::gfx
