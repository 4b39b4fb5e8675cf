// The device: creation of resources, views and queries with the runtime's checks.
#include "gfx/Objects.h"

#include "gfx/CreateChecks.h"
#include "gfx/gl/GlDevice.h"
#include "gfx/gl/GlQuery.h"
#include "gfx/gl/GlResource.h"

#include "base/Faults.h"

#include "plat/testing/gfx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLAT_GFX_SANITIZER_STACKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLAT_GFX_SANITIZER_STACKS 1
#endif
#ifdef PLAT_GFX_SANITIZER_STACKS
#include <sanitizer/common_interface_defs.h>
#endif

namespace plat::gfx {

HRESULT refuse(const char* call, const std::string& reason) {
    journalError(std::string(call) + ": " + reason);
    return E_INVALIDARG;
}

UINT fullMipCount(UINT width, UINT height, UINT depth) {
    UINT levels = 1;
    for (UINT size = std::max({width, height, depth}); size > 1; size >>= 1)
        ++levels;
    return levels;
}

std::string usageProblem(D3D11_USAGE usage, UINT bind, UINT cpu, bool hasData) {
    const UINT cpuBits = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    if (cpu & ~cpuBits)
        return "unknown CPU access flags";
    switch (usage) {
    case D3D11_USAGE_DEFAULT:
        if (cpu)
            return "DEFAULT usage allows no CPU access";
        break;
    case D3D11_USAGE_IMMUTABLE:
        if (cpu)
            return "IMMUTABLE usage allows no CPU access";
        if (!hasData)
            return "IMMUTABLE usage needs initial data";
        if (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS |
                    D3D11_BIND_STREAM_OUTPUT))
            return "IMMUTABLE usage cannot be bound for output";
        break;
    case D3D11_USAGE_DYNAMIC:
        if (cpu != D3D11_CPU_ACCESS_WRITE)
            return "DYNAMIC usage needs CPU write access only";
        if (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS |
                    D3D11_BIND_STREAM_OUTPUT))
            return "DYNAMIC usage cannot be bound for GPU output";
        break;
    case D3D11_USAGE_STAGING:
        if (!cpu)
            return "STAGING usage needs CPU access";
        if (bind)
            return "STAGING usage cannot be bound";
        break;
    default:
        return "unknown usage";
    }
    return {};
}

std::string textureBindProblem(DXGI_FORMAT format, UINT bind, UINT allowedBinds, UINT misc) {
    const FormatInfo info = formatInfo(format);
    if (bind & ~allowedBinds)
        return "bind flags not allowed for this texture";
    const bool depthFamily = format == DXGI_FORMAT_R24G8_TYPELESS || format == DXGI_FORMAT_R32_TYPELESS ||
                             format == DXGI_FORMAT_R16_TYPELESS || format == DXGI_FORMAT_R32G8X24_TYPELESS ||
                             info.depth;
    if ((bind & D3D11_BIND_DEPTH_STENCIL) && !depthFamily)
        return "depth-stencil binding needs a depth format";
    if ((bind & D3D11_BIND_DEPTH_STENCIL) && (bind & D3D11_BIND_RENDER_TARGET))
        return "a texture cannot be both render target and depth stencil";
    if (info.depth && (bind & (D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET)))
        return "a typed depth format cannot be a shader resource or render target";
    if (info.block == 4 && (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)))
        return "block-compressed formats cannot be written by the GPU";
    if ((misc & D3D11_RESOURCE_MISC_GENERATE_MIPS) &&
        (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE)) !=
            (D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE))
        return "GENERATE_MIPS needs render-target and shader-resource binding";
    return {};
}

void copyInitialData(Subresource& sub, const D3D11_SUBRESOURCE_DATA& data) {
    const auto* src = static_cast<const uint8_t*>(data.pSysMem);
    uint8_t* dst = sub.overwrite();
    for (UINT z = 0; z < sub.depth; ++z)
        for (UINT row = 0; row < sub.rows; ++row)
            std::memcpy(dst + z * sub.slicePitch() + size_t(row) * sub.rowPitch,
                        src + size_t(z) * data.SysMemSlicePitch + size_t(row) * data.SysMemPitch, sub.rowBytes);
}


