// A render device over a probe context for each test (the real context behind it, or
// none), with helpers that make registered states, shaders, textures and read pixels
// back. Every context call the device makes must hold the device's use lock once.
#pragma once

#include "RenderTestSupport.h"
#include "tests/engine/render/DeviceProbeContext.h"

#include <engine/render/RenderDevice.h>
#include <engine/scene/Camera.h>
#include <engine/scene/RenderQueue.h>
#include <engine/scene/TriMesh.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace devicetest {

// A vertex shader that places its vertex at the copy's place (instanced draws).
inline const char* const placedVs = R"(
struct In { float3 pos : POSITION; float4 place : TEXCOORD1; };
float4 main(In i) : SV_Position { return float4(i.pos + i.place.xyz, 1); })";

// The IEEE half of a float that a half represents exactly (the tests use multiples of 1/4).
inline uint16_t toHalf(float value) {
    if (value == 0.0f)
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = (bits >> 13) & 0x3FFu;
    return static_cast<uint16_t>(sign | (uint32_t(exponent) << 10) | mantissa);
}

class DeviceTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        plat::testing::gfx::clearJournal();
        makeDevice(true);
    }

    void TearDown() override {
        dropDevice();
        RenderTest::TearDown();
    }

    // Destroys the device and checks its probe's record.
    void dropDevice() {
        rd.reset();
        if (probe) {
            EXPECT_TRUE(probe->unlockedCalls.empty()) << probe->unlockedCalls.front();
            probe->Release();
            probe = nullptr;
        }
    }

    // A device named "probe" over a probe context; executing sends every call on to the
    // real immediate context. The device is initialised and the call list emptied.
    void makeDevice(bool executing) {
        probe = new deviceprobe::ProbeContext(executing ? graphics().immediateContext : nullptr);
        probe->AddRef(); // the device takes over the first reference
        rd = boost::make_shared<QNL::RenderDevice>(probe, "probe");
        QNL::RenderDevice* device = rd.get();
        probe->lockDepth = [device] { return device->lockCount(); };
        rd->init();
        probe->calls.clear();
    }

    QNL::RefPtr<QNL::RasterState> rasterState(D3D11_CULL_MODE cull) {
        D3D11_RASTERIZER_DESC desc{};
        desc.FillMode = D3D11_FILL_SOLID;
        desc.CullMode = cull;
        desc.DepthClipEnable = TRUE;
        return graphics().CreateRasterState(desc);
    }

    QNL::RefPtr<QNL::BlendState> blendState() {
        D3D11_BLEND_DESC desc{};
        desc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        desc.RenderTarget[0].SrcBlend = desc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
        desc.RenderTarget[0].DestBlend = desc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
        desc.RenderTarget[0].BlendOp = desc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
        return graphics().CreateBlendState(desc);
    }

    QNL::RefPtr<QNL::DepthStencilState> depthState() {
        D3D11_DEPTH_STENCIL_DESC desc{};
        desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
        for (D3D11_DEPTH_STENCILOP_DESC* face : {&desc.FrontFace, &desc.BackFace}) {
            face->StencilFailOp = face->StencilDepthFailOp = face->StencilPassOp = D3D11_STENCIL_OP_KEEP;
            face->StencilFunc = D3D11_COMPARISON_ALWAYS;
        }
        return graphics().CreateDepthStencilState(desc);
    }

    // A 2D texture of width x height RGBA8 texels with the bind flags (and its views).
    QNL::RefPtr<QNL::Texture> texture(UINT width, UINT height, UINT bindFlags, const uint32_t* texels = nullptr,
                                      DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM) {
        D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, format, {1, 0}, D3D11_USAGE_DEFAULT, bindFlags, 0, 0};
        D3D11_SUBRESOURCE_DATA data{texels, width * 4, 0};
        return graphics().CreateTexture(desc, texels ? &data : nullptr);
    }

    // Subresource 0 of a 2D RGBA8 (or R32) texture as tight rows, through a staging copy.
    std::vector<uint32_t> readBack(const QNL::RefPtr<QNL::Texture>& source) {
        D3D11_TEXTURE2D_DESC desc{};
        source->getDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(graphics().getD3DDevice()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        ID3D11DeviceContext* context = graphics().immediateContext;
        context->CopyResource(staging, source->getResource());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        desc.Width * 4);
        context->Unmap(staging, 0);
        staging->Release();
        return pixels;
    }

    deviceprobe::ProbeContext* probe = nullptr;
    boost::shared_ptr<QNL::RenderDevice> rd;
};

} // namespace devicetest
