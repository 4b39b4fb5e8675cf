// Draws and dispatches of the OpenGL back end through the Direct3D calls the game uses:
// an HLSL triangle with a vertex buffer, input layout, constant buffer and sampled texture
// compared pixel by pixel; a compute shader's UAV against a CPU reference; the busy
// read-back after a dispatch; instanced draws; UpdateSubresource data read by a draw; alpha
// textures and the stencil of depth textures read by shaders; targets a pixel shader writes no
// output to keep their texels.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/CompileHlsl.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using DrawRef = testsupport::ComRef<T>;

const char* const kTriangleVs = R"(
cbuffer Placement : register(b0) { float4 transform; };
struct In { float2 pos : POSITION; float2 uv : TEXCOORD0; };
struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
Out main(In i) {
    Out o;
    o.pos = float4(i.pos * transform.xy + transform.zw, 0.5, 1.0);
    o.uv = i.uv;
    return o;
})";

const char* const kTrianglePs = R"(
cbuffer Tint : register(b1) { float4 tint; };
Texture2D quadrants : register(t2);
SamplerState nearest : register(s1);
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    return quadrants.Sample(nearest, uv) * tint;
})";

const char* const kPatternCs = R"(
cbuffer Params : register(b0) { uint4 params; };
RWTexture2D<uint> result : register(u0);
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    result[id.xy] = id.x * 1000u + id.y * 7u + params.x;
})";

class GfxGlDraw : public testsupport::GfxDeviceFixture {
protected:
    void TearDown() override {
        GfxDeviceFixture::TearDown();
        EXPECT_TRUE(tg::journal().empty()) << tg::journal().front();
    }

    void texture(DrawRef<ID3D11Texture2D>& made, UINT w, UINT h, DXGI_FORMAT format, UINT bind,
                 const void* data = nullptr, UINT pitch = 0, D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0) {
        D3D11_TEXTURE2D_DESC desc{w, h, 1, 1, format, {1, 0}, usage, bind, cpu, 0};
        D3D11_SUBRESOURCE_DATA init{data, pitch, 0};
        EXPECT_EQ(device->CreateTexture2D(&desc, data ? &init : nullptr, made.out()), S_OK);
    }
    // A 64x64 RGBA8 render target cleared to `colour`, bound with a viewport over all of it.
    void bindTarget(DrawRef<ID3D11Texture2D>& target, DrawRef<ID3D11RenderTargetView>& targetView,
                    const float colour[4]) {
        texture(target, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
        context->ClearRenderTargetView(targetView, colour);
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, 64, 64, 0, 1};
        context->RSSetViewports(1, &viewport);
    }
    // An 8x8 float RGBA render target and its view, for shaders that write what they load.
    void floatTarget(DrawRef<ID3D11Texture2D>& target, DrawRef<ID3D11RenderTargetView>& targetView) {
        texture(target, 8, 8, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_RENDER_TARGET);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
    }
    // Makes the shaders of both sources and binds a 64x64 RGBA8 target cleared to black.
    void onBlack(const char* vsSource, const char* psSource, DrawRef<ID3D11VertexShader>& vertexShader,
                 DrawRef<ID3D11PixelShader>& pixelShader, DrawRef<ID3D11Texture2D>& target,
                 DrawRef<ID3D11RenderTargetView>& targetView) {
        ASSERT_NO_FATAL_FAILURE(shaders(vsSource, psSource, vertexShader, pixelShader));
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, black));
    }
    // The shaders of both sources over a 64x64 RGBA8 target cleared to black and a depth buffer
    // cleared to 1, bound with a depth test of less that writes depth.
    struct DepthTestedCover {
        DrawRef<ID3D11VertexShader> vertexShader;
        DrawRef<ID3D11PixelShader> pixelShader;
        DrawRef<ID3D11Texture2D> target, depth;
        DrawRef<ID3D11RenderTargetView> targetView;
        DrawRef<ID3D11DepthStencilView> depthView;
        DrawRef<ID3D11DepthStencilState> depthState;
    };
    void depthTested(const char* vsSource, const char* psSource, DepthTestedCover& made) {
        ASSERT_NO_FATAL_FAILURE(
            onBlack(vsSource, psSource, made.vertexShader, made.pixelShader, made.target, made.targetView));
        DrawRef<ID3D11DepthStencilView>& depthView = made.depthView;
        texture(made.depth, 64, 64, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
        ASSERT_EQ(device->CreateDepthStencilView(made.depth, nullptr, depthView.out()), S_OK);
        context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
        ID3D11RenderTargetView* targets[] = {made.targetView};
        context->OMSetRenderTargets(1, targets, depthView);
        D3D11_DEPTH_STENCIL_DESC depthDesc{};
        depthDesc.DepthEnable = TRUE;
        depthDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        depthDesc.DepthFunc = D3D11_COMPARISON_LESS;
        depthDesc.FrontFace = depthDesc.BackFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                                    D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
        ASSERT_EQ(device->CreateDepthStencilState(&depthDesc, made.depthState.out()), S_OK);
        context->OMSetDepthStencilState(made.depthState, 0);
    }
    // A solid, uncut raster state that clips depth, with the scissor test on or off.
    void solidRaster(DrawRef<ID3D11RasterizerState>& made, BOOL scissor) {
        D3D11_RASTERIZER_DESC desc{};
        desc.FillMode = D3D11_FILL_SOLID;
        desc.CullMode = D3D11_CULL_NONE;
        desc.DepthClipEnable = TRUE;
        desc.ScissorEnable = scissor;
        ASSERT_EQ(device->CreateRasterizerState(&desc, made.out()), S_OK);
    }
    // Draws to come cover the target within a one-pixel scissor, writing `value` (the cover
    // shaders' constant) through the given raster state.
    void scissoredCover(ID3D11RasterizerState* raster, ID3D11VertexShader* vertexShader,
                        ID3D11PixelShader* pixelShader, DrawRef<ID3D11Buffer>& constants, float value) {
        const D3D11_RECT scissor{0, 0, 1, 1};
        context->RSSetState(raster);
        context->RSSetScissorRects(1, &scissor);
        context->IASetInputLayout(nullptr);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        const float cover[8] = {1, 1, 1, 1, value, 0, 0, 0};
        buffer(constants, 32, D3D11_BIND_CONSTANT_BUFFER, cover);
        ID3D11Buffer* cbs[] = {constants};
        context->VSSetConstantBuffers(0, 1, cbs);
        context->PSSetConstantBuffers(0, 1, cbs);
    }
    // Compiles both sources and makes their shaders; *vsBytes receives the vertex bytecode.
    void shaders(const char* vsSource, const char* psSource, DrawRef<ID3D11VertexShader>& vertexShader,
                 DrawRef<ID3D11PixelShader>& pixelShader, std::vector<uint8_t>* vsBytes = nullptr) {
        const std::vector<uint8_t> vs = testsupport::compileHlsl(vsSource, "vs_5_0");
        const std::vector<uint8_t> ps = testsupport::compileHlsl(psSource, "ps_5_0");
        ASSERT_FALSE(vs.empty() || ps.empty());
        ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.out()), S_OK);
        if (vsBytes)
            *vsBytes = vs;
    }
    void buffer(DrawRef<ID3D11Buffer>& made, UINT bytes, UINT bind, const void* data,
                D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0) {
        D3D11_BUFFER_DESC desc{bytes, usage, bind, cpu, 0, 0};
        D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        EXPECT_EQ(device->CreateBuffer(&desc, data ? &init : nullptr, made.out()), S_OK);
    }
    // The texture's subresource 0 as tight rows, through a staging copy.
    template <class T>
    std::vector<T> readBack(ID3D11Texture2D* source) {
        D3D11_TEXTURE2D_DESC desc;
        source->GetDesc(&desc);
        DrawRef<ID3D11Texture2D> staging;
    texture(staging, desc.Width, desc.Height, desc.Format, 0, nullptr, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        context->CopyResource(staging, source);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<T> out(size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(out.data() + size_t(y) * desc.Width, static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch,
                        desc.Width * sizeof(T));
        context->Unmap(staging, 0);
        return out;
    }
    // Pixels of a 64x64 RGBA8 image that differ from expected(x, y); the first five are reported.
    template <class Expected> static size_t wrongPixels(const std::vector<uint32_t>& pixels, Expected expected) {
        size_t wrong = 0;
        for (UINT y = 0; y < 64; ++y)
            for (UINT x = 0; x < 64; ++x) {
                const uint32_t want = expected(x, y);
                if (pixels[y * 64 + x] != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixels[y * 64 + x]
                                  << " expected " << want;
            }
        return wrong;
    }

};

uint32_t drawTestRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

} // namespace

TEST_F(GfxGlDraw, TexturedTriangleMatchesTheExpectedImageExactly) {
    std::vector<uint8_t> vs;
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kTriangleVs, kTrianglePs, vertexShader, pixelShader, &vs));
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    DrawRef<ID3D11InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(elements, 2, vs.data(), vs.size(), layout.out()), S_OK);

    // Pixel coordinates; the hypotenuse passes no pixel centre, so no fill-rule tie decides.
    const float edge = 60.25f;
    const float vertices[] = {0, 0, 0, 0, edge, 0, edge / 64, 0, 0, edge, 0, edge / 64};
    DrawRef<ID3D11Buffer> vertexBuffer;
    buffer(vertexBuffer, sizeof vertices, D3D11_BIND_VERTEX_BUFFER, vertices);
    const float placement[4] = {1.0f / 32, -1.0f / 32, -1.0f, 1.0f};
    DrawRef<ID3D11Buffer> placementBuffer;
    buffer(placementBuffer, 16, D3D11_BIND_CONSTANT_BUFFER, placement);
    const float tint[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    DrawRef<ID3D11Buffer> tintBuffer;
    buffer(tintBuffer, 16, D3D11_BIND_CONSTANT_BUFFER, tint);
    const uint32_t texels[4] = {drawTestRgba(200, 10, 20, 255), drawTestRgba(30, 40, 250, 255),
                                drawTestRgba(60, 70, 80, 128), drawTestRgba(255, 255, 0, 255)};
    DrawRef<ID3D11Texture2D> quadrants;
    texture(quadrants, 2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, texels, 8);
    DrawRef<ID3D11ShaderResourceView> quadrantView;
    ASSERT_EQ(device->CreateShaderResourceView(quadrants, nullptr, quadrantView.out()), S_OK);
    D3D11_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    samplerDesc.MaxLOD = 1000.0f;
    DrawRef<ID3D11SamplerState> sampler;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, sampler.out()), S_OK);
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, clear));
    context->IASetInputLayout(layout);
    ID3D11Buffer* vbs[] = {vertexBuffer};
    const UINT strides[] = {16}, offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vbs, strides, offsets);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    ID3D11Buffer* vsCbs[] = {placementBuffer};
    context->VSSetConstantBuffers(0, 1, vsCbs);
    ID3D11Buffer* psCbs[] = {tintBuffer};
    context->PSSetConstantBuffers(1, 1, psCbs);
    ID3D11ShaderResourceView* srvs[] = {quadrantView};
    context->PSSetShaderResources(2, 1, srvs);
    ID3D11SamplerState* samplers[] = {sampler};
    context->PSSetSamplers(1, 1, samplers);
    context->Draw(3, 0);

    const std::vector<uint32_t> pixels = readBack<uint32_t>(target);
    size_t wrong = 0;
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x) {
            uint32_t expected = drawTestRgba(0, 0, 0, 255);
            if (x + y <= 59) {
                const uint32_t texel = texels[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
                expected = texel & 0xFFFF00FFu; // the tint drops green
            }
            if (pixels[size_t(y) * 64 + x] != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixels[size_t(y) * 64 + x]
                              << " expected " << expected;
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(GfxGlDraw, ComputeShaderWritesItsPatternAndTheCopyIsBusyUntilDone) {
    const std::vector<uint8_t> cs = testsupport::compileHlsl(kPatternCs, "cs_5_0");
    ASSERT_FALSE(cs.empty());
    DrawRef<ID3D11ComputeShader> shader;
    ASSERT_EQ(device->CreateComputeShader(cs.data(), cs.size(), nullptr, shader.out()), S_OK);
    DrawRef<ID3D11Texture2D> result;
    texture(result, 64, 64, DXGI_FORMAT_R32_UINT, D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE);
    DrawRef<ID3D11UnorderedAccessView> view;
    ASSERT_EQ(device->CreateUnorderedAccessView(result, nullptr, view.out()), S_OK);
    const uint32_t params[4] = {123456, 0, 0, 0};
    DrawRef<ID3D11Buffer> paramBuffer;
    buffer(paramBuffer, 16, D3D11_BIND_CONSTANT_BUFFER, params);
    context->CSSetShader(shader, nullptr, 0);
    ID3D11Buffer* cbs[] = {paramBuffer};
    context->CSSetConstantBuffers(0, 1, cbs);
    ID3D11UnorderedAccessView* uavs[] = {view};
    context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
    context->Dispatch(8, 8, 1);

    // The dispatch's output is busy until the latency has passed: a staging copy of it
    // cannot be mapped without waiting.
    DrawRef<ID3D11Texture2D> staging;
    texture(staging, 64, 64, DXGI_FORMAT_R32_UINT, 0, nullptr, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    context->CopyResource(staging, result);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped),
              DXGI_ERROR_WAS_STILL_DRAWING);
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    size_t wrong = 0;
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x) {
            uint32_t value;
            std::memcpy(&value, static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch + x * 4, 4);
            wrong += value != x * 1000u + y * 7u + 123456u;
        }
    context->Unmap(staging, 0);
    EXPECT_EQ(wrong, 0u);
}

namespace {

const char* const kFullScreenVs = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 p = float2((id << 1) & 2, id & 2);
    return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
})";