namespace {

[[noreturn]] void stopOnDeviceMisuse(const std::string& what) {
    std::fprintf(stderr, "gfx: %s\n", what.c_str());
#ifdef PLAT_GFX_SANITIZER_STACKS
    __sanitizer_print_stack_trace();
#endif
    std::fflush(stderr);
    std::abort();
}

} // namespace

Device::CallInFlight::CallInFlight(Device& device, const char* call) : device_(device) {
    // Sequentially consistent with Release: either this call sees the count at 0 or the last
    // Release sees this call.
    device_.callsInFlight_.fetch_add(1);
    if (device_.refs_.load() == 0)
        stopOnDeviceMisuse(std::string(call) + " on a device whose last reference is released");
}

Device::CallInFlight::~CallInFlight() { device_.callsInFlight_.fetch_sub(1); }

bool Device::addRefUnlessReleased() {
    ULONG count = refs_.load();
    while (count != 0)
        if (refs_.compare_exchange_weak(count, count + 1))
            return true;
    return false;
}

Device::Device(IDXGIAdapter* adapter, UINT flags, std::unique_ptr<gl::GlDevice> gl)
    : gl_(std::move(gl)), state_(std::make_shared<DeviceState>()), adapter_(adapter), flags_(flags) {
    countCreated(Kind::Device);
    adapter_->AddRef();
    state_->device = this;
    context_ = new Context(state_, *this);
}

