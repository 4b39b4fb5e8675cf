// Reading back what the render device drew: the presented frames that BRK_D3D_CAPTURE
// writes as PNG files, and float16 texels of one subresource.
#pragma once

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <plat/texload.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace capturetest {

// Copies a texture's subresource into a staging copy and hands the mapped rows to read.
template <class Read>
void readSubresource(QNL::RenderDevice& device, ID3D11Resource* resource, UINT subresource, UINT width,
                     UINT height, DXGI_FORMAT format, Read&& read) {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = format;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_STAGING;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        QNL::Graphics::getInstance()->getD3DDevice()->CreateTexture2D(&description, nullptr, &staging)));
    QNL::ResourceLock lock(&device);
    ID3D11DeviceContext* context = device.getContext();
    context->CopySubresourceRegion(staging, 0, 0, 0, 0, resource, subresource, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_TRUE(SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)));
    if (mapped.pData)
        read(static_cast<const uint8_t*>(mapped.pData), mapped.RowPitch);
    context->Unmap(staging, 0);
    staging->Release();
}

inline float halfToFloat(uint16_t half) {
    const int exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
    const float value =
        exponent == 0 ? std::ldexp(float(mantissa), -24) : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) ? -value : value;
}

// The RGBA float16 texel (x, y) of a subresource of a float16 RGBA texture.
inline D3DXVECTOR4 texelOf(QNL::RenderDevice& device, ID3D11Resource* resource, UINT subresource, UINT size,
                           UINT x, UINT y) {
    D3DXVECTOR4 texel(0, 0, 0, 0);
    readSubresource(
        device, resource, subresource, size, size, DXGI_FORMAT_R16G16B16A16_FLOAT,
        [&](const uint8_t* rows, UINT pitch) {
            const uint16_t* t = reinterpret_cast<const uint16_t*>(rows + size_t(y) * pitch) + x * 4;
            texel = D3DXVECTOR4(halfToFloat(t[0]), halfToFloat(t[1]), halfToFloat(t[2]), halfToFloat(t[3]));
        });
    return texel;
}

// The RGBA words (red lowest) of captured frame index in folder, width x height; empty, with
// a failure, when the file is missing or unreadable.
inline std::vector<uint32_t> readCapture(QNL::RenderDevice& device, const std::string& folder, int index,
                                         UINT width, UINT height) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%05d.png", index);
    std::ifstream file(folder + name, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> pixels;
    ID3D11Resource* texture = nullptr;
    if (png.empty() || FAILED(DirectX::CreateWICTextureFromMemory(
                           QNL::Graphics::getInstance()->getD3DDevice(),
                           reinterpret_cast<const uint8_t*>(png.data()), png.size(), &texture, nullptr))) {
        ADD_FAILURE() << "no capture " << folder << name;
        return pixels;
    }
    pixels.assign(size_t(width) * height, 0);
    readSubresource(
        device, texture, 0, width, height, DXGI_FORMAT_R8G8B8A8_UNORM, [&](const uint8_t* rows, UINT pitch) {
            for (UINT row = 0; row < height; ++row)
                std::memcpy(&pixels[size_t(row) * width], rows + size_t(row) * pitch, size_t(width) * 4);
        });
    texture->Release();
    return pixels;
}

} // namespace capturetest