const char* const kLoadPs = R"(
Texture2D<float4> source : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target {
    return source.Load(int3(int2(pos.xy), 0));
})";

float drawTestHalf(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float magnitude = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                          : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

// What a shader reads from texel (x, y) of an 8x8 image of `format` held in `bytes`.
std::array<float, 4> drawTestDecode(DXGI_FORMAT format, const std::vector<uint8_t>& bytes, UINT x, UINT y) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM: {
        const uint8_t* p = &bytes[(y * 8 + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    case DXGI_FORMAT_B8G8R8A8_UNORM: {
        const uint8_t* p = &bytes[(y * 8 + x) * 4];
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    }
    case DXGI_FORMAT_A8_UNORM: return {0.0f, 0.0f, 0.0f, bytes[y * 8 + x] / 255.0f};
    case DXGI_FORMAT_R16_FLOAT: {
        uint16_t h;
        std::memcpy(&h, &bytes[(y * 8 + x) * 2], 2);
        return {drawTestHalf(h), 0.0f, 0.0f, 1.0f};
    }
    case DXGI_FORMAT_R32G32_FLOAT: {
        float v[2];
        std::memcpy(v, &bytes[(y * 8 + x) * 8], 8);
        return {v[0], v[1], 0.0f, 1.0f};
    }
    case DXGI_FORMAT_BC1_UNORM: {
        // Blocks of two 565 end points (the first greater) and 2-bit indices 0 or 1 only.
        const uint8_t* block = &bytes[((y / 4) * 2 + x / 4) * 8];
        uint16_t ends[2];
        std::memcpy(ends, block, 4);
        const uint32_t index = (block[4 + y % 4] >> (2 * (x % 4))) & 3;
        const uint16_t c = ends[index];
        return {((c >> 11) & 31) / 31.0f, ((c >> 5) & 63) / 63.0f, (c & 31) / 31.0f, 1.0f};
    }
    default:
        return {};
    }
}

struct DrawReadCase {
    DXGI_FORMAT format;
    UINT rowBytes; // of the 8x8 image (rows of blocks for BC1)
    UINT rows;
    float tolerance;
};

// Source bytes that decode to finite values in each format.
std::vector<uint8_t> drawTestSource(const DrawReadCase& c, unsigned seed) {
    std::vector<uint8_t> bytes(size_t(c.rowBytes) * c.rows);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 29 + seed * 7);
    if (c.format == DXGI_FORMAT_R16_FLOAT)
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] &= 0xBB; // exponent below 31
    if (c.format == DXGI_FORMAT_R32G32_FLOAT)
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const float v = float(i / 4 + seed) * 0.375f - 5.0f;
            std::memcpy(&bytes[i], &v, 4);
        }
    if (c.format == DXGI_FORMAT_BC1_UNORM)
        for (size_t b = 0; b < bytes.size(); b += 8) {
            const uint16_t ends[2] = {static_cast<uint16_t>(0x8000 | (b * 977 + seed)),
                                      static_cast<uint16_t>((b * 131 + seed) & 0x7FFF)};
            std::memcpy(&bytes[b], ends, 4);
            for (int r = 0; r < 4; ++r)
                bytes[b + 4 + r] &= 0x55; // indices 0 and 1
        }
    return bytes;
}

} // namespace

TEST_F(GfxGlDraw, DrawsReadWhatUpdateSubresourceWroteInEveryFormat) {
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kLoadPs, vertexShader, pixelShader));
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    ASSERT_NO_FATAL_FAILURE(floatTarget(target, targetView));

    const DrawReadCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 32, 8, 1e-6f}, {DXGI_FORMAT_B8G8R8A8_UNORM, 32, 8, 1e-6f},
        {DXGI_FORMAT_R16_FLOAT, 16, 8, 0.0f},       {DXGI_FORMAT_R32G32_FLOAT, 64, 8, 0.0f},
        {DXGI_FORMAT_BC1_UNORM, 16, 2, 1.0f / 255}, {DXGI_FORMAT_A8_UNORM, 8, 8, 1e-6f},
    };
    for (const DrawReadCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        DrawRef<ID3D11Texture2D> source;
        texture(source, 8, 8, c.format, D3D11_BIND_SHADER_RESOURCE);
        DrawRef<ID3D11ShaderResourceView> sourceView;
        ASSERT_EQ(device->CreateShaderResourceView(source, nullptr, sourceView.out()), S_OK);
        std::vector<uint8_t> bytes = drawTestSource(c, 1);
        context->UpdateSubresource(source, 0, nullptr, bytes.data(), c.rowBytes, 0);

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (round == 1) {
                // A box update after the GPU has the texture: the next draw sees both parts.
                const std::vector<uint8_t> box = drawTestSource(c, 9);
                const bool blocks = c.format == DXGI_FORMAT_BC1_UNORM;
                const D3D11_BOX where{4, 0, 0, 8, 4, 1};
                const UINT boxRow = c.rowBytes / 2, boxRows = blocks ? 1 : 4;
                context->UpdateSubresource(source, 0, &where, box.data(), boxRow, 0);
                for (UINT r = 0; r < boxRows; ++r)
                    std::memcpy(&bytes[r * c.rowBytes + boxRow], &box[r * boxRow], boxRow);
            }
            ID3D11RenderTargetView* targets[] = {targetView};
            context->OMSetRenderTargets(1, targets, nullptr);
            const D3D11_VIEWPORT viewport{0, 0, 8, 8, 0, 1};
            context->RSSetViewports(1, &viewport);
            context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            context->VSSetShader(vertexShader, nullptr, 0);
            context->PSSetShader(pixelShader, nullptr, 0);
            ID3D11ShaderResourceView* views[] = {sourceView};
            context->PSSetShaderResources(0, 1, views);
            context->Draw(3, 0);
            context->OMSetRenderTargets(0, nullptr, nullptr);

            const std::vector<std::array<float, 4>> pixels = readBack<std::array<float, 4>>(target);
            for (UINT y = 0; y < 8; ++y)
                for (UINT x = 0; x < 8; ++x) {
                    const std::array<float, 4> expected = drawTestDecode(c.format, bytes, x, y);
                    for (int k = 0; k < 4; ++k)
                        ASSERT_NEAR(pixels[y * 8 + x][k], expected[k], c.tolerance) << x << "," << y << " channel " << k;
                }
            // The CPU copy of the source still holds exactly what was written.
            DrawRef<ID3D11Texture2D> staging;
            texture(staging, 8, 8, c.format, 0, nullptr, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
            context->CopyResource(staging, source);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
            for (UINT r = 0; r < c.rows; ++r)
                ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(mapped.pData) + r * mapped.RowPitch, &bytes[r * c.rowBytes],
                                      c.rowBytes),
                          0)
                    << "row " << r;
            context->Unmap(staging, 0);
        }
    }
}

namespace {

const char* const kLoadArrayPs = R"(
cbuffer Pick : register(b0) { int4 pick; };
Texture2DArray<float4> source : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target {
    return source.Load(int4(int2(pos.xy), pick.x, pick.y));
})";