Device::~Device() {
    context_->ClearState();
    std::vector<std::string> leaks;
    {
        std::lock_guard<std::mutex> lock(state_->lock);
        for (ChildCore* child : state_->children)
            if (child->childKind() != Kind::Context)
                leaks.push_back(child->describe() + " refcount " + std::to_string(child->childReferences()));
        state_->device = nullptr;
    }
    std::sort(leaks.begin(), leaks.end());
    for (const std::string& leak : leaks)
        journalWarning("live object at device release: " + leak);
    delete context_;
    adapter_->Release();
    countDestroyed(Kind::Device);
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11Device)
        return answer(static_cast<ID3D11Device*>(this), object);
    if (riid == IID_IDXGIDevice || riid == IID_IDXGIObject)
        return answer(static_cast<IDXGIDevice*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() {
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG Device::Release() {
    ULONG left = refs_.fetch_sub(1) - 1;
    if (left == 0) {
        if (const int running = callsInFlight_.load())
            stopOnDeviceMisuse("device released while " + std::to_string(running) + " call(s) run on it");
        delete this;
    }
    return left;
}

HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                             ID3D11Buffer** buffer) {
    const CallInFlight inFlight(*this, "CreateBuffer");
    static const char* call = "CreateBuffer";
    if (buffer)
        *buffer = nullptr;
    if (!desc)
        return refuse(call, "no description");
    if (desc->ByteWidth == 0)
        return refuse(call, "ByteWidth is 0");
    const UINT knownBinds = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER |
                            D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_UNORDERED_ACCESS;
    if (desc->BindFlags & ~knownBinds)
        return refuse(call, "bind flags not allowed for a buffer");
    if (desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) {
        if (desc->BindFlags != D3D11_BIND_CONSTANT_BUFFER)
            return refuse(call, "a constant buffer cannot have other bind flags");
        if (desc->ByteWidth % 16 != 0 || desc->ByteWidth > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16)
            return refuse(call, "constant buffer size must be a multiple of 16 up to 65536");
    }
    if (desc->MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) {
        if (desc->StructureByteStride == 0 || desc->ByteWidth % desc->StructureByteStride != 0)
            return refuse(call, "structured buffer needs a stride that divides ByteWidth");
    }
    std::string problem = usageProblem(desc->Usage, desc->BindFlags, desc->CPUAccessFlags, initialData != nullptr);
    if (!problem.empty())
        return refuse(call, problem);
    if (initialData && !initialData->pSysMem)
        return refuse(call, "initial data without memory");
    if (!buffer)
        return S_FALSE;
    auto* made = new Buffer(state_, *desc);
    if (initialData)
        std::memcpy(made->subs[0].overwrite(), initialData->pSysMem, desc->ByteWidth);
    made->gl = gl_->attach(*made);
    *buffer = made;
    return S_OK;
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture2D** texture) {
    const CallInFlight inFlight(*this, "CreateTexture2D");
    static const char* call = "CreateTexture2D";
    if (texture)
        *texture = nullptr;
    if (!desc)
        return refuse(call, "no description");
    D3D11_TEXTURE2D_DESC d = *desc;
    const FormatInfo info = formatInfo(d.Format);
    if (!info.bytes)
        return refuse(call, "unknown or unsupported format " + std::to_string(d.Format));
    if (d.Width == 0 || d.Height == 0 || d.Width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        d.Height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return refuse(call, "size " + std::to_string(d.Width) + "x" + std::to_string(d.Height) + " out of range");
    if (d.ArraySize == 0 || d.ArraySize > D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION)
        return refuse(call, "ArraySize out of range");
    const UINT fullChain = fullMipCount(d.Width, d.Height);
    if (d.MipLevels == 0)
        d.MipLevels = fullChain;
    if (d.MipLevels > fullChain)
        return refuse(call, "too many mip levels");
    if (d.SampleDesc.Count != 1 || d.SampleDesc.Quality != 0)
        return refuse(call, "only single-sample textures are supported");
    if (info.block == 4 && (d.Width % 4 != 0 || d.Height % 4 != 0))
        return refuse(call, "block-compressed size must be a multiple of 4");
    const UINT knownBinds = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                            D3D11_BIND_UNORDERED_ACCESS;
    if (d.BindFlags & ~knownBinds)
        return refuse(call, "bind flags not allowed for a texture");
    const bool depthFamily = d.Format == DXGI_FORMAT_R24G8_TYPELESS || d.Format == DXGI_FORMAT_R32_TYPELESS ||
                             d.Format == DXGI_FORMAT_R16_TYPELESS || d.Format == DXGI_FORMAT_R32G8X24_TYPELESS ||
                             info.depth;
    if ((d.BindFlags & D3D11_BIND_DEPTH_STENCIL) && !depthFamily)
        return refuse(call, "depth-stencil binding needs a depth format");
    if ((d.BindFlags & D3D11_BIND_DEPTH_STENCIL) && (d.BindFlags & D3D11_BIND_RENDER_TARGET))
        return refuse(call, "a texture cannot be both render target and depth stencil");
    if (info.depth && (d.BindFlags & (D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET)))
        return refuse(call, "a typed depth format cannot be a shader resource or render target");
    if (info.block == 4 && (d.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)))
        return refuse(call, "block-compressed formats cannot be written by the GPU");
    if (d.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) {
        if (d.ArraySize % 6 != 0 || d.Width != d.Height)
            return refuse(call, "a cube texture needs square faces and 6 slices per cube");
    }
    std::string problem = usageProblem(d.Usage, d.BindFlags, d.CPUAccessFlags, initialData != nullptr);
    if (problem.empty())
        problem = textureBindProblem(d.Format, d.BindFlags, knownBinds, d.MiscFlags);
    if (!problem.empty())
        return refuse(call, problem);
    if (d.Usage == D3D11_USAGE_DYNAMIC && (d.MipLevels != 1 || d.ArraySize != 1))
        return refuse(call, "a DYNAMIC texture has one mip level and one slice");
    if (initialData) {
        // Checked against the layout before anything is made.
        for (UINT slice = 0, index = 0; slice < d.ArraySize; ++slice) {
            for (UINT mip = 0; mip < d.MipLevels; ++mip, ++index) {
                const UINT w = std::max(1u, d.Width >> mip);
                const UINT rowBytes = (w + info.block - 1) / info.block * info.bytes;
                if (!initialData[index].pSysMem)
                    return refuse(call, "initial data of subresource " + std::to_string(index) + " missing");
                if (initialData[index].SysMemPitch < rowBytes)
                    return refuse(call, "initial data pitch of subresource " + std::to_string(index) + " too small");
            }
        }
    }
    if (!texture)
        return S_FALSE;
    auto* made = new Texture2D(state_, d);
    if (initialData) {
        for (size_t index = 0; index < made->subs.size(); ++index) {
            Subresource& sub = made->subs[index];
            const auto* src = static_cast<const uint8_t*>(initialData[index].pSysMem);
            uint8_t* dst = sub.overwrite();
            for (UINT row = 0; row < sub.rows; ++row)
                std::memcpy(dst + size_t(row) * sub.rowPitch, src + size_t(row) * initialData[index].SysMemPitch,
                            sub.rowBytes);
        }
    }
    made->gl = gl_->attach(*made);
    *texture = made;
    return S_OK;
}

namespace {

// The resource dimension a view dimension reads; the numbers of the SRV, RTV and UAV
// dimensions agree for 1D, 2D and 3D (2 to 5 and 8), and 9 and 10 are cubes.
D3D11_RESOURCE_DIMENSION viewResourceDimension(UINT viewDimension) {
    switch (viewDimension) {
    case 1:
    case 11:
        return D3D11_RESOURCE_DIMENSION_BUFFER;
    case 2:
    case 3:
        return D3D11_RESOURCE_DIMENSION_TEXTURE1D;
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
        return D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    case 8:
        return D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    default:
        return D3D11_RESOURCE_DIMENSION_UNKNOWN;
    }
}

// The common checks of a view over a resource: format family and mip/slice ranges.
HRESULT viewRange(const char* call, ID3D11Resource* resource, UINT requiredBind, DXGI_FORMAT format, UINT firstMip,
                  UINT mipCount, UINT firstSlice, UINT sliceCount, ViewRange& range) {
    ResourceCore* core = resourceOf(resource);
    if (!core)
        return refuse(call, "no resource");
    if (!(core->bindFlags & requiredBind))
        return refuse(call, core->child().describe() + " was not created with the bind flag for this view");
    if (core->dimension != D3D11_RESOURCE_DIMENSION_BUFFER) {
        if (format == DXGI_FORMAT_UNKNOWN)
            format = core->format;
        const FormatInfo info = formatInfo(format);
        if (!info.bytes || info.typeless)
            return refuse(call, "view format " + std::to_string(format) + " is typeless or unknown");
        if (!sameFamily(format, core->format))
            return refuse(call, "view format " + std::to_string(format) + " does not fit the resource format " +
                                    std::to_string(core->format));
        if (mipCount == ~0u)
            mipCount = core->mipLevels > firstMip ? core->mipLevels - firstMip : 0;
        if (mipCount == 0 || uint64_t(firstMip) + mipCount > core->mipLevels)
            return refuse(call, "mip range outside the resource");
        // 3D textures: the slices are the depth slices of the first mip in the view.
        const bool volume = core->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
        const UINT slices = volume ? std::max(1u, core->depth >> firstMip) : core->arraySize;
        if (sliceCount == ~0u)
            sliceCount = slices > firstSlice ? slices - firstSlice : 0;
        if (sliceCount == 0 || uint64_t(firstSlice) + sliceCount > slices)
            return refuse(call, volume ? "depth-slice range outside the resource" : "array range outside the resource");
    }
    range.resource = resource;
    range.core = core;
    range.format = format;
    range.firstMip = firstMip;
    range.mipCount = mipCount;
    range.firstSlice = firstSlice;
    range.sliceCount = sliceCount;
    return S_OK;
}

} // namespace

HRESULT Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                         ID3D11ShaderResourceView** view) {
    const CallInFlight inFlight(*this, "CreateShaderResourceView");
    static const char* call = "CreateShaderResourceView";
    if (view)
        *view = nullptr;
    ResourceCore* core = resourceOf(resource);
    if (!core)
        return refuse(call, "no resource");
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    ViewRange range;
    HRESULT hr;
    if (core->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        if (!desc) {
            if (!(core->miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED))
                return refuse(call, "a buffer view needs a description");
            d.Format = DXGI_FORMAT_UNKNOWN;
            d.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
            d.Buffer.FirstElement = 0;
            d.Buffer.NumElements = core->width / core->structureStride;
        } else {
            d = *desc;
        }
        if (d.ViewDimension != D3D11_SRV_DIMENSION_BUFFER)
            return refuse(call, "view dimension does not fit a buffer");
        const UINT stride = core->structureStride ? core->structureStride : formatInfo(d.Format).bytes;
        if (stride == 0 || d.Buffer.NumElements == 0 ||
            (uint64_t(d.Buffer.FirstElement) + d.Buffer.NumElements) * stride > core->width)
            return refuse(call, "element range outside the buffer");
        hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, DXGI_FORMAT_UNKNOWN, 0, 1, 0, 1, range);
    } else {
        if (!desc) {
            d.Format = core->format;
            if (core->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D && core->arraySize > 1) {
                d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1DARRAY;
                d.Texture1DArray = {0, core->mipLevels, 0, core->arraySize};
            } else if (core->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D) {
                d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1D;
                d.Texture1D = {0, core->mipLevels};
            } else if (core->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
                d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
                d.Texture3D = {0, core->mipLevels};
            } else if (core->miscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE && core->arraySize == 6) {
                d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
                d.TextureCube = {0, core->mipLevels};
            } else if (core->arraySize > 1) {
                d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
                d.Texture2DArray = {0, core->mipLevels, 0, core->arraySize};
            } else {
                d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
                d.Texture2D = {0, core->mipLevels};
            }
        } else {
            d = *desc;
        }
        if (viewResourceDimension(d.ViewDimension) != core->dimension)
            return refuse(call, "view dimension " + std::to_string(d.ViewDimension) + " does not fit " +
                                    core->child().describe());
        switch (d.ViewDimension) {
        case D3D11_SRV_DIMENSION_TEXTURE1D:
            hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, d.Format, d.Texture1D.MostDetailedMip,
                           d.Texture1D.MipLevels, 0, 1, range);
            break;
        case D3D11_SRV_DIMENSION_TEXTURE1DARRAY:
            hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, d.Format, d.Texture1DArray.MostDetailedMip,
                           d.Texture1DArray.MipLevels, d.Texture1DArray.FirstArraySlice, d.Texture1DArray.ArraySize,
                           range);
            break;
        case D3D11_SRV_DIMENSION_TEXTURE3D:
            hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, d.Format, d.Texture3D.MostDetailedMip,
                           d.Texture3D.MipLevels, 0, ~0u, range);
            break;
        case D3D11_SRV_DIMENSION_TEXTURE2D:
            hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, d.Format, d.Texture2D.MostDetailedMip,
                           d.Texture2D.MipLevels, 0, 1, range);
            break;
        case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
            hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, d.Format, d.Texture2DArray.MostDetailedMip,
                           d.Texture2DArray.MipLevels, d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize,
                           range);
            break;
        case D3D11_SRV_DIMENSION_TEXTURECUBE:
            if (!(core->miscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE))
                return refuse(call, "a cube view needs a cube texture");
            hr = viewRange(call, resource, D3D11_BIND_SHADER_RESOURCE, d.Format, d.TextureCube.MostDetailedMip,
                           d.TextureCube.MipLevels, 0, 6, range);
            break;
        default:
            return refuse(call, "view dimension does not fit a texture");
        }
    }
    if (FAILED(hr))
        return hr;
    range.dimension = d.ViewDimension;
    if (d.Format == DXGI_FORMAT_UNKNOWN && core->dimension != D3D11_RESOURCE_DIMENSION_BUFFER)
        d.Format = range.format;
    if (range.core->dimension != D3D11_RESOURCE_DIMENSION_BUFFER && formatInfo(range.format).depth)
        return refuse(call, "a depth format cannot be read by a shader");
    if (!view)
        return S_FALSE;
    *view = new ShaderResourceView(Kind::ShaderResourceView, state_, d, range);
    return S_OK;
}

