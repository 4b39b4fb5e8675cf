// 3D textures and their creation checks: one subresource per mip holding every depth slice.
#include "gfx/Objects.h"

#include "gfx/gl/GlDevice.h"

#include "gfx/CreateChecks.h"

#include <algorithm>

namespace plat::gfx {

Texture3D::Texture3D(std::shared_ptr<DeviceState> state, const D3D11_TEXTURE3D_DESC& desc)
    : Child<ID3D11Texture3D>(Kind::Texture3D, std::move(state)), desc_(desc) {
    dimension = D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    usage = desc.Usage;
    bindFlags = desc.BindFlags;
    cpuAccess = desc.CPUAccessFlags;
    miscFlags = desc.MiscFlags;
    format = desc.Format;
    width = desc.Width;
    height = desc.Height;
    depth = desc.Depth;
    mipLevels = desc.MipLevels;
    layOutTexture();
}

HRESULT Texture3D::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11Resource ||
        riid == IID_ID3D11Texture3D)
        return answer(static_cast<ID3D11Texture3D*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

void Texture3D::GetType(D3D11_RESOURCE_DIMENSION* type) {
    if (type)
        *type = D3D11_RESOURCE_DIMENSION_TEXTURE3D;
}

void Texture3D::GetDesc(D3D11_TEXTURE3D_DESC* desc) {
    if (desc)
        *desc = desc_;
}

HRESULT Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture3D** texture) {
    const CallInFlight inFlight(*this, "CreateTexture3D");
    static const char* call = "CreateTexture3D";
    if (texture)
        *texture = nullptr;
    if (!desc)
        return refuse(call, "no description");
    D3D11_TEXTURE3D_DESC d = *desc;
    const FormatInfo info = formatInfo(d.Format);
    if (!info.bytes)
        return refuse(call, "unknown or unsupported format " + std::to_string(d.Format));
    const UINT limit = D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION;
    if (d.Width == 0 || d.Height == 0 || d.Depth == 0 || d.Width > limit || d.Height > limit || d.Depth > limit)
        return refuse(call, "size " + std::to_string(d.Width) + "x" + std::to_string(d.Height) + "x" +
                                std::to_string(d.Depth) + " out of range");
    const UINT fullChain = fullMipCount(d.Width, d.Height, d.Depth);
    if (d.MipLevels == 0)
        d.MipLevels = fullChain;
    if (d.MipLevels > fullChain)
        return refuse(call, "too many mip levels");
    if (info.block == 4 && (d.Width % 4 != 0 || d.Height % 4 != 0))
        return refuse(call, "block-compressed size must be a multiple of 4");
    if (info.depth)
        return refuse(call, "a 3D texture cannot have a depth format");
    if (d.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE)
        return refuse(call, "a 3D texture cannot be a cube");
    const UINT knownBinds = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS;
    std::string problem = usageProblem(d.Usage, d.BindFlags, d.CPUAccessFlags, initialData != nullptr);
    if (problem.empty())
        problem = textureBindProblem(d.Format, d.BindFlags, knownBinds, d.MiscFlags);
    if (!problem.empty())
        return refuse(call, problem);
    if (d.Usage == D3D11_USAGE_DYNAMIC && d.MipLevels != 1)
        return refuse(call, "a DYNAMIC texture has one mip level");
    if (initialData) {
        for (UINT mip = 0; mip < d.MipLevels; ++mip) {
            const UINT w = std::max(1u, d.Width >> mip), h = std::max(1u, d.Height >> mip);
            const UINT depth = std::max(1u, d.Depth >> mip);
            const UINT rowBytes = (w + info.block - 1) / info.block * info.bytes;
            const UINT rows = (h + info.block - 1) / info.block;
            const D3D11_SUBRESOURCE_DATA& data = initialData[mip];
            const std::string which = "initial data of subresource " + std::to_string(mip);
            if (!data.pSysMem)
                return refuse(call, which + " missing");
            if (rows > 1 && data.SysMemPitch < rowBytes)
                return refuse(call, which + ": row pitch too small");
            if (depth > 1 && uint64_t(data.SysMemSlicePitch) < uint64_t(data.SysMemPitch) * (rows - 1) + rowBytes)
                return refuse(call, which + ": slice pitch too small");
        }
    }
    if (!texture)
        return S_FALSE;
    auto* made = new Texture3D(state_, d);
    if (initialData)
        for (size_t index = 0; index < made->subs.size(); ++index)
            copyInitialData(made->subs[index], initialData[index]);
    made->gl = gl_->attach(*made);
    *texture = made;
    return S_OK;
}

} // namespace plat::gfx