// Blocks with exact decodes: colour end points red and blue (four colours when the first is
// greater, else three and transparent black), BC3 alpha end points 252 and 0 (eight values,
// multiples of 36) or 0 and 250 (six, multiples of 50, then 0 and 255). `seed` picks the mode
// and the indices; three-colour blocks never use index 2 (a half between 8-bit values).
std::vector<uint8_t> blockTestBlock(DXGI_FORMAT format, unsigned seed) {
    const bool bc3 = format == DXGI_FORMAT_BC3_UNORM;
    std::vector<uint8_t> block(bc3 ? 16 : 8);
    uint32_t bits = seed * 2654435761u + 12345u;
    const auto next = [&bits] { return bits = bits * 1103515245u + 12345u, bits >> 8; };
    uint8_t* colour = block.data();
    if (bc3) {
        block[0] = seed % 2 ? 252 : 0;
        block[1] = seed % 2 ? 0 : 250;
        uint64_t indices = 0;
        for (int i = 0; i < 16; ++i)
            indices |= uint64_t(next() & 7) << (3 * i);
        for (int i = 0; i < 6; ++i)
            block[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
        colour = block.data() + 8;
    }
    const bool four = bc3 || seed % 3 != 0;
    const uint16_t red = 0xF800, blue = 0x001F;
    const uint16_t ends[2] = {four ? red : blue, four ? blue : red};
    std::memcpy(colour, ends, 4);
    for (int row = 0; row < 4; ++row) {
        uint8_t indices = 0;
        for (int x = 0; x < 4; ++x) {
            uint32_t index = next() & 3;
            if (!four && index == 2)
                index = 3;
            indices = static_cast<uint8_t>(indices | index << (2 * x));
        }
        colour[4 + row] = indices;
    }
    return block;
}

// Texel (x, y) of a block made above, in 8-bit values; the decoder may round the values
// between end points either way (`slack` 1 there, 0 at end points and transparent black).
struct BlockTexel {
    std::array<float, 4> value;
    std::array<float, 4> slack;
};

BlockTexel blockTestTexel(DXGI_FORMAT format, const uint8_t* block, UINT x, UINT y) {
    const bool bc3 = format == DXGI_FORMAT_BC3_UNORM;
    const uint8_t* colour = bc3 ? block + 8 : block;
    uint16_t ends[2];
    std::memcpy(ends, colour, 4);
    const uint32_t index = (colour[4 + y] >> (2 * x)) & 3;
    BlockTexel texel{};
    if (ends[0] > ends[1]) {
        const float reds[4] = {255, 0, 170, 85};
        const float between = index >= 2 ? 1.0f : 0.0f;
        texel = {{reds[index], 0, 255 - reds[index], 255}, {between, 0, between, 0}};
    } else if (index == 3) {
        texel.value = {0, 0, 0, 0};
    } else {
        texel.value = {index == 1 ? 255.0f : 0.0f, 0, index == 1 ? 0.0f : 255.0f, 255};
    }
    if (bc3) {
        uint64_t indices = 0;
        for (int i = 0; i < 6; ++i)
            indices |= uint64_t(block[2 + i]) << (8 * i);
        const uint32_t a = (indices >> (3 * (y * 4 + x))) & 7;
        const float eight[8] = {252, 0, 216, 180, 144, 108, 72, 36};
        const float six[8] = {0, 250, 50, 100, 150, 200, 0, 255};
        const bool eightValues = block[0] > block[1];
        texel.value[3] = eightValues ? eight[a] : six[a];
        texel.slack[3] = a >= 2 && (eightValues || a <= 5) ? 1.0f : 0.0f;
    }
    return texel;
}

float blockTestLinear(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

struct BlockSampleCase {
    DXGI_FORMAT format, viewFormat;
    float tolerance; // of 8-bit values in float; sRGB ones: llvmpipe's curve is a close polynomial
};

} // namespace

TEST_F(GfxGlDraw, BlockCompressedArraysReadTheirDecodedTexelsInEveryMipLayerAndCopy) {
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kLoadArrayPs, vertexShader, pixelShader));
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    ASSERT_NO_FATAL_FAILURE(floatTarget(target, targetView));
    DrawRef<ID3D11Buffer> pick;
    buffer(pick, 16, D3D11_BIND_CONSTANT_BUFFER, nullptr, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);

    constexpr UINT size = 8, mips = 4, layers = 2;
    const BlockSampleCase cases[] = {
        {DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM, 1e-6f},
        {DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM, 1e-6f},
        {DXGI_FORMAT_BC1_TYPELESS, DXGI_FORMAT_BC1_UNORM_SRGB, 1e-3f},
        {DXGI_FORMAT_BC3_TYPELESS, DXGI_FORMAT_BC3_UNORM_SRGB, 1e-3f},
    };
    for (const BlockSampleCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " view " + std::to_string(c.viewFormat));
        const DXGI_FORMAT blocks = c.format == DXGI_FORMAT_BC1_TYPELESS ? DXGI_FORMAT_BC1_UNORM
                                   : c.format == DXGI_FORMAT_BC3_TYPELESS ? DXGI_FORMAT_BC3_UNORM
                                                                          : c.format;
        const bool srgb = c.viewFormat != blocks;
        // Subresource (layer, mip): its blocks, rows of blocks, each block different.
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<D3D11_SUBRESOURCE_DATA> data;
        for (UINT layer = 0; layer < layers; ++layer)
            for (UINT mip = 0; mip < mips; ++mip) {
                const UINT across = std::max(1u, (size >> mip) / 4);
                std::vector<uint8_t> level;
                for (UINT b = 0; b < across * across; ++b) {
                    const std::vector<uint8_t> block = blockTestBlock(blocks, layer * 100 + mip * 10 + b);
                    level.insert(level.end(), block.begin(), block.end());
                }
                bytes.push_back(level);
                data.push_back({bytes.back().data(), UINT(level.size() / across), 0});
            }
        const UINT blockBytes = blocks == DXGI_FORMAT_BC3_UNORM ? 16 : 8;
        D3D11_TEXTURE2D_DESC desc{size, size, mips, layers, c.format, {1, 0}, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_SHADER_RESOURCE, 0, 0};
        DrawRef<ID3D11Texture2D> source, copy;
        ASSERT_EQ(device->CreateTexture2D(&desc, data.data(), source.out()), S_OK);
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, copy.out()), S_OK);
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
        viewDesc.Format = c.viewFormat;
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
        viewDesc.Texture2DArray = {0, mips, 0, layers};
        DrawRef<ID3D11ShaderResourceView> sourceView, copyView;
        ASSERT_EQ(device->CreateShaderResourceView(source, &viewDesc, sourceView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(copy, &viewDesc, copyView.out()), S_OK);

        // Every texel of every mip and layer, as the blocks decode.
        const auto check = [&](ID3D11ShaderResourceView* view, const std::vector<std::vector<uint8_t>>& expected) {
            for (UINT layer = 0; layer < layers; ++layer)
                for (UINT mip = 0; mip < mips; ++mip) {
                    SCOPED_TRACE("layer " + std::to_string(layer) + " mip " + std::to_string(mip));
                    D3D11_MAPPED_SUBRESOURCE mapped{};
                    ASSERT_EQ(context->Map(pick, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
                    const int32_t where[4] = {int32_t(layer), int32_t(mip), 0, 0};
                    std::memcpy(mapped.pData, where, sizeof where);
                    context->Unmap(pick, 0);
                    ID3D11RenderTargetView* targets[] = {targetView};
                    context->OMSetRenderTargets(1, targets, nullptr);
                    const UINT side = std::max(1u, size >> mip);
                    const D3D11_VIEWPORT viewport{0, 0, float(side), float(side), 0, 1};
                    context->RSSetViewports(1, &viewport);
                    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                    context->VSSetShader(vertexShader, nullptr, 0);
                    context->PSSetShader(pixelShader, nullptr, 0);
                    ID3D11Buffer* buffers[] = {pick};
                    context->PSSetConstantBuffers(0, 1, buffers);
                    context->PSSetShaderResources(0, 1, &view);
                    context->Draw(3, 0);
                    context->OMSetRenderTargets(0, nullptr, nullptr);
                    const std::vector<std::array<float, 4>> pixels = readBack<std::array<float, 4>>(target);
                    const std::vector<uint8_t>& level = expected[layer * mips + mip];
                    const UINT across = std::max(1u, side / 4);
                    for (UINT y = 0; y < side; ++y)
                        for (UINT x = 0; x < side; ++x) {
                            const uint8_t* block = &level[((y / 4) * across + x / 4) * blockBytes];
                            const BlockTexel want = blockTestTexel(blocks, block, x % 4, y % 4);
                            for (int k = 0; k < 4; ++k) {
                                const auto read = [&](float value) {
                                    return srgb && k < 3 ? blockTestLinear(value / 255) : value / 255;
                                };
                                const float low = read(want.value[k] - want.slack[k]) - c.tolerance;
                                const float high = read(want.value[k] + want.slack[k]) + c.tolerance;
                                const float got = pixels[y * size + x][k];
                                ASSERT_TRUE(got >= low && got <= high)
                                    << got << " not in [" << low << ", " << high << "] at " << x << "," << y
                                    << " channel " << k;
                            }
                        }
                }
        };
        ASSERT_NO_FATAL_FAILURE(check(sourceView, bytes));
        // A whole copy, then the last block of layer 1's first mip over layer 0's second mip.
        context->CopyResource(copy, source);
        const D3D11_BOX box{4, 4, 0, 8, 8, 1};
        context->CopySubresourceRegion(copy, 1, 0, 0, 0, source, mips, &box);
        std::vector<std::vector<uint8_t>> copied = bytes;
        std::memcpy(copied[1].data(), bytes[mips].data() + 3 * blockBytes, blockBytes);
        ASSERT_NO_FATAL_FAILURE(check(copyView, copied));
    }
}

namespace {

const char* const kInstancedVs = R"(
struct In { float2 corner : POSITION; float2 offset : INSTANCEPOS; float4 colour : COLOR0; };
struct Out { float4 pos : SV_Position; float4 colour : COLOR0; };
Out main(In i) {
    Out o;
    float2 p = i.corner + i.offset;
    o.pos = float4(p.x / 32 - 1, 1 - p.y / 32, 0.5, 1);
    o.colour = i.colour;
    return o;
})";

const char* const kColourPs = R"(
float4 main(float4 pos : SV_Position, float4 colour : COLOR0) : SV_Target { return colour; })";

struct DrawInstance {
    float offset[2];
    uint32_t colour;
};

} // namespace

TEST_F(GfxGlDraw, IndexedInstancedDrawsHonourBaseVertexStartIndexAndStartInstance) {
    std::vector<uint8_t> vs;
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kInstancedVs, kColourPs, vertexShader, pixelShader, &vs));
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"INSTANCEPOS", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    };
    DrawRef<ID3D11InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(elements, 3, vs.data(), vs.size(), layout.out()), S_OK);
    // Two unused vertices before the quad, three unused indices before its six.
    const float corners[] = {99, 99, 99, 99, 0, 0, 8, 0, 0, 8, 8, 8};
    const uint16_t indices[] = {7, 7, 7, 0, 1, 2, 2, 1, 3};
    const DrawInstance instances[] = {{{0, 0}, drawTestRgba(255, 255, 255, 255)},
                                      {{4, 4}, drawTestRgba(255, 0, 0, 255)},
                                      {{40, 8}, drawTestRgba(0, 255, 0, 255)},
                                      {{16, 48}, drawTestRgba(0, 0, 255, 255)},
                                      {{52, 52}, drawTestRgba(10, 20, 30, 40)}};
    DrawRef<ID3D11Buffer> cornerBuffer, indexBuffer, instanceBuffer;
    buffer(cornerBuffer, sizeof corners, D3D11_BIND_VERTEX_BUFFER, corners);
    buffer(indexBuffer, sizeof indices, D3D11_BIND_INDEX_BUFFER, indices);
    buffer(instanceBuffer, sizeof instances, D3D11_BIND_VERTEX_BUFFER, instances);
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    const float clear[4] = {0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, clear));
    context->IASetInputLayout(layout);
    ID3D11Buffer* vbs[] = {cornerBuffer, instanceBuffer};
    const UINT strides[] = {8, sizeof(DrawInstance)}, offsets[] = {0, 0};
    context->IASetVertexBuffers(0, 2, vbs, strides, offsets);
    context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    context->DrawIndexedInstanced(6, 4, 3, 2, 1);

    EXPECT_EQ(wrongPixels(readBack<uint32_t>(target),
                          [&](UINT x, UINT y) {
                              uint32_t expected = 0;
                              for (int i = 1; i < 5; ++i) // later instances draw over earlier ones
                                  if (x >= instances[i].offset[0] && x < instances[i].offset[0] + 8 &&
                                      y >= instances[i].offset[1] && y < instances[i].offset[1] + 8)
                                      expected = instances[i].colour;
                              return expected;
                          }),
              0u);
}

