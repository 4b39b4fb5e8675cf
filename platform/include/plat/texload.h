// Texture loaders from memory: DDS files through our own parser, and PNG, JPEG, BMP and
// TGA decoded to RGBA8.
//
// Both make an IMMUTABLE texture bound as a shader resource, with one initial-data record per
// subresource, through the device's Create calls; the device's creation checks apply (sizes
// beyond 16384, more than 2048 slices: E_INVALIDARG). A malformed, truncated or unsupported
// file gives E_FAIL. `view` may be null; on failure both outputs are null.
//
// DDS: DXT1, DXT3, DXT5, ATI1/BC4U, ATI2/BC5U, the A8R8G8B8, X8R8G8B8 and A8B8G8R8 masks,
// and DX10 headers with a format the device knows; mip chains, arrays, cube maps, 1D
// textures and volumes (a 3D texture, one record per mip level).
// Images: 4 channels of 8 bits, R8G8B8A8_UNORM, one mip level.
#pragma once

#include "plat/d3d11.h"

#include <cstddef>
#include <cstdint>

namespace DirectX {

// maxsize is accepted and ignored (the device's limits apply).
HRESULT CreateDDSTextureFromMemory(ID3D11Device* device, const uint8_t* ddsData, size_t ddsDataSize,
                                   ID3D11Resource** texture, ID3D11ShaderResourceView** view,
                                   size_t maxsize = 0);

HRESULT CreateWICTextureFromMemory(ID3D11Device* device, const uint8_t* wicData, size_t wicDataSize,
                                   ID3D11Resource** texture, ID3D11ShaderResourceView** view,
                                   size_t maxsize = 0);

} // namespace DirectX
