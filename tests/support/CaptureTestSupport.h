// Reading back what the render device drew: the presented frames that BRK_D3D_CAPTURE
// writes as PNG files, and float16 texels of one subresource.
#pragma once

#include "tests/support/CapturedFrames.h"

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <plat/texload.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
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
// a failure, when the file is missing, unreadable or of another size.
inline std::vector<uint32_t> readCapture(QNL::RenderDevice&, const std::string& folder, int index, UINT width,
                                         UINT height) {
    testsupport::CapturedFrame frame = testsupport::readCapturedFrame(folder, index);
    if (frame.pixels.empty() || frame.width != static_cast<int>(width) || frame.height != static_cast<int>(height)) {
        ADD_FAILURE() << "no capture " << index << " of " << width << "x" << height << " in " << folder;
        return {};
    }
    return std::move(frame.pixels);
}

} // namespace capturetest