// Vertex arrays are kept per layout and shader: one vertex shader drawn through two layouts
// in turn, and through the first again, reads each record as its own layout places it.
TEST_F(GfxGlDraw, OneVertexShaderReadsEachOfTwoLayoutsByItsOwnOffsets) {
    std::vector<uint8_t> vs;
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kInstancedVs, kColourPs, vertexShader, pixelShader, &vs));
    // Both records hold the offset and the colour; the second keeps the colour first.
    const D3D11_INPUT_ELEMENT_DESC offsetFirst[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"INSTANCEPOS", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 8, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    };
    const D3D11_INPUT_ELEMENT_DESC colourFirst[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"INSTANCEPOS", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 4, D3D11_INPUT_PER_INSTANCE_DATA, 1},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    };
    DrawRef<ID3D11InputLayout> layouts[2];
    ASSERT_EQ(device->CreateInputLayout(offsetFirst, 3, vs.data(), vs.size(), layouts[0].out()), S_OK);
    ASSERT_EQ(device->CreateInputLayout(colourFirst, 3, vs.data(), vs.size(), layouts[1].out()), S_OK);
    const float corners[] = {0, 0, 8, 0, 0, 8, 8, 8};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    const uint32_t red = drawTestRgba(255, 0, 0, 255), green = drawTestRgba(0, 255, 0, 255),
                   blue = drawTestRgba(0, 0, 255, 255);
    struct ColourFirst {
        uint32_t colour;
        float offset[2];
    };
    const DrawInstance first{{4, 4}, red}, again{{4, 40}, blue};
    const ColourFirst second{green, {40, 20}};
    DrawRef<ID3D11Buffer> cornerBuffer, indexBuffer, records[3];
    buffer(cornerBuffer, sizeof corners, D3D11_BIND_VERTEX_BUFFER, corners);
    buffer(indexBuffer, sizeof indices, D3D11_BIND_INDEX_BUFFER, indices);
    buffer(records[0], sizeof first, D3D11_BIND_VERTEX_BUFFER, &first);
    buffer(records[1], sizeof second, D3D11_BIND_VERTEX_BUFFER, &second);
    buffer(records[2], sizeof again, D3D11_BIND_VERTEX_BUFFER, &again);
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    const float clear[4] = {0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, clear));
    context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    const int layoutOf[3] = {0, 1, 0};
    const UINT strides[3] = {sizeof first, sizeof second, sizeof again};
    for (int draw = 0; draw < 3; ++draw) {
        context->IASetInputLayout(layouts[layoutOf[draw]]);
        ID3D11Buffer* vbs[] = {cornerBuffer, records[draw]};
        const UINT stride[] = {8, strides[draw]}, offsets[] = {0, 0};
        context->IASetVertexBuffers(0, 2, vbs, stride, offsets);
        context->DrawIndexedInstanced(6, 1, 0, 0, 0);
    }

    const struct {
        UINT x, y;
        uint32_t colour;
    } squares[] = {{4, 4, red}, {40, 20, green}, {4, 40, blue}};
    EXPECT_EQ(wrongPixels(readBack<uint32_t>(target),
                          [&](UINT x, UINT y) {
                              uint32_t expected = 0;
                              for (const auto& square : squares)
                                  if (x >= square.x && x < square.x + 8 && y >= square.y && y < square.y + 8)
                                      expected = square.colour;
                              return expected;
                          }),
              0u);
}

namespace {

const char* const kConstantColourPs = R"(
cbuffer Colour : register(b0) { float4 colour; };
float4 main(float4 pos : SV_Position) : SV_Target { return colour; })";

// GetData until the GPU has answered (the device's latency is 0 in these tests).
template <class T>
T drawTestResult(ID3D11DeviceContext* context, ID3D11Asynchronous* query) {
    T value{};
    HRESULT hr = S_FALSE;
    for (int tries = 0; tries < 10000000 && hr == S_FALSE; ++tries)
        hr = context->GetData(query, &value, sizeof value, 0);
    EXPECT_EQ(hr, S_OK);
    return value;
}

} // namespace

TEST_F(GfxGlDraw, QueriesCountWhatWasDrawnAndPredicatesSkipDraws) {
    tg::setLatency(0);
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kConstantColourPs, vertexShader, pixelShader));
    DrawRef<ID3D11Buffer> colour;
    buffer(colour, 16, D3D11_BIND_CONSTANT_BUFFER, nullptr);
    DrawRef<ID3D11Texture2D> target;
    texture(target, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    DrawRef<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
    const float black[4] = {0, 0, 0, 0};
    context->ClearRenderTargetView(targetView, black);
    ID3D11RenderTargetView* targets[] = {targetView};
    context->OMSetRenderTargets(1, targets, nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    ID3D11Buffer* cbs[] = {colour};
    context->PSSetConstantBuffers(0, 1, cbs);
    auto drawRect = [&](float w, float h, const float rgba[4]) {
        const D3D11_VIEWPORT viewport{0, 0, w, h, 0, 1};
        context->RSSetViewports(1, &viewport);
        context->UpdateSubresource(colour, 0, nullptr, rgba, 16, 0);
        context->Draw(3, 0);
    };
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};

    D3D11_QUERY_DESC desc{D3D11_QUERY_OCCLUSION, 0};
    DrawRef<ID3D11Query> occlusion, statistics;
    ASSERT_EQ(device->CreateQuery(&desc, occlusion.out()), S_OK);
    desc.Query = D3D11_QUERY_PIPELINE_STATISTICS;
    ASSERT_EQ(device->CreateQuery(&desc, statistics.out()), S_OK);
    context->Begin(occlusion);
    context->Begin(statistics);
    drawRect(20, 10, red);
    context->End(statistics);
    context->End(occlusion);
    EXPECT_EQ(drawTestResult<UINT64>(context, occlusion), 200u);
    const auto counted = drawTestResult<D3D11_QUERY_DATA_PIPELINE_STATISTICS>(context, statistics);
    EXPECT_EQ(counted.IAVertices, 3u);
    EXPECT_EQ(counted.IAPrimitives, 1u);

    desc.Query = D3D11_QUERY_OCCLUSION_PREDICATE;
    DrawRef<ID3D11Predicate> nothingDrawn, somethingDrawn;
    ASSERT_EQ(device->CreatePredicate(&desc, nothingDrawn.out()), S_OK);
    ASSERT_EQ(device->CreatePredicate(&desc, somethingDrawn.out()), S_OK);
    context->Begin(nothingDrawn);
    context->Draw(0, 0);
    context->End(nothingDrawn);
    context->Begin(somethingDrawn);
    drawRect(20, 10, red);
    context->End(somethingDrawn);
    EXPECT_EQ(drawTestResult<BOOL>(context, nothingDrawn), FALSE);
    EXPECT_EQ(drawTestResult<BOOL>(context, somethingDrawn), TRUE);
    // A draw is skipped when its predicate's answer equals the value given.
    context->SetPredication(nothingDrawn, FALSE);
    drawRect(64, 64, green);
    context->SetPredication(somethingDrawn, FALSE);
    drawRect(30, 30, blue);
    context->SetPredication(nullptr, FALSE);

    const std::vector<uint32_t> pixels = readBack<uint32_t>(target);
    size_t wrong = 0;
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x) {
            const uint32_t expected = x < 30 && y < 30 ? drawTestRgba(0, 0, 255, 255) : 0u;
            wrong += pixels[y * 64 + x] != expected;
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(GfxGlDraw, GenerateMipsFiltersEveryLevelBelowTheFirst) {
    D3D11_TEXTURE2D_DESC desc{8, 8, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0,
                              D3D11_RESOURCE_MISC_GENERATE_MIPS};
    DrawRef<ID3D11Texture2D> mipped, staging;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, mipped.out()), S_OK);
    DrawRef<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(mipped, nullptr, view.out()), S_OK);
    // Two columns of colours: every lower level averages them to the same value.
    std::vector<uint32_t> top(64);
    for (size_t i = 0; i < top.size(); ++i)
        top[i] = i % 2 ? drawTestRgba(10, 200, 30, 255) : drawTestRgba(30, 100, 50, 255);
    context->UpdateSubresource(mipped, 0, nullptr, top.data(), 32, 0);
    context->GenerateMips(view);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
    context->CopyResource(staging, mipped);
    for (UINT mip = 1; mip < 4; ++mip) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, mip, D3D11_MAP_READ, 0, &mapped), S_OK);
        const UINT side = 8 >> mip;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x) {
                uint32_t texel;
                std::memcpy(&texel, static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch + x * 4, 4);
                EXPECT_EQ(texel, drawTestRgba(20, 150, 40, 255)) << "mip " << mip << " at " << x << "," << y;
            }
        context->Unmap(staging, mip);
    }
}

namespace {

// Each instance reads its place from a float4 typed view and its colour from a uint view.
const char* const kTypedBufferVs = R"(
Buffer<float4> places : register(t3);
Buffer<uint> colours : register(t12);
struct Out { float4 pos : SV_Position; float4 colour : COLOR0; };
Out main(float2 corner : POSITION, uint instance : SV_InstanceID) {
    Out o;
    float2 p = corner + places[instance].xy;
    o.pos = float4(p.x / 32 - 1, 1 - p.y / 32, 0.5, 1);
    uint c = colours[instance];
    o.colour = float4(c & 255u, (c >> 8) & 255u, (c >> 16) & 255u, c >> 24) / 255.0;
    return o;
})";

} // namespace

