// Reading back a few texels of a render target without copying the whole target: the box
// alone goes into a staging texture of its own size, which is then mapped.
#pragma once

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace rendertest {

// The texels of a box of subresource 0 of a 2D texture, as rows of texelBytes-sized texels
// without padding. Empty, with a failure, when the box is empty or runs past the texture.
// Not for depth-stencil textures: the device copies those only whole.
inline std::vector<uint8_t> readTexelBox(QNL::RenderDevice& device, ID3D11Resource* resource, UINT left, UINT top,
                                         UINT width, UINT height, UINT texelBytes) {
    D3D11_TEXTURE2D_DESC description{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&description);
    if (width == 0 || height == 0 || left >= description.Width || top >= description.Height ||
        width > description.Width - left || height > description.Height - top) {
        ADD_FAILURE() << "box " << left << "," << top << " " << width << "x" << height << " outside a texture of "
                      << description.Width << "x" << description.Height;
        return {};
    }
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    EXPECT_EQ(QNL::Graphics::getInstance()->getD3DDevice()->CreateTexture2D(&description, nullptr, &staging), S_OK);
    std::vector<uint8_t> bytes;
    if (!staging)
        return bytes;
    QNL::ResourceLock lock(&device);
    ID3D11DeviceContext* context = device.getContext();
    const D3D11_BOX box{left, top, 0, left + width, top + height, 1};
    context->CopySubresourceRegion(staging, 0, 0, 0, 0, resource, 0, &box);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    if (mapped.pData) {
        const size_t row = size_t(width) * texelBytes;
        bytes.resize(row * height);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(&bytes[y * row], static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch, row);
        context->Unmap(staging, 0);
    }
    staging->Release();
    return bytes;
}

} // namespace rendertest
