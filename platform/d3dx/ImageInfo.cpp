#include "plat/d3dx.h"

#include "texload/Dds.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

namespace {

// The image kind by its signature. TGA has none: what is left goes to stb_image's TGA
// check, after the other kinds stb_image also reads are turned away.
bool imageKind(const uint8_t* p, size_t size, D3DX11_IMAGE_FILE_FORMAT* kind) {
    auto starts = [&](const char* sig, size_t n) { return size >= n && std::memcmp(p, sig, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        *kind = D3DX11_IFF_PNG;
    else if (starts("\xFF\xD8\xFF", 3))
        *kind = D3DX11_IFF_JPG;
    else if (starts("BM", 2))
        *kind = D3DX11_IFF_BMP;
    else if (starts("GIF8", 4) || starts("8BPS", 4) || starts("#?", 2) || starts("\x53\x80\xF6\x34", 4) ||
             starts("P5", 2) || starts("P6", 2))
        return false;
    else
        *kind = D3DX11_IFF_TGA;
    return true;
}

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
        if (size > size_t(INT_MAX))
            return E_FAIL;
        D3DX11_IMAGE_FILE_FORMAT kind;
        if (!imageKind(bytes, size, &kind))
            return E_FAIL;
        int width = 0, height = 0, channels = 0;
        if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) || width <= 0 ||
            height <= 0)
            return E_FAIL;
        info.Width = static_cast<UINT>(width);
        info.Height = static_cast<UINT>(height);
        info.Depth = 1;
        info.ArraySize = 1;
        info.MipLevels = 1;
        info.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        info.ResourceDimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
        info.ImageFileFormat = kind;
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