TEST_F(GfxGlDraw, VertexShadersReadTypedBufferViewsAndTheirLatestMappedData) {
    std::vector<uint8_t> vs;
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kTypedBufferVs, kColourPs, vertexShader, pixelShader, &vs));
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    DrawRef<ID3D11InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(elements, 1, vs.data(), vs.size(), layout.out()), S_OK);
    const float corners[] = {0, 0, 8, 0, 0, 8, 8, 0, 8, 8, 0, 8};
    const float places[] = {4, 4, 0, 0, 40, 8, 0, 0, 16, 48, 0, 0};
    DrawRef<ID3D11Buffer> cornerBuffer, placeBuffer, colourBuffer;
    buffer(cornerBuffer, sizeof corners, D3D11_BIND_VERTEX_BUFFER, corners);
    buffer(placeBuffer, sizeof places, D3D11_BIND_SHADER_RESOURCE, places);
    buffer(colourBuffer, 4 * 4, D3D11_BIND_SHADER_RESOURCE, nullptr, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    D3D11_SHADER_RESOURCE_VIEW_DESC placeDesc{};
    placeDesc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    placeDesc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    placeDesc.Buffer.NumElements = 3;
    D3D11_SHADER_RESOURCE_VIEW_DESC colourDesc = placeDesc;
    colourDesc.Format = DXGI_FORMAT_R32_UINT;
    DrawRef<ID3D11ShaderResourceView> placeView, colourView;
    ASSERT_EQ(device->CreateShaderResourceView(placeBuffer, &placeDesc, placeView.out()), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(colourBuffer, &colourDesc, colourView.out()), S_OK);

    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    const float clear[4] = {0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, clear));
    context->IASetInputLayout(layout);
    ID3D11Buffer* vbs[] = {cornerBuffer};
    const UINT strides[] = {8}, offsets[] = {0};
    context->IASetVertexBuffers(0, 1, vbs, strides, offsets);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    ID3D11ShaderResourceView* placeViews[] = {placeView};
    ID3D11ShaderResourceView* colourViews[] = {colourView};
    context->VSSetShaderResources(3, 1, placeViews);
    context->VSSetShaderResources(12, 1, colourViews);

    // Two frames: the second writes other colours over the same buffer with discard.
    const uint32_t frames[2][4] = {
        {drawTestRgba(255, 0, 0, 255), drawTestRgba(0, 255, 0, 255), drawTestRgba(0, 0, 255, 255), 0xDEADBEEFu},
        {drawTestRgba(10, 20, 30, 40), drawTestRgba(255, 255, 255, 255), drawTestRgba(0, 128, 0, 255), 0xDEADBEEFu}};
    for (const auto& colours : frames) {
        context->ClearRenderTargetView(targetView, clear);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(colourBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        std::memcpy(mapped.pData, colours, sizeof colours);
        context->Unmap(colourBuffer, 0);
        context->DrawInstanced(6, 3, 0, 0);
        const std::vector<uint32_t> pixels = readBack<uint32_t>(target);
        size_t wrong = 0;
        for (UINT y = 0; y < 64; ++y)
            for (UINT x = 0; x < 64; ++x) {
                uint32_t expected = 0;
                for (int i = 0; i < 3; ++i)
                    if (x >= places[i * 4] && x < places[i * 4] + 8 && y >= places[i * 4 + 1] &&
                        y < places[i * 4 + 1] + 8)
                        expected = colours[i];
                if (pixels[y * 64 + x] != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixels[y * 64 + x]
                                  << " expected " << expected;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {

const char* const kHalfGreyPs = R"(
float4 main(float4 pos : SV_Position) : SV_Target {
    return float4(0.5, 0.25, 1.0, 0.5);
})";

struct SrgbWriteCase {
    DXGI_FORMAT texture;
    DXGI_FORMAT view;
    uint32_t expected; // RGBA (red lowest)
};

} // namespace

TEST_F(GfxGlDraw, WritesThroughSrgbTargetViewsAreEncodedAndOthersAreNot) {
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kHalfGreyPs, vertexShader, pixelShader));
    // 0.5 and 0.25 encode to 188 and 137; alpha is never encoded. The plain target last: a
    // state left on by the sRGB views must not reach it.
    const SrgbWriteCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_UNKNOWN, drawTestRgba(188, 137, 255, 128)},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, drawTestRgba(188, 137, 255, 128)},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM, drawTestRgba(128, 64, 255, 128)},
        {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_UNKNOWN, drawTestRgba(128, 64, 255, 128)},
    };
    for (const SrgbWriteCase& c : cases) {
        SCOPED_TRACE("texture " + std::to_string(c.texture) + " view " + std::to_string(c.view));
        DrawRef<ID3D11Texture2D> target;
        texture(target, 8, 8, c.texture, D3D11_BIND_RENDER_TARGET);
        DrawRef<ID3D11RenderTargetView> targetView;
        D3D11_RENDER_TARGET_VIEW_DESC viewDesc{};
        viewDesc.Format = c.view;
        viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        ASSERT_EQ(device->CreateRenderTargetView(target, c.view == DXGI_FORMAT_UNKNOWN ? nullptr : &viewDesc,
                                                 targetView.out()),
                  S_OK);
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, 8, 8, 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        const std::vector<uint32_t> pixels = readBack<uint32_t>(target);
        for (uint32_t pixel : {pixels.front(), pixels.back()})
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(int((pixel >> (8 * k)) & 0xFF), int((c.expected >> (8 * k)) & 0xFF), 1) << "channel " << k;
    }
}

namespace {

// Samples the whole of its view, one texel per pixel of a target of the view's size.
const char* const kSampleWholePs = R"(
Texture2D<float4> source : register(t0);
SamplerState nearest : register(s0);
float4 main(float4 pos : SV_Position) : SV_Target {
    uint w, h;
    source.GetDimensions(w, h);
    return source.SampleLevel(nearest, pos.xy / float2(w, h), 0);
})";

} // namespace

TEST_F(GfxGlDraw, AlphaTexturesReadAsAlphaThroughTheTextureAndViewsOfItsMips) {
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kSampleWholePs, vertexShader, pixelShader));
    uint8_t mip0[64], mip1[16];
    for (int i = 0; i < 64; ++i)
        mip0[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int i = 0; i < 16; ++i)
        mip1[i] = static_cast<uint8_t>(255 - i * 13);
    D3D11_TEXTURE2D_DESC desc{8, 8, 2, 1, DXGI_FORMAT_A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE, 0, 0};
    const D3D11_SUBRESOURCE_DATA init[] = {{mip0, 8, 0}, {mip1, 4, 0}};
    DrawRef<ID3D11Texture2D> alpha;
    ASSERT_EQ(device->CreateTexture2D(&desc, init, alpha.out()), S_OK);
    D3D11_SAMPLER_DESC samplerDesc{D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP,
                                   D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 0, 1,
                                   D3D11_COMPARISON_ALWAYS, {0, 0, 0, 0}, 0, 1000};
    DrawRef<ID3D11SamplerState> nearest;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, nearest.out()), S_OK);

    // The whole texture is bound as itself; the second mip alone through a view of it.
    D3D11_SHADER_RESOURCE_VIEW_DESC secondMip{DXGI_FORMAT_A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
    secondMip.Texture2D = {1, 1};
    struct AlphaView {
        const D3D11_SHADER_RESOURCE_VIEW_DESC* desc;
        UINT size;
        const uint8_t* texels;
    };
    for (const AlphaView& v : {AlphaView{nullptr, 8, mip0}, AlphaView{&secondMip, 4, mip1}}) {
        SCOPED_TRACE("view of " + std::to_string(v.size) + "x" + std::to_string(v.size));
        DrawRef<ID3D11ShaderResourceView> view;
        ASSERT_EQ(device->CreateShaderResourceView(alpha, v.desc, view.out()), S_OK);
        DrawRef<ID3D11Texture2D> target;
        texture(target, v.size, v.size, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_RENDER_TARGET);
        DrawRef<ID3D11RenderTargetView> targetView;
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(v.size), float(v.size), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        ID3D11ShaderResourceView* views[] = {view};
        context->PSSetShaderResources(0, 1, views);
        ID3D11SamplerState* samplers[] = {nearest};
        context->PSSetSamplers(0, 1, samplers);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        const std::vector<std::array<float, 4>> pixels = readBack<std::array<float, 4>>(target);
        for (UINT i = 0; i < v.size * v.size; ++i) {
            const std::array<float, 4> expected{0.0f, 0.0f, 0.0f, v.texels[i] / 255.0f};
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(pixels[i][k], expected[k], 1e-6f) << "texel " << i << " channel " << k;
        }
    }
    // Reads are swizzled, bytes are not: the copy keeps the stored alpha of both mips.
    DrawRef<ID3D11Texture2D> staging;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
    context->CopyResource(staging, alpha);
    for (UINT mip = 0; mip < 2; ++mip) {
        const UINT size = 8 >> mip;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, mip, D3D11_MAP_READ, 0, &mapped), S_OK);
        for (UINT y = 0; y < size; ++y)
            EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                                  (mip ? mip1 : mip0) + y * size, size),
                      0)
                << "mip " << mip << " row " << y;
        context->Unmap(staging, mip);
    }
}

namespace {

// Writes the stencil and depth a shader reads from the same depth-stencil texture.
const char* const kStencilDepthPs = R"(
Texture2D<uint2> stencil : register(t0);
Texture2D<float> depth : register(t1);
float4 main(float4 pos : SV_Position) : SV_Target {
    int3 at = int3(pos.xy, 0);
    uint2 s = stencil.Load(at);
    return float4(s.x, s.y, depth.Load(at), 1);
})";

const char* const kNothingPs = R"(
float4 main(float4 pos : SV_Position) : SV_Target { return float4(1, 1, 1, 1); })";

struct StencilReadCase {
    DXGI_FORMAT texture, depthStencil, stencilView, depthView;
};

// A state whose stencil takes the reference where a draw passes the depth test; `failed` is
// what a fragment that fails either test does to it.
D3D11_DEPTH_STENCIL_DESC stencilReplaceDesc(BOOL depth, D3D11_DEPTH_WRITE_MASK depthWrites,
                                            D3D11_COMPARISON_FUNC depthTest, D3D11_STENCIL_OP failed) {
    D3D11_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = depth;
    desc.DepthWriteMask = depthWrites;
    desc.DepthFunc = depthTest;
    desc.StencilEnable = TRUE;
    desc.StencilReadMask = D3D11_DEFAULT_STENCIL_READ_MASK;
    desc.StencilWriteMask = D3D11_DEFAULT_STENCIL_WRITE_MASK;
    desc.FrontFace = {failed, failed, D3D11_STENCIL_OP_REPLACE, D3D11_COMPARISON_ALWAYS};
    desc.BackFace = desc.FrontFace;
    return desc;
}

// The two depth-stencil formats with their views.
const StencilReadCase stencilReadCases[] = {
    {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_X24_TYPELESS_G8_UINT,
     DXGI_FORMAT_R24_UNORM_X8_TYPELESS},
    {DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_X32_TYPELESS_G8X24_UINT,
     DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS},
};

} // namespace