HRESULT Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                       ID3D11RenderTargetView** view) {
    const CallInFlight inFlight(*this, "CreateRenderTargetView");
    static const char* call = "CreateRenderTargetView";
    if (view)
        *view = nullptr;
    ResourceCore* core = resourceOf(resource);
    if (!core)
        return refuse(call, "no resource");
    if (core->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D && core->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE3D)
        return refuse(call, "only 2D and 3D textures can be render targets");
    D3D11_RENDER_TARGET_VIEW_DESC d{};
    if (desc) {
        d = *desc;
    } else {
        d.Format = core->format;
        if (core->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
            d.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE3D;
            d.Texture3D = {0, 0, ~0u};
        } else if (core->arraySize > 1) {
            d.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
            d.Texture2DArray = {0, 0, core->arraySize};
        } else {
            d.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
            d.Texture2D = {0};
        }
    }
    ViewRange range;
    HRESULT hr;
    if (viewResourceDimension(d.ViewDimension) != core->dimension)
        return refuse(call, "view dimension " + std::to_string(d.ViewDimension) + " does not fit " +
                                core->child().describe());
    if (d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE3D)
        hr = viewRange(call, resource, D3D11_BIND_RENDER_TARGET, d.Format, d.Texture3D.MipSlice, 1,
                       d.Texture3D.FirstWSlice, d.Texture3D.WSize, range);
    else if (d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D)
        hr = viewRange(call, resource, D3D11_BIND_RENDER_TARGET, d.Format, d.Texture2D.MipSlice, 1, 0, 1, range);
    else if (d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DARRAY)
        hr = viewRange(call, resource, D3D11_BIND_RENDER_TARGET, d.Format, d.Texture2DArray.MipSlice, 1,
                       d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize, range);
    else
        return refuse(call, "view dimension does not fit a 2D texture");
    if (FAILED(hr))
        return hr;
    if (formatInfo(range.format).depth)
        return refuse(call, "a depth format cannot be a render target");
    // A8_UNORM is stored in red; draws would store red where Direct3D stores alpha.
    if (range.format == DXGI_FORMAT_A8_UNORM)
        return refuse(call, "A8_UNORM cannot be a render target here; it can be read and copied");
    d.Format = range.format;
    range.dimension = d.ViewDimension;
    if (!view)
        return S_FALSE;
    *view = new RenderTargetView(Kind::RenderTargetView, state_, d, range);
    return S_OK;
}

