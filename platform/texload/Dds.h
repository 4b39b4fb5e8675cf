// The DDS parser shared by the texture loader and the image information.
#pragma once

#include "plat/d3d11.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::tex {

struct DdsSubresource {
    const uint8_t* data = nullptr;
    UINT rowPitch = 0;   // bytes per row of pixels, or of 4x4 blocks
    UINT slicePitch = 0; // bytes per depth slice
};

struct DdsImage {
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT arraySize = 1; // slices, 6 per cube
    UINT mipLevels = 1;
    bool cube = false;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    // One per subresource, mip-major within each slice, pointing into the file's bytes.
    std::vector<DdsSubresource> subresources;
};

// True when the bytes start with the DDS magic.
bool isDds(const uint8_t* bytes, size_t size);

// S_OK with the layout; E_FAIL for a bad magic or header, an unsupported pixel format, or
// pixel data shorter than the header promises. *image is only written on success.
HRESULT parseDds(const uint8_t* bytes, size_t size, DdsImage* image);

} // namespace plat::tex