TEST_F(GfxGlDraw, StencilViewsReadTheStencilInGreenBesideDepthViewsOfTheSameTexture) {
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> readPs, markPs;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kStencilDepthPs, vertexShader, readPs));
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kNothingPs, vertexShader, markPs));
    // Stencil replaced by the reference wherever a draw lands, depth untouched.
    const D3D11_DEPTH_STENCIL_DESC markDesc = stencilReplaceDesc(FALSE, D3D11_DEPTH_WRITE_MASK_ZERO,
                                                                D3D11_COMPARISON_ALWAYS, D3D11_STENCIL_OP_KEEP);
    DrawRef<ID3D11DepthStencilState> mark;
    ASSERT_EQ(device->CreateDepthStencilState(&markDesc, mark.out()), S_OK);

    for (const StencilReadCase& c : stencilReadCases) {
        SCOPED_TRACE("texture " + std::to_string(c.texture));
        DrawRef<ID3D11Texture2D> depthStencil, target;
        texture(depthStencil, 8, 8, c.texture, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE);
        texture(target, 8, 8, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_RENDER_TARGET);
        D3D11_DEPTH_STENCIL_VIEW_DESC dsvDesc{c.depthStencil, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {}};
        D3D11_SHADER_RESOURCE_VIEW_DESC stencilDesc{c.stencilView, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
        stencilDesc.Texture2D = {0, 1};
        D3D11_SHADER_RESOURCE_VIEW_DESC depthDesc = stencilDesc;
        depthDesc.Format = c.depthView;
        DrawRef<ID3D11DepthStencilView> dsv;
        DrawRef<ID3D11RenderTargetView> targetView;
        DrawRef<ID3D11ShaderResourceView> stencilView, depthView;
        ASSERT_EQ(device->CreateDepthStencilView(depthStencil, &dsvDesc, dsv.out()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(depthStencil, &stencilDesc, stencilView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(depthStencil, &depthDesc, depthView.out()), S_OK);

        // Depth 0.25 and stencil 5 everywhere, then stencil 200 on the left half.
        context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 0.25f, 5);
        context->OMSetRenderTargets(0, nullptr, dsv);
        context->OMSetDepthStencilState(mark, 200);
        const D3D11_VIEWPORT left{0, 0, 4, 8, 0, 1};
        context->RSSetViewports(1, &left);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(markPs, nullptr, 0);
        context->Draw(3, 0);

        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        context->OMSetDepthStencilState(nullptr, 0);
        const D3D11_VIEWPORT whole{0, 0, 8, 8, 0, 1};
        context->RSSetViewports(1, &whole);
        context->PSSetShader(readPs, nullptr, 0);
        ID3D11ShaderResourceView* views[] = {stencilView, depthView};
        context->PSSetShaderResources(0, 2, views);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        ID3D11ShaderResourceView* none[] = {nullptr, nullptr};
        context->PSSetShaderResources(0, 2, none);

        const std::vector<std::array<float, 4>> pixels = readBack<std::array<float, 4>>(target);
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x) {
                const std::array<float, 4>& p = pixels[y * 8 + x];
                ASSERT_EQ(p[0], 0.0f) << x << "," << y;
                ASSERT_EQ(p[1], x < 4 ? 200.0f : 5.0f) << x << "," << y;
                ASSERT_NEAR(p[2], 0.25f, 1e-6f) << x << "," << y;
            }
    }
}

