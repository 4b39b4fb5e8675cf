#include "plat/d3dx.h"

#include "texload/Dds.h"
#include "texload/ImageHeader.h"

#include <cstring>

namespace {

HRESULT imageInfo(const void* srcData, size_t size, D3DX11_IMAGE_INFO* out) {
    const auto* bytes = static_cast<const uint8_t*>(srcData);
    if (!bytes || size == 0 || !out)
        return E_FAIL;
    D3DX11_IMAGE_INFO info{};
    if (plat::tex::isDds(bytes, size)) {
        plat::tex::DdsImage image;
        if (FAILED(plat::tex::parseDds(bytes, size, &image)))
            return E_FAIL;
        info.Width = image.width;
        info.Height = image.height;
        info.Depth = image.depth;
        info.ArraySize = image.arraySize;
        info.MipLevels = image.mipLevels;
        info.MiscFlags = image.cube ? UINT(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u;
        info.Format = image.format;
        info.ResourceDimension = image.dimension;
        info.ImageFileFormat = D3DX11_IFF_DDS;
    } else {
        plat::tex::ImageHeader header;
        if (!plat::tex::readImageHeader(bytes, size, &header))
            return E_FAIL;
        info.Width = header.width;
        info.Height = header.height;
        info.Depth = 1;
        info.ArraySize = 1;
        info.MipLevels = 1;
        info.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        info.ResourceDimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
        info.ImageFileFormat = header.kind == plat::tex::ImageKind::Png    ? D3DX11_IFF_PNG
                               : header.kind == plat::tex::ImageKind::Jpeg ? D3DX11_IFF_JPG
                                                                           : D3DX11_IFF_BMP;
    }
    *out = info;
    return S_OK;
}

} // namespace

HRESULT D3DX11GetImageInfoFromMemory(const void* srcData, size_t srcDataSize, ID3DX11ThreadPump*,
                                     D3DX11_IMAGE_INFO* info, HRESULT* result) {
    const HRESULT hr = imageInfo(srcData, srcDataSize, info);
    if (result)
        *result = hr;
    return hr;
}
