// Graphics: textures made from descriptions, render targets and shader-resource views.
#include "engine/render/Graphics.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/render/FormatInfo.h"
#include "engine/render/LogHRESULT.h"

#include <sstream>

namespace QNL {

namespace {

// Unordered access needs a typeless resource for these; their views keep the format.
bool needsTypelessForUnorderedAccess(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
           format == DXGI_FORMAT_R8G8B8A8_UINT ||
           format == DXGI_FORMAT_R8G8B8A8_SNORM || format == DXGI_FORMAT_R8G8B8A8_SINT;
}

std::wstring renderTargetName(uint32_t width, uint32_t height, DXGI_FORMAT format) {
    std::wostringstream name;
    name << L"Render target " << width << L"x" << height << L" format:";
    for (const char c : getFormatName(format))
        name << static_cast<wchar_t>(c);
    return name.str();
}

} // namespace

RefPtr<Texture> Graphics::CreateTexture(D3D11_TEXTURE2D_DESC description, const D3D11_SUBRESOURCE_DATA* initialData) {
    RefPtr<Texture> result;
    guardedStep(QNL_HERE, [&] {
        const uint32_t viewFormat = description.Format;
        if ((description.BindFlags & D3D11_BIND_UNORDERED_ACCESS) && needsTypelessForUnorderedAccess(description.Format))
            description.Format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
        ID3D11Texture2D* texture = nullptr;
        const HRESULT created =
            d3dDevice ? d3dDevice->CreateTexture2D(&description, initialData, &texture) : E_POINTER;
        if (FAILED(created) || !texture) {
            QLOG(2) << "CreateTexture(2D, " << description.Width << "x" << description.Height
                    << " mips: " << description.MipLevels << ", fmt:" << getFormatName(description.Format)
                    << ") FAILED!";
            logHRESULT(QNL_SOURCE_FILE, __LINE__, created);
            return;
        }
        result = textures.add(new Texture(texture, viewFormat));
    });
    return result;
}

RefPtr<Texture> Graphics::CreateTextureSlice(const RefPtr<Texture>& array, uint32_t slice) {
    RefPtr<Texture> result;
    if (!array || !array->getResource() || array->getDimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return result;
    D3D11_TEXTURE2D_DESC description{};
    array->getDesc(&description);
    if (slice >= description.ArraySize)
        return result;
    ID3D11Resource* resource = array->getResource();
    resource->AddRef();
    RefPtr<Texture> texture = textures.add(new Texture(resource, array->getViewFormat(), slice));
    const bool depth = description.BindFlags & D3D11_BIND_DEPTH_STENCIL;
    const bool shader = description.BindFlags & D3D11_BIND_SHADER_RESOURCE;
    if ((depth && !texture->getDepthStencilView()) || (shader && !texture->getShaderView())) {
        QLOG(2) << "CreateTextureSlice(" << slice << ") FAILED!";
        return result;
    }
    return texture;
}

RefPtr<Texture> Graphics::CreateTexture(D3D11_TEXTURE3D_DESC description) {
    RefPtr<Texture> result;
    guardedStep(QNL_HERE, [&] {
        ID3D11Texture3D* texture = nullptr;
        const HRESULT created = d3dDevice ? d3dDevice->CreateTexture3D(&description, nullptr, &texture) : E_POINTER;
        if (FAILED(created) || !texture) {
            QLOG(2) << "CreateTexture(3D) failed errorCode=" << created;
            logHRESULT(QNL_SOURCE_FILE, __LINE__, created);
            return;
        }
        result = textures.add(new Texture(texture, 0));
    });
    return result;
}

RefPtr<Texture> Graphics::CreateRenderTarget(uint32_t width, uint32_t height, DXGI_FORMAT format) {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = format;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS;
    description.CPUAccessFlags = 0;
    description.MiscFlags = 0;
    ID3D11Texture2D* texture = nullptr;
    const HRESULT created = d3dDevice ? d3dDevice->CreateTexture2D(&description, nullptr, &texture) : E_POINTER;
    if (FAILED(created) || !texture) {
        QLOG(2) << "CreateRenderTarget [" << width << "x" << height << " format:" << getFormatName(format)
                << "] failed!";
        logHRESULT(QNL_SOURCE_FILE, __LINE__, created);
        return {};
    }
    D3D11_TEXTURE2D_DESC made{};
    texture->GetDesc(&made);
    D3D11_RENDER_TARGET_VIEW_DESC checkDescription{};
    checkDescription.Format = made.Format;
    checkDescription.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    checkDescription.Texture2D.MipSlice = 0;
    ID3D11RenderTargetView* check = nullptr;
    if (FAILED(d3dDevice->CreateRenderTargetView(texture, &checkDescription, &check)) || !check) {
        QLOG(2) << "CreateRenderTarget [" << width << "x" << height << " format:" << getFormatName(format)
                << "] CreateRenderTargetView failed!";
        texture->Release();
        return {};
    }
    check->Release();
    RefPtr<Texture> target = textures.add(new Texture(texture, 0));
    target->setName(renderTargetName(width, height, format));
    return target;
}

ID3D11ShaderResourceView* Graphics::CreateShaderView(ID3D11Resource* resource, uint32_t requested) {
    if (!resource) {
        QLOG_STOP << "NULL resource. CreateShaderView FAAILED!";
    }
    ID3D11ShaderResourceView* view = nullptr;
    if (!d3dDevice)
        return view;
    guardedStep(QNL_HERE, "Graphics::CreateShaderView", [&] {
        D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        resource->GetType(&dimension);
        D3D11_SHADER_RESOURCE_VIEW_DESC vd{};
        switch (dimension) {
        case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
            guardedStep(QNL_HERE, "Graphics::CreateShaderView(D3D11_RESOURCE_DIMENSION_TEXTURE1D)", [&] {
                D3D11_TEXTURE1D_DESC desc{};
                static_cast<ID3D11Texture1D*>(resource)->GetDesc(&desc);
                const uint32_t format = (requested == 0 || requested == DXGI_FORMAT_R32_TYPELESS)
                                            ? (desc.Format == DXGI_FORMAT_R32_TYPELESS ? DXGI_FORMAT_R32_FLOAT
                                                                                        : uint32_t(desc.Format))
                                            : requested;
                vd.Format = static_cast<DXGI_FORMAT>(format);
                vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1D;
                vd.Texture1D.MostDetailedMip = 0;
                vd.Texture1D.MipLevels = desc.MipLevels;
                const HRESULT created = d3dDevice->CreateShaderResourceView(resource, &vd, &view);
                if (FAILED(created)) {
                    view = nullptr;
                    QLOG(2) << "RD CreateShaderView for 1D texture [" << static_cast<void*>(resource)
                            << "] FAILED! (fmt=" << getFormatName(vd.Format) << " code=" << created << ")";
                }
            });
            break;
        case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
            guardedStep(QNL_HERE, "Graphics::CreateShaderView(D3D11_RESOURCE_DIMENSION_TEXTURE2D)", [&] {
                D3D11_TEXTURE2D_DESC desc{};
                static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
                vd.Format = static_cast<DXGI_FORMAT>(typelessToView(requested == 0 ? uint32_t(desc.Format) : requested));
                if (desc.ArraySize == 1) {
                    vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
                    vd.Texture2D.MostDetailedMip = 0;
                    vd.Texture2D.MipLevels = desc.MipLevels;
                } else if (desc.ArraySize == 6 && (desc.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE)) {
                    // A plain array of six slices (six terrain layers) has no cube view: the
                    // device refuses one for a texture not made as a cube.
                    vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
                    vd.TextureCube.MostDetailedMip = 0;
                    vd.TextureCube.MipLevels = desc.MipLevels;
                } else {
                    vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
                    vd.Texture2DArray.MostDetailedMip = 0;
                    vd.Texture2DArray.MipLevels = desc.MipLevels;
                    vd.Texture2DArray.FirstArraySlice = 0;
                    vd.Texture2DArray.ArraySize = desc.ArraySize;
                }
                const HRESULT created = d3dDevice->CreateShaderResourceView(resource, &vd, &view);
                if (FAILED(created)) {
                    view = nullptr;
                    QLOG(2) << "RD CreateShaderView for 2D texture [" << static_cast<void*>(resource)
                            << "] FAILED! (fmt:" << getFormatName(requested) << ", vd.Format:" << getFormatName(vd.Format)
                            << ", code:" << created << ")";
                    logHRESULT(QNL_SOURCE_FILE, __LINE__, created);
                }
            });
            break;
        case D3D11_RESOURCE_DIMENSION_TEXTURE3D:
            guardedStep(QNL_HERE, "Graphics::CreateShaderView(D3D11_RESOURCE_DIMENSION_TEXTURE3D)", [&] {
                D3D11_TEXTURE3D_DESC desc{};
                static_cast<ID3D11Texture3D*>(resource)->GetDesc(&desc);
                vd.Format = desc.Format;
                vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
                vd.Texture3D.MostDetailedMip = 0;
                vd.Texture3D.MipLevels = desc.MipLevels;
                const HRESULT created = d3dDevice->CreateShaderResourceView(resource, &vd, &view);
                if (FAILED(created)) {
                    view = nullptr;
                    QLOG(2) << "RD CreateShaderView for 3D texture [" << static_cast<void*>(resource)
                            << "] FAILED! (fmt:" << getFormatName(vd.Format) << " code:" << created << ")";
                }
            });
            break;
        default:
            break;
        }
    });
    return view;
}

} // namespace QNL