// A read-only view of a depth-stencil texture tests the fragments against the stored depth
// while the pixel shader reads that depth and stencil, keeps both whatever the state would
// write, and leaves the texture's shader views bound; a writable view unbinds them.
TEST_F(GfxGlDraw, ReadOnlyDepthViewsTestFragmentsWhileShadersReadTheSameTexture) {
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> readPs;
    ASSERT_NO_FATAL_FAILURE(shaders(kFullScreenVs, kStencilDepthPs, vertexShader, readPs));
    // A test that passes the nearer half, with depth writes and a stencil replace that the
    // read-only view must suppress.
    const D3D11_DEPTH_STENCIL_DESC testDesc = stencilReplaceDesc(TRUE, D3D11_DEPTH_WRITE_MASK_ALL,
                                                                D3D11_COMPARISON_LESS_EQUAL, D3D11_STENCIL_OP_REPLACE);
    DrawRef<ID3D11DepthStencilState> test;
    ASSERT_EQ(device->CreateDepthStencilState(&testDesc, test.out()), S_OK);

    for (const StencilReadCase& c : stencilReadCases) {
        SCOPED_TRACE("texture " + std::to_string(c.texture));
        DrawRef<ID3D11Texture2D> depthStencil, tested, after;
        texture(depthStencil, 8, 8, c.texture, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE);
        texture(tested, 8, 8, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_RENDER_TARGET);
        texture(after, 8, 8, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_RENDER_TARGET);
        D3D11_DEPTH_STENCIL_VIEW_DESC dsvDesc{c.depthStencil, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {}};
        D3D11_DEPTH_STENCIL_VIEW_DESC readOnlyDesc = dsvDesc;
        readOnlyDesc.Flags = D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL;
        D3D11_SHADER_RESOURCE_VIEW_DESC stencilDesc{c.stencilView, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
        stencilDesc.Texture2D = {0, 1};
        D3D11_SHADER_RESOURCE_VIEW_DESC depthDesc = stencilDesc;
        depthDesc.Format = c.depthView;
        DrawRef<ID3D11DepthStencilView> dsv, readOnly;
        DrawRef<ID3D11RenderTargetView> testedView, afterView;
        DrawRef<ID3D11ShaderResourceView> stencilView, depthView;
        ASSERT_EQ(device->CreateDepthStencilView(depthStencil, &dsvDesc, dsv.out()), S_OK);
        ASSERT_EQ(device->CreateDepthStencilView(depthStencil, &readOnlyDesc, readOnly.out()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(tested, nullptr, testedView.out()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(after, nullptr, afterView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(depthStencil, &stencilDesc, stencilView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(depthStencil, &depthDesc, depthView.out()), S_OK);
        const float black[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(testedView, black);
        context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 0.5f, 5);

        // Fragments at depth 0.25 on the left half and 0.75 on the right against 0.5.
        ID3D11ShaderResourceView* views[] = {stencilView, depthView};
        context->PSSetShaderResources(0, 2, views);
        ID3D11RenderTargetView* testedTargets[] = {testedView};
        context->OMSetRenderTargets(1, testedTargets, readOnly);
        ID3D11ShaderResourceView* bound[2] = {};
        context->PSGetShaderResources(0, 2, bound);
        EXPECT_TRUE(bound[0] && bound[1]);
        for (ID3D11ShaderResourceView* view : bound)
            if (view)
                view->Release();
        context->OMSetDepthStencilState(test, 200);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(readPs, nullptr, 0);
        for (const D3D11_VIEWPORT& half :
             {D3D11_VIEWPORT{0, 0, 4, 8, 0.25f, 0.25f}, D3D11_VIEWPORT{4, 0, 4, 8, 0.75f, 0.75f}}) {
            context->RSSetViewports(1, &half);
            context->Draw(3, 0);
        }

        // The same reads without a depth target show what the texture holds afterwards.
        ID3D11RenderTargetView* afterTargets[] = {afterView};
        context->OMSetRenderTargets(1, afterTargets, nullptr);
        context->OMSetDepthStencilState(nullptr, 0);
        const D3D11_VIEWPORT whole{0, 0, 8, 8, 0, 1};
        context->RSSetViewports(1, &whole);
        context->Draw(3, 0);

        const std::vector<std::array<float, 4>> testedPixels = readBack<std::array<float, 4>>(tested);
        const std::vector<std::array<float, 4>> afterPixels = readBack<std::array<float, 4>>(after);
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x) {
                const std::array<float, 4>& t = testedPixels[y * 8 + x];
                ASSERT_EQ(t[1], x < 4 ? 5.0f : 0.0f) << x << "," << y;
                ASSERT_NEAR(t[2], x < 4 ? 0.5f : 0.0f, 1e-6f) << x << "," << y;
                const std::array<float, 4>& a = afterPixels[y * 8 + x];
                ASSERT_EQ(a[1], 5.0f) << x << "," << y;
                ASSERT_NEAR(a[2], 0.5f, 1e-6f) << x << "," << y;
            }

        // A writable view takes the texture's shader views away.
        context->PSSetShaderResources(0, 2, views);
        tg::clearJournal();
        context->OMSetRenderTargets(1, testedTargets, dsv);
        context->PSGetShaderResources(0, 2, bound);
        EXPECT_FALSE(bound[0] || bound[1]);
        EXPECT_EQ(tg::journal().size(), 2u);
        tg::clearJournal();
        context->OMSetRenderTargets(0, nullptr, nullptr);
        ID3D11ShaderResourceView* none[] = {nullptr, nullptr};
        context->PSSetShaderResources(0, 2, none);
    }
}

namespace {

// A triangle over the whole viewport at the depth and in the colour of its constants.
const char* const kCoverVs = R"(
cbuffer Cover : register(b0) { float4 colour; float4 depth; };
float4 main(uint id : SV_VertexID) : SV_Position {
    const float2 corner = float2((id << 1) & 2, id & 2);
    return float4(corner * float2(2, -2) + float2(-1, 1), depth.x, 1);
})";

const char* const kCoverPs = R"(
cbuffer Cover : register(b0) { float4 colour; float4 depth; };
float4 main(float4 pos : SV_Position) : SV_Target {
    return colour;
})";

struct CoverDraw {
    float colour[4];
    float depth;
    float viewportWidth;
};

} // namespace

// Work handed to the driver between draws keeps its order and its depth: a draw after a
// flush is tested against the depth written before it.
TEST_F(GfxGlDraw, DrawsAfterAFlushTestTheDepthTheDrawsBeforeItWrote) {
    DepthTestedCover cover;
    ASSERT_NO_FATAL_FAILURE(depthTested(kCoverVs, kCoverPs, cover));
    ID3D11VertexShader* vertexShader = cover.vertexShader;
    ID3D11PixelShader* pixelShader = cover.pixelShader;
    context->IASetInputLayout(nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    DrawRef<ID3D11Buffer> constants;
    buffer(constants, 32, D3D11_BIND_CONSTANT_BUFFER, nullptr);
    ID3D11Buffer* cbs[] = {constants};
    context->VSSetConstantBuffers(0, 1, cbs);
    context->PSSetConstantBuffers(0, 1, cbs);
    // Red over all at 0.5; green behind it at 0.7, hidden; blue in front at 0.3 on the left half.
    const CoverDraw draws[] = {{{1, 0, 0, 1}, 0.5f, 64}, {{0, 1, 0, 1}, 0.7f, 64}, {{0, 0, 1, 1}, 0.3f, 32}};
    for (const CoverDraw& d : draws) {
        const float data[8] = {d.colour[0], d.colour[1], d.colour[2], d.colour[3], d.depth, 0, 0, 0};
        context->UpdateSubresource(constants, 0, nullptr, data, 0, 0);
        const D3D11_VIEWPORT viewport{0, 0, d.viewportWidth, 64, 0, 1};
        context->RSSetViewports(1, &viewport);
        context->Draw(3, 0);
        context->Flush();
    }
    const std::vector<uint32_t> pixels = readBack<uint32_t>(cover.target);
    EXPECT_EQ(wrongPixels(pixels, [](UINT x, UINT) {
                  return x < 32 ? drawTestRgba(0, 0, 255, 255) : drawTestRgba(255, 0, 0, 255);
              }),
              0u);
}

// A copy between textures in the middle of the draws moves its box and leaves the draws their
// state: the second draw after it is still depth-tested, scissored and in its viewport.
TEST_F(GfxGlDraw, ACopyBetweenDrawsKeepsTheirDepthTestScissorAndViewport) {
    DepthTestedCover cover;
    ASSERT_NO_FATAL_FAILURE(depthTested(kCoverVs, kCoverPs, cover));
    ID3D11VertexShader* vertexShader = cover.vertexShader;
    ID3D11PixelShader* pixelShader = cover.pixelShader;
    DrawRef<ID3D11RasterizerState> raster;
    ASSERT_NO_FATAL_FAILURE(solidRaster(raster, TRUE));
    DrawRef<ID3D11Buffer> constants;
    scissoredCover(raster, vertexShader, pixelShader, constants, 0.5f);
    const D3D11_RECT rows{0, 0, 64, 48};
    context->RSSetScissorRects(1, &rows);
    // Copied between the draws: a 4x4 box of a half-float texture into a corner of another.
    uint16_t halves[8 * 8 * 4];
    for (size_t i = 0; i < std::size(halves); ++i)
        halves[i] = static_cast<uint16_t>(0x3C00 + i);
    DrawRef<ID3D11Texture2D> from, to;
    texture(from, 8, 8, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_BIND_RENDER_TARGET, halves, 8 * 8);
    texture(to, 8, 8, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_BIND_RENDER_TARGET);
    // Red over all at 0.5, then (after the copy) green behind it at 0.7 over all and blue in
    // front at 0.3 over the left half.
    const CoverDraw draws[] = {{{1, 0, 0, 1}, 0.5f, 64}, {{0, 1, 0, 1}, 0.7f, 64}, {{0, 0, 1, 1}, 0.3f, 32}};
    for (size_t i = 0; i < std::size(draws); ++i) {
        const CoverDraw& d = draws[i];
        const float data[8] = {d.colour[0], d.colour[1], d.colour[2], d.colour[3], d.depth, 0, 0, 0};
        context->UpdateSubresource(constants, 0, nullptr, data, 0, 0);
        const D3D11_VIEWPORT viewport{0, 0, d.viewportWidth, 64, 0, 1};
        context->RSSetViewports(1, &viewport);
        context->Draw(3, 0);
        if (i == 0) {
            const D3D11_BOX box{2, 3, 0, 6, 7, 1};
            context->CopySubresourceRegion(to, 0, 4, 4, 0, from, 0, &box);
        }
    }
    const std::vector<uint32_t> pixels = readBack<uint32_t>(cover.target);
    EXPECT_EQ(wrongPixels(pixels, [](UINT x, UINT y) {
                  if (y >= 48)
                      return drawTestRgba(0, 0, 0, 255);
                  return x < 32 ? drawTestRgba(0, 0, 255, 255) : drawTestRgba(255, 0, 0, 255);
              }),
              0u);
    const std::vector<uint64_t> copied = readBack<uint64_t>(to);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) {
            uint64_t want = 0;
            if (x >= 4 && y >= 4)
                std::memcpy(&want, &halves[((y - 4 + 3) * 8 + (x - 4 + 2)) * 4], 8);
            EXPECT_EQ(copied[y * 8 + x], want) << x << "," << y;
        }
}

namespace {

struct DepthClearCase {
    const char* name;
    DXGI_FORMAT texture, view;
    float depth;
    UINT8 stencil;
    uint64_t element; // the encoded element, little end first
    UINT elementBytes;
};

} // namespace

// A depth clear to 0 or 1 sets every element of its view, whatever the scissor and the depth and
// stencil write masks the last draw left, and the draws after it still write with those masks.
TEST_F(GfxGlDraw, DepthClearsSetTheWholeViewAndLeaveTheDrawsMasks) {
    const DepthClearCase cases[] = {
        {"depth 24, stencil 8", DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, 1.0f, 7,
         0x07FFFFFF, 4},
        {"depth 24 to zero", DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D24_UNORM_S8_UINT, 0.0f, 0, 0, 4},
        {"float depth", DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_D32_FLOAT, 1.0f, 0, 0x3F800000, 4},
        {"depth 16", DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_D16_UNORM, 1.0f, 0, 0xFFFF, 2},
        {"float depth, stencil 8", DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, 1.0f, 200,
         0xC83F800000ull, 8},
    };
    // The elements of a depth texture through a staging copy, each widened to 64 bits.
    const auto elementsOf = [this](ID3D11Texture2D* source, UINT elementBytes) {
        const auto widened = [](const auto& elements) { return std::vector<uint64_t>(elements.begin(), elements.end()); };
        if (elementBytes == 2)
            return widened(readBack<uint16_t>(source));
        if (elementBytes == 4)
            return widened(readBack<uint32_t>(source));
        return readBack<uint64_t>(source);
    };
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    ASSERT_NO_FATAL_FAILURE(onBlack(kCoverVs, kCoverPs, vertexShader, pixelShader, target, targetView));
    // The draws: a one-pixel scissor, depth tested but not written, no stencil bit written.
    DrawRef<ID3D11RasterizerState> raster, unscissored;
    ASSERT_NO_FATAL_FAILURE(solidRaster(raster, TRUE));
    ASSERT_NO_FATAL_FAILURE(solidRaster(unscissored, FALSE));
    D3D11_DEPTH_STENCIL_DESC depthDesc{};
    depthDesc.DepthEnable = TRUE;
    depthDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depthDesc.DepthFunc = D3D11_COMPARISON_ALWAYS;
    depthDesc.StencilEnable = TRUE;
    depthDesc.StencilReadMask = 0xFF;
    depthDesc.StencilWriteMask = 0;
    depthDesc.FrontFace = depthDesc.BackFace = {D3D11_STENCIL_OP_REPLACE, D3D11_STENCIL_OP_REPLACE,
                                                D3D11_STENCIL_OP_REPLACE, D3D11_COMPARISON_ALWAYS};
    DrawRef<ID3D11DepthStencilState> depthState;
    ASSERT_EQ(device->CreateDepthStencilState(&depthDesc, depthState.out()), S_OK);
    context->OMSetDepthStencilState(depthState, 3);
    DrawRef<ID3D11Buffer> constants;
    scissoredCover(raster, vertexShader, pixelShader, constants, 0.25f);
    for (const DepthClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRef<ID3D11Texture2D> depth;
        texture(depth, 64, 64, c.texture, D3D11_BIND_DEPTH_STENCIL);
        D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc{};
        viewDesc.Format = c.view;
        viewDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
        DrawRef<ID3D11DepthStencilView> depthView;
        ASSERT_EQ(device->CreateDepthStencilView(depth, &viewDesc, depthView.out()), S_OK);
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, depthView);
        context->Draw(3, 0); // the masks and the scissor above reach GL
        context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, c.depth,
                                       c.stencil);
        std::vector<uint64_t> elements = elementsOf(depth, c.elementBytes);
        EXPECT_EQ(std::count(elements.begin(), elements.end(), c.element), 64 * 64)
            << std::hex << elements[0];
        // A draw over everything without the scissor still writes neither depth nor stencil.
        context->RSSetState(unscissored);
        context->Draw(3, 0);
        elements = elementsOf(depth, c.elementBytes);
        EXPECT_EQ(std::count(elements.begin(), elements.end(), c.element), 64 * 64)
            << std::hex << elements[0];
        context->RSSetState(raster);
        context->OMSetRenderTargets(1, targets, nullptr);
    }
}

namespace {

enum class ViewClear { TargetView, UintAccess, FloatAccess };

struct ViewClearCase {
    const char* name;
    DXGI_FORMAT format;
    UINT elementBytes;
    UINT bind;
    ViewClear clear;
    UINT slices, mips;
    UINT slice, mip; // the one subresource the view covers
    // A target view's clear colour and the element it encodes to; zero when empty.
    std::array<float, 4> colour;
    std::vector<uint8_t> element;
};

} // namespace