HRESULT Device::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                       ID3D11DepthStencilView** view) {
    const CallInFlight inFlight(*this, "CreateDepthStencilView");
    static const char* call = "CreateDepthStencilView";
    if (view)
        *view = nullptr;
    ResourceCore* core = resourceOf(resource);
    if (!core)
        return refuse(call, "no resource");
    if (core->dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return refuse(call, "only 2D textures can be depth stencils");
    D3D11_DEPTH_STENCIL_VIEW_DESC d{};
    if (desc) {
        d = *desc;
    } else {
        d.Format = core->format;
        if (core->arraySize > 1) {
            d.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
            d.Texture2DArray = {0, 0, core->arraySize};
        } else {
            d.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
            d.Texture2D = {0};
        }
    }
    if (d.Flags & ~(D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL))
        return refuse(call, "unknown flags");
    ViewRange range;
    HRESULT hr;
    if (d.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE2D)
        hr = viewRange(call, resource, D3D11_BIND_DEPTH_STENCIL, d.Format, d.Texture2D.MipSlice, 1, 0, 1, range);
    else if (d.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE2DARRAY)
        hr = viewRange(call, resource, D3D11_BIND_DEPTH_STENCIL, d.Format, d.Texture2DArray.MipSlice, 1,
                       d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize, range);
    else
        return refuse(call, "view dimension does not fit a 2D texture");
    if (FAILED(hr))
        return hr;
    if (!formatInfo(range.format).depth)
        return refuse(call, "format " + std::to_string(range.format) + " is not a depth format");
    d.Format = range.format;
    range.dimension = d.ViewDimension;
    if (!view)
        return S_FALSE;
    *view = new DepthStencilView(Kind::DepthStencilView, state_, d, range);
    return S_OK;
}

HRESULT Device::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                          ID3D11UnorderedAccessView** view) {
    const CallInFlight inFlight(*this, "CreateUnorderedAccessView");
    static const char* call = "CreateUnorderedAccessView";
    if (view)
        *view = nullptr;
    ResourceCore* core = resourceOf(resource);
    if (!core)
        return refuse(call, "no resource");
    D3D11_UNORDERED_ACCESS_VIEW_DESC d{};
    ViewRange range;
    HRESULT hr;
    if (core->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        if (!desc) {
            if (!(core->miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED))
                return refuse(call, "a buffer view needs a description");
            d.Format = DXGI_FORMAT_UNKNOWN;
            d.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
            d.Buffer = {0, core->width / core->structureStride, 0};
        } else {
            d = *desc;
        }
        if (d.ViewDimension != D3D11_UAV_DIMENSION_BUFFER)
            return refuse(call, "view dimension does not fit a buffer");
        const bool raw = d.Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW;
        if (raw && (d.Format != DXGI_FORMAT_R32_TYPELESS || !(core->miscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS)))
            return refuse(call, "a raw view needs R32_TYPELESS and a buffer that allows raw views");
        const UINT stride = raw ? 4 : core->structureStride ? core->structureStride : formatInfo(d.Format).bytes;
        if (stride == 0 || d.Buffer.NumElements == 0 ||
            (uint64_t(d.Buffer.FirstElement) + d.Buffer.NumElements) * stride > core->width)
            return refuse(call, "element range outside the buffer");
        hr = viewRange(call, resource, D3D11_BIND_UNORDERED_ACCESS, DXGI_FORMAT_UNKNOWN, 0, 1, 0, 1, range);
    } else {
        if (!desc) {
            d.Format = core->format;
            const bool array = core->arraySize > 1;
            switch (core->dimension) {
            case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
                d.ViewDimension = array ? D3D11_UAV_DIMENSION_TEXTURE1DARRAY : D3D11_UAV_DIMENSION_TEXTURE1D;
                d.Texture1DArray = {0, 0, core->arraySize};
                break;
            case D3D11_RESOURCE_DIMENSION_TEXTURE3D:
                d.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
                d.Texture3D = {0, 0, ~0u};
                break;
            default:
                d.ViewDimension = array ? D3D11_UAV_DIMENSION_TEXTURE2DARRAY : D3D11_UAV_DIMENSION_TEXTURE2D;
                d.Texture2DArray = {0, 0, core->arraySize};
                break;
            }
        } else {
            d = *desc;
        }
        if (viewResourceDimension(d.ViewDimension) != core->dimension)
            return refuse(call, "view dimension " + std::to_string(d.ViewDimension) + " does not fit " +
                                    core->child().describe());
        const UINT bind = D3D11_BIND_UNORDERED_ACCESS;
        switch (d.ViewDimension) {
        case D3D11_UAV_DIMENSION_TEXTURE1D:
            hr = viewRange(call, resource, bind, d.Format, d.Texture1D.MipSlice, 1, 0, 1, range);
            break;
        case D3D11_UAV_DIMENSION_TEXTURE1DARRAY:
            hr = viewRange(call, resource, bind, d.Format, d.Texture1DArray.MipSlice, 1,
                           d.Texture1DArray.FirstArraySlice, d.Texture1DArray.ArraySize, range);
            break;
        case D3D11_UAV_DIMENSION_TEXTURE2D:
            hr = viewRange(call, resource, bind, d.Format, d.Texture2D.MipSlice, 1, 0, 1, range);
            break;
        case D3D11_UAV_DIMENSION_TEXTURE2DARRAY:
            hr = viewRange(call, resource, bind, d.Format, d.Texture2DArray.MipSlice, 1,
                           d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize, range);
            break;
        case D3D11_UAV_DIMENSION_TEXTURE3D:
            hr = viewRange(call, resource, bind, d.Format, d.Texture3D.MipSlice, 1, d.Texture3D.FirstWSlice,
                           d.Texture3D.WSize, range);
            break;
        default:
            return refuse(call, "view dimension does not fit a texture");
        }
        if (SUCCEEDED(hr))
            d.Format = range.format;
        // Image stores into A8_UNORM's red storage would not land where Direct3D's do.
        if (SUCCEEDED(hr) && range.format == DXGI_FORMAT_A8_UNORM)
            return refuse(call, "A8_UNORM cannot be an unordered-access view here; it can be read and copied");
    }
    if (FAILED(hr))
        return hr;
    range.dimension = d.ViewDimension;
    if (!view)
        return S_FALSE;
    *view = new UnorderedAccessView(Kind::UnorderedAccessView, state_, d, range);
    return S_OK;
}

