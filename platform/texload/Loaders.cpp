#include "plat/texload.h"

#include "texload/Dds.h"
#include "texload/ImageDecode.h"
#include "texload/ImageHeader.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace plat::tex {

namespace {

HRESULT createTexture(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data,
                      ID3D11Resource** made) {
    ID3D11Texture2D* texture = nullptr;
    const HRESULT hr = device->CreateTexture2D(&desc, data, &texture);
    *made = texture;
    return hr;
}

HRESULT createTexture(ID3D11Device* device, const D3D11_TEXTURE1D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data,
                      ID3D11Resource** made) {
    ID3D11Texture1D* texture = nullptr;
    const HRESULT hr = device->CreateTexture1D(&desc, data, &texture);
    *made = texture;
    return hr;
}

HRESULT createTexture(ID3D11Device* device, const D3D11_TEXTURE3D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data,
                      ID3D11Resource** made) {
    ID3D11Texture3D* texture = nullptr;
    const HRESULT hr = device->CreateTexture3D(&desc, data, &texture);
    *made = texture;
    return hr;
}

// The texture and, when asked for, its view; on any failure both outputs stay null.
template <class Desc>
HRESULT makeTexture(ID3D11Device* device, const Desc& desc, const D3D11_SUBRESOURCE_DATA* data,
                    ID3D11Resource** texture, ID3D11ShaderResourceView** view) {
    ID3D11Resource* made = nullptr;
    HRESULT hr = createTexture(device, desc, data, &made);
    if (FAILED(hr))
        return hr;
    if (view) {
        hr = device->CreateShaderResourceView(made, nullptr, view);
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
    }
    if (texture)
        *texture = made;
    else
        made->Release();
    return S_OK;
}

D3D11_TEXTURE2D_DESC immutableDesc(UINT width, UINT height, UINT mips, UINT slices, DXGI_FORMAT format) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = mips;
    desc.ArraySize = slices;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_IMMUTABLE;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    return desc;
}

bool startLoad(ID3D11Device* device, const uint8_t* data, size_t size, ID3D11Resource** texture,
               ID3D11ShaderResourceView** view) {
    if (texture)
        *texture = nullptr;
    if (view)
        *view = nullptr;
    return device && data && size && (texture || view);
}

} // namespace

} // namespace plat::tex

namespace DirectX {

HRESULT CreateDDSTextureFromMemory(ID3D11Device* device, const uint8_t* ddsData, size_t ddsDataSize,
                                   ID3D11Resource** texture, ID3D11ShaderResourceView** view, size_t) {
    using namespace plat::tex;
    if (!startLoad(device, ddsData, ddsDataSize, texture, view))
        return E_INVALIDARG;
    DdsImage image;
    HRESULT hr = parseDds(ddsData, ddsDataSize, &image);
    if (FAILED(hr))
        return hr;
    std::vector<D3D11_SUBRESOURCE_DATA> records;
    records.reserve(image.subresources.size());
    for (const DdsSubresource& s : image.subresources)
        records.push_back({s.data, s.rowPitch, s.slicePitch});
    if (image.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        D3D11_TEXTURE3D_DESC desc{};
        desc.Width = image.width;
        desc.Height = image.height;
        desc.Depth = image.depth;
        desc.MipLevels = image.mipLevels;
        desc.Format = image.format;
        desc.Usage = D3D11_USAGE_IMMUTABLE;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        return makeTexture(device, desc, records.data(), texture, view);
    }
    if (image.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D) {
        D3D11_TEXTURE1D_DESC desc{};
        desc.Width = image.width;
        desc.MipLevels = image.mipLevels;
        desc.ArraySize = image.arraySize;
        desc.Format = image.format;
        desc.Usage = D3D11_USAGE_IMMUTABLE;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        return makeTexture(device, desc, records.data(), texture, view);
    }
    if (image.dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return E_FAIL;
    D3D11_TEXTURE2D_DESC desc =
        immutableDesc(image.width, image.height, image.mipLevels, image.arraySize, image.format);
    if (image.cube)
        desc.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
    return makeTexture(device, desc, records.data(), texture, view);
}

HRESULT CreateWICTextureFromMemory(ID3D11Device* device, const uint8_t* wicData, size_t wicDataSize,
                                   ID3D11Resource** texture, ID3D11ShaderResourceView** view, size_t) {
    using namespace plat::tex;
    if (!startLoad(device, wicData, wicDataSize, texture, view))
        return E_INVALIDARG;
    if (wicDataSize > size_t(INT_MAX))
        return E_FAIL;
    // PNG, JPEG and BMP only, their size read from the header before anything is decoded.
    ImageHeader header;
    if (!readImageHeader(wicData, wicDataSize, &header))
        return E_FAIL;
    // The device's checks see the size before anything is decoded, so a huge header costs nothing.
    const uint8_t probe = 0;
    const D3D11_SUBRESOURCE_DATA probeRecord{&probe, header.width * 4, 0};
    const D3D11_TEXTURE2D_DESC probeDesc =
        immutableDesc(header.width, header.height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
    HRESULT hr = device->CreateTexture2D(&probeDesc, &probeRecord, nullptr);
    if (FAILED(hr))
        return hr;
    if (uint64_t(header.width) * header.height > maxImagePixels)
        return E_FAIL;
    std::vector<uint8_t> pixels;
    if (!decodeImage(wicData, wicDataSize, header, pixels))
        return E_FAIL;
    const D3D11_SUBRESOURCE_DATA record{pixels.data(), header.width * 4, header.width * 4 * header.height};
    return makeTexture(device, probeDesc, &record, texture, view);
}

} // namespace DirectX
