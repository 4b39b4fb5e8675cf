// 1D textures and their creation checks.
#include "gfx/Objects.h"

#include "gfx/gl/GlDevice.h"

#include "gfx/CreateChecks.h"


namespace plat::gfx {

Texture1D::Texture1D(std::shared_ptr<DeviceState> state, const D3D11_TEXTURE1D_DESC& desc)
    : Child<ID3D11Texture1D>(Kind::Texture1D, std::move(state)), desc_(desc) {
    dimension = D3D11_RESOURCE_DIMENSION_TEXTURE1D;
    usage = desc.Usage;
    bindFlags = desc.BindFlags;
    cpuAccess = desc.CPUAccessFlags;
    miscFlags = desc.MiscFlags;
    format = desc.Format;
    width = desc.Width;
    mipLevels = desc.MipLevels;
    arraySize = desc.ArraySize;
    layOutTexture();
}

HRESULT Texture1D::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11Resource ||
        riid == IID_ID3D11Texture1D)
        return answer(static_cast<ID3D11Texture1D*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

void Texture1D::GetType(D3D11_RESOURCE_DIMENSION* type) {
    if (type)
        *type = D3D11_RESOURCE_DIMENSION_TEXTURE1D;
}

void Texture1D::GetDesc(D3D11_TEXTURE1D_DESC* desc) {
    if (desc)
        *desc = desc_;
}

HRESULT Device::CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture1D** texture) {
    const CallInFlight inFlight(*this, "CreateTexture1D");
    static const char* call = "CreateTexture1D";
    if (texture)
        *texture = nullptr;
    if (!desc)
        return refuse(call, "no description");
    D3D11_TEXTURE1D_DESC d = *desc;
    const FormatInfo info = formatInfo(d.Format);
    if (!info.bytes)
        return refuse(call, "unknown or unsupported format " + std::to_string(d.Format));
    if (info.block != 1)
        return refuse(call, "block-compressed formats need 2D textures");
    if (d.Width == 0 || d.Width > D3D11_REQ_TEXTURE1D_U_DIMENSION)
        return refuse(call, "width " + std::to_string(d.Width) + " out of range");
    if (d.ArraySize == 0 || d.ArraySize > D3D11_REQ_TEXTURE1D_ARRAY_AXIS_DIMENSION)
        return refuse(call, "ArraySize out of range");
    const UINT fullChain = fullMipCount(d.Width, 1);
    if (d.MipLevels == 0)
        d.MipLevels = fullChain;
    if (d.MipLevels > fullChain)
        return refuse(call, "too many mip levels");
    if (d.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE)
        return refuse(call, "a 1D texture cannot be a cube");
    const UINT knownBinds = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                            D3D11_BIND_UNORDERED_ACCESS;
    std::string problem = usageProblem(d.Usage, d.BindFlags, d.CPUAccessFlags, initialData != nullptr);
    if (problem.empty())
        problem = textureBindProblem(d.Format, d.BindFlags, knownBinds, d.MiscFlags);
    if (!problem.empty())
        return refuse(call, problem);
    if (d.Usage == D3D11_USAGE_DYNAMIC && (d.MipLevels != 1 || d.ArraySize != 1))
        return refuse(call, "a DYNAMIC texture has one mip level and one slice");
    if (initialData)
        for (UINT index = 0; index < d.MipLevels * d.ArraySize; ++index)
            if (!initialData[index].pSysMem)
                return refuse(call, "initial data of subresource " + std::to_string(index) + " missing");
    if (!texture)
        return S_FALSE;
    auto* made = new Texture1D(state_, d);
    if (initialData)
        for (size_t index = 0; index < made->subs.size(); ++index)
            copyInitialData(made->subs[index], initialData[index]);
    made->gl = gl_->attach(*made);
    *texture = made;
    return S_OK;
}

} // namespace plat::gfx