void Device::attachGlQuery(Query& query) {
    query.glShared = gl_->shared();
    switch (query.desc_.Query) {
    case D3D11_QUERY_OCCLUSION:
        query.glQuery = std::make_unique<gl::GlQuery>(gl_->shared(), gl::GlQuery::Kind::Occlusion);
        break;
    case D3D11_QUERY_OCCLUSION_PREDICATE:
        query.glQuery = std::make_unique<gl::GlQuery>(gl_->shared(), gl::GlQuery::Kind::Predicate);
        break;
    case D3D11_QUERY_TIMESTAMP:
        query.glQuery = std::make_unique<gl::GlQuery>(gl_->shared(), gl::GlQuery::Kind::Timestamp);
        break;
    default:
        break;
    }
}

HRESULT Device::CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) {
    const CallInFlight inFlight(*this, "CreatePredicate");
    if (predicate)
        *predicate = nullptr;
    if (!desc || desc->Query != D3D11_QUERY_OCCLUSION_PREDICATE)
        return refuse("CreatePredicate", "the description is not an occlusion predicate");
    if (!predicate)
        return S_FALSE;
    auto* made = new Query(state_, *desc);
    attachGlQuery(*made);
    *predicate = made;
    return S_OK;
}

HRESULT Device::CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT dataSize) {
    if (feature != D3D11_FEATURE_THREADING)
        return refuse("CheckFeatureSupport", "feature " + std::to_string(feature) + " is not answered");
    if (!data || dataSize != sizeof(D3D11_FEATURE_DATA_THREADING))
        return refuse("CheckFeatureSupport", "data size " + std::to_string(dataSize));
    const D3D11_FEATURE_DATA_THREADING threading{TRUE, FALSE};
    std::memcpy(data, &threading, sizeof threading);
    return S_OK;
}