// A clear empties every texel of its view's subresource, or fills it with the colour's element,
// whatever the scissor and the colour write mask the last draw left, and leaves the texture's
// other slices and mips.
TEST_F(GfxGlDraw, ClearsFillTheirWholeViewAndNothingElse) {
    const UINT rt = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    const UINT uav = D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE;
    const ViewClearCase cases[] = {
        {"RGBA8 target", DXGI_FORMAT_R8G8B8A8_UNORM, 4, rt, ViewClear::TargetView, 1, 1, 0, 0, {}, {}},
        {"sRGB target", DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4, rt, ViewClear::TargetView, 1, 1, 0, 0, {}, {}},
        {"half-float target, second mip", DXGI_FORMAT_R16G16B16A16_FLOAT, 8, rt, ViewClear::TargetView, 1, 3, 0, 1, {}, {}},
        {"target array, third slice", DXGI_FORMAT_R8G8B8A8_UNORM, 4, rt, ViewClear::TargetView, 4, 1, 2, 0, {}, {}},
        {"packed float access view", DXGI_FORMAT_R11G11B10_FLOAT, 4, uav, ViewClear::UintAccess, 1, 1, 0, 0, {}, {}},
        {"half-float access view", DXGI_FORMAT_R16G16B16A16_FLOAT, 8, uav, ViewClear::FloatAccess, 1, 1, 0, 0, {}, {}},
        {"unsigned access view", DXGI_FORMAT_R32_UINT, 4, uav, ViewClear::UintAccess, 1, 1, 0, 0, {}, {}},
        {"signed access view", DXGI_FORMAT_R32_SINT, 4, uav, ViewClear::UintAccess, 1, 1, 0, 0, {}, {}},
        {"RGBA8 colour", DXGI_FORMAT_R8G8B8A8_UNORM, 4, rt, ViewClear::TargetView, 1, 1, 0, 0,
         {1.0f, 0.5f, 0.0f, 1.0f}, {0xFF, 0x80, 0x00, 0xFF}},
        {"sRGB colour", DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4, rt, ViewClear::TargetView, 1, 1, 0, 0,
         {0.5f, 0.0f, 1.0f, 0.5f}, {0xBC, 0x00, 0xFF, 0x80}},
        {"BGRA colour", DXGI_FORMAT_B8G8R8A8_UNORM, 4, rt, ViewClear::TargetView, 1, 1, 0, 0,
         {1.0f, 0.0f, 0.2f, 1.0f}, {0x33, 0x00, 0xFF, 0xFF}},
        {"half-float colour, second mip", DXGI_FORMAT_R16G16B16A16_FLOAT, 8, rt, ViewClear::TargetView, 1, 3, 0, 1,
         {-2.0f, 0.5f, 65504.0f, 1e9f}, {0x00, 0xC0, 0x00, 0x38, 0xFF, 0x7B, 0x00, 0x7C}},
        {"float colour", DXGI_FORMAT_R32G32B32A32_FLOAT, 16, rt, ViewClear::TargetView, 1, 1, 0, 0,
         {0.25f, -1.0f, 3.5f, 1.0f},
         {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x60, 0x40, 0x00, 0x00, 0x80, 0x3F}},
        {"16-bit colour, third slice", DXGI_FORMAT_R16G16B16A16_UNORM, 8, rt, ViewClear::TargetView, 4, 1, 2, 0,
         {0.2f, 1.0f, 0.0f, 0.2f}, {0x33, 0x33, 0xFF, 0xFF, 0x00, 0x00, 0x33, 0x33}},
    };
    // The last draw leaves a one-pixel scissor and a write mask of nothing in the GL state.
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    DrawRef<ID3D11Texture2D> target;
    DrawRef<ID3D11RenderTargetView> targetView;
    ASSERT_NO_FATAL_FAILURE(onBlack(kCoverVs, kCoverPs, vertexShader, pixelShader, target, targetView));
    DrawRef<ID3D11RasterizerState> raster;
    ASSERT_NO_FATAL_FAILURE(solidRaster(raster, TRUE));
    D3D11_BLEND_DESC blendDesc{};
    blendDesc.RenderTarget[0].SrcBlend = blendDesc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    blendDesc.RenderTarget[0].DestBlend = blendDesc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
    blendDesc.RenderTarget[0].BlendOp = blendDesc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    blendDesc.RenderTarget[0].RenderTargetWriteMask = 0;
    DrawRef<ID3D11BlendState> blend;
    ASSERT_EQ(device->CreateBlendState(&blendDesc, blend.out()), S_OK);
    context->OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
    DrawRef<ID3D11Buffer> constants;
    scissoredCover(raster, vertexShader, pixelShader, constants, 0.5f);
    for (const ViewClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr UINT side = 16;
        D3D11_TEXTURE2D_DESC desc{side, side, c.mips, c.slices, c.format, {1, 0}, D3D11_USAGE_DEFAULT, c.bind, 0, 0};
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<D3D11_SUBRESOURCE_DATA> data;
        for (UINT slice = 0; slice < c.slices; ++slice)
            for (UINT mip = 0; mip < c.mips; ++mip) {
                const UINT w = side >> mip;
                std::vector<uint8_t> texels(size_t(w) * w * c.elementBytes);
                // Small non-zero bytes: finite in every float format.
                for (size_t i = 0; i < texels.size(); ++i)
                    texels[i] = static_cast<uint8_t>(1 + (i * 7 + slice * 3 + mip) % 50);
                bytes.push_back(std::move(texels));
                data.push_back({bytes.back().data(), w * c.elementBytes, 0});
            }
        DrawRef<ID3D11Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(&desc, data.data(), texture.out()), S_OK);
        context->Draw(3, 0); // the state above reaches GL
        const UINT index = D3D11CalcSubresource(c.mip, c.slice, c.mips);
        if (c.clear == ViewClear::TargetView) {
            D3D11_RENDER_TARGET_VIEW_DESC viewDesc{};
            viewDesc.Format = c.format;
            if (c.slices > 1) {
                viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
                viewDesc.Texture2DArray = {c.mip, c.slice, 1};
            } else {
                viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
                viewDesc.Texture2D.MipSlice = c.mip;
            }
            DrawRef<ID3D11RenderTargetView> view;
            ASSERT_EQ(device->CreateRenderTargetView(texture, &viewDesc, view.out()), S_OK);
            context->ClearRenderTargetView(view, c.colour.data());
        } else {
            DrawRef<ID3D11UnorderedAccessView> view;
            ASSERT_EQ(device->CreateUnorderedAccessView(texture, nullptr, view.out()), S_OK);
            const UINT zeros[4] = {};
            const FLOAT zero[4] = {};
            if (c.clear == ViewClear::UintAccess)
                context->ClearUnorderedAccessViewUint(view, zeros);
            else
                context->ClearUnorderedAccessViewFloat(view, zero);
        }
        D3D11_TEXTURE2D_DESC stagingDesc = desc;
        stagingDesc.Usage = D3D11_USAGE_STAGING;
        stagingDesc.BindFlags = 0;
        stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        DrawRef<ID3D11Texture2D> staging;
        ASSERT_EQ(device->CreateTexture2D(&stagingDesc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging, texture);
        for (UINT slice = 0; slice < c.slices; ++slice)
            for (UINT mip = 0; mip < c.mips; ++mip) {
                SCOPED_TRACE("slice " + std::to_string(slice) + ", mip " + std::to_string(mip));
                const UINT at = D3D11CalcSubresource(mip, slice, c.mips);
                const UINT w = side >> mip, rowBytes = w * c.elementBytes;
                D3D11_MAPPED_SUBRESOURCE mapped{};
                ASSERT_EQ(context->Map(staging, at, D3D11_MAP_READ, 0, &mapped), S_OK);
                std::vector<uint8_t> read(size_t(rowBytes) * w);
                for (UINT row = 0; row < w; ++row)
                    std::memcpy(read.data() + size_t(row) * rowBytes,
                                static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch, rowBytes);
                context->Unmap(staging, at);
                std::vector<uint8_t> cleared(read.size(), 0);
                for (size_t i = 0; i < cleared.size() && !c.element.empty(); ++i)
                    cleared[i] = c.element[i % c.element.size()];
                const std::vector<uint8_t> expected = at == index ? cleared : bytes[size_t(slice) * c.mips + mip];
                EXPECT_EQ(read, expected);
            }
    }
}

namespace {

struct UnwrittenTargetCase {
    const char* name;
    unsigned writes;        // the SV_Target slots the second shader writes, one bit each
    UINT8 firstWriteMask;   // the blend write mask of target 0 for the second draw
    bool flushBetween;      // the first draw is handed to the driver before the second
};

// A pixel shader that writes each slot of `writes` (0 to 2) in its own colour.
std::string targetsPs(unsigned writes, const uint8_t colours[3][4]) {
    std::string members, body;
    for (unsigned slot = 0; slot < 3; ++slot) {
        if (!(writes & (1u << slot)))
            continue;
        const std::string n = std::to_string(slot);
        members += "float4 t" + n + " : SV_Target" + n + "; ";
        body += "o.t" + n + " = float4(";
        for (int c = 0; c < 4; ++c)
            body += std::to_string(colours[slot][c]) + (c < 3 ? ".0 / 255.0, " : ".0 / 255.0); ");
    }
    return "struct Out { " + members + "};\nOut main(float4 pos : SV_Position) { Out o; " + body + "return o; }";
}

} // namespace

// A render target that the pixel shader writes no output to keeps what it holds, whatever the
// shaders before wrote to it; the targets it writes take the colour through the write mask.
TEST_F(GfxGlDraw, TargetsThePixelShaderWritesNoOutputToKeepTheirTexels) {
    const UnwrittenTargetCase cases[] = {
        {"the first of three", 0x1, 0xF, false},
        {"the first of three after a flush", 0x1, 0xF, true},
        {"the second of three", 0x2, 0xF, false},
        {"the first and the third, red only into the first", 0x5, D3D11_COLOR_WRITE_ENABLE_RED, true},
        {"all three", 0x7, 0xF, false},
    };
    const uint8_t cleared[3][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
    const uint8_t first[3][4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}};
    const uint8_t second[3][4] = {{255, 128, 64, 32}, {16, 255, 128, 64}, {32, 16, 255, 128}};
    const std::vector<uint8_t> vs = testsupport::compileHlsl(kFullScreenVs, "vs_5_0");
    const std::vector<uint8_t> allPs = testsupport::compileHlsl(targetsPs(0x7, first).c_str(), "ps_5_0");
    ASSERT_FALSE(vs.empty() || allPs.empty());
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> allTargets;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(allPs.data(), allPs.size(), nullptr, allTargets.out()), S_OK);
    for (const UnwrittenTargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> ps = testsupport::compileHlsl(targetsPs(c.writes, second).c_str(), "ps_5_0");
        ASSERT_FALSE(ps.empty());
        DrawRef<ID3D11PixelShader> someTargets;
        ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, someTargets.out()), S_OK);
        DrawRef<ID3D11Texture2D> targets[3];
        DrawRef<ID3D11RenderTargetView> views[3];
        ID3D11RenderTargetView* bound[3] = {};
        for (int i = 0; i < 3; ++i) {
            texture(targets[i], 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
            ASSERT_EQ(device->CreateRenderTargetView(targets[i], nullptr, views[i].out()), S_OK);
            const float colour[4] = {cleared[i][0] / 255.0f, cleared[i][1] / 255.0f, cleared[i][2] / 255.0f,
                                     cleared[i][3] / 255.0f};
            context->ClearRenderTargetView(views[i], colour);
            bound[i] = views[i];
        }
        context->OMSetRenderTargets(3, bound, nullptr);
        context->IASetInputLayout(nullptr);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        // Every target over the left half, then the shader under test over all of it.
        const D3D11_VIEWPORT left{0, 0, 32, 64, 0, 1}, whole{0, 0, 64, 64, 0, 1};
        context->RSSetViewports(1, &left);
        context->PSSetShader(allTargets, nullptr, 0);
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
        context->Draw(3, 0);
        if (c.flushBetween)
            context->Flush();
        D3D11_BLEND_DESC blendDesc{};
        blendDesc.IndependentBlendEnable = TRUE;
        for (D3D11_RENDER_TARGET_BLEND_DESC& rt : blendDesc.RenderTarget)
            rt = {FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ZERO,
                  D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
        blendDesc.RenderTarget[0].RenderTargetWriteMask = c.firstWriteMask;
        DrawRef<ID3D11BlendState> blend;
        ASSERT_EQ(device->CreateBlendState(&blendDesc, blend.out()), S_OK);
        context->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
        context->RSSetViewports(1, &whole);
        context->PSSetShader(someTargets, nullptr, 0);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("target " + std::to_string(i));
            const bool written = (c.writes & (1u << i)) != 0;
            const UINT8 mask = i == 0 ? c.firstWriteMask : UINT8(D3D11_COLOR_WRITE_ENABLE_ALL);
            const std::vector<uint32_t> pixels = readBack<uint32_t>(targets[i]);
            EXPECT_EQ(wrongPixels(pixels, [&](UINT x, UINT) {
                          const uint8_t* under = x < 32 ? first[i] : cleared[i];
                          uint8_t rgba[4];
                          for (int k = 0; k < 4; ++k)
                              rgba[k] = written && (mask & (1u << k)) ? second[i][k] : under[k];
                          return drawTestRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
                      }),
                      0u);
        }
    }
}