HRESULT Device::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) {
    const CallInFlight inFlight(*this, "CreateQuery");
    if (query)
        *query = nullptr;
    if (!desc)
        return refuse("CreateQuery", "no description");
    if (desc->Query > D3D11_QUERY_OCCLUSION_PREDICATE)
        return refuse("CreateQuery", "unsupported query type " + std::to_string(desc->Query));
    if (desc->MiscFlags != 0)
        return refuse("CreateQuery", "unsupported flags");
    if (!query)
        return S_FALSE;
    auto* made = new Query(state_, *desc);
    attachGlQuery(*made);
    *query = made;
    return S_OK;
}

void Device::GetImmediateContext(ID3D11DeviceContext** context) {
    if (!context)
        return;
    context_->AddRef();
    *context = context_;
}

HRESULT Device::GetParent(REFIID riid, void** parent) {
    if (!parent)
        return E_POINTER;
    return adapter_->QueryInterface(riid, parent);
}

HRESULT Device::GetAdapter(IDXGIAdapter** adapter) {
    if (!adapter)
        return E_POINTER;
    adapter_->AddRef();
    *adapter = adapter_;
    return S_OK;
}

} // namespace plat::gfx

using namespace plat::gfx;

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext) {
    if (device)
        *device = nullptr;
    if (immediateContext)
        *immediateContext = nullptr;
    int64_t code;
    if (plat::base::takeFault("D3D11CreateDevice", code))
        return static_cast<HRESULT>(code);
    if (sdkVersion != D3D11_SDK_VERSION)
        return E_INVALIDARG;
    if (adapter ? driverType != D3D_DRIVER_TYPE_UNKNOWN : driverType == D3D_DRIVER_TYPE_UNKNOWN)
        return E_INVALIDARG;
    if (adapter && !dynamic_cast<Adapter*>(adapter))
        return E_INVALIDARG;
    if (featureLevels && numFeatureLevels == 0)
        return E_INVALIDARG;
    if (featureLevels &&
        std::find(featureLevels, featureLevels + numFeatureLevels, D3D_FEATURE_LEVEL_11_0) ==
            featureLevels + numFeatureLevels)
        return DXGI_ERROR_UNSUPPORTED;
    if (featureLevel)
        *featureLevel = D3D_FEATURE_LEVEL_11_0;
    if (!device && !immediateContext)
        return S_FALSE;
    IDXGIAdapter* chosen = adapter;
    if (chosen) {
        chosen->AddRef();
    } else {
        IDXGIFactory* factory = nullptr;
        HRESULT hr = CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr))
            return hr;
        hr = factory->EnumAdapters(0, &chosen);
        factory->Release();
        if (FAILED(hr))
            return hr;
    }
    std::string why;
    std::unique_ptr<gl::GlDevice> gl = gl::GlDevice::create(&why);
    if (!gl) {
        chosen->Release();
        journalError("D3D11CreateDevice: no OpenGL 4.5 core context (" + why + ")");
        return DXGI_ERROR_UNSUPPORTED;
    }
    auto* made = new Device(chosen, flags, std::move(gl));
    chosen->Release();
    if (immediateContext)
        made->GetImmediateContext(immediateContext);
    if (device)
        *device = made;
    else
        made->Release();
    return S_OK;
}

namespace plat::testing::gfx {

size_t pendingRealisations(ID3D11Device* device) {
    auto* ours = dynamic_cast<plat::gfx::Device*>(device);
    return ours ? ours->gl().pending() : 0;
}

bool drawsIntoWindows(ID3D11Device* device) {
    auto* ours = dynamic_cast<plat::gfx::Device*>(device);
    return ours && ours->gl().drawsIntoWindows();
}

} // namespace plat::testing::gfx
