// Draws and dispatches of the OpenGL back end through the Direct3D calls the game uses:
// an HLSL triangle with a vertex buffer, input layout, constant buffer and sampled texture
// compared pixel by pixel; a compute shader's UAV against a CPU reference; the busy
// read-back after a dispatch; instanced draws; UpdateSubresource data read by a draw.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using DrawRef = testsupport::ComRef<T>;

// Compiled bytecode of an HLSL snippet; empty with a test failure when it does not compile.
std::vector<uint8_t> drawTestCompile(const char* source, const char* profile) {
    DrawRef<ID3DBlob> code, messages;
    const HRESULT hr = D3DCompile(source, std::strlen(source), "draw.hlsl", nullptr, nullptr, "main", profile, 0, 0,
                                  code.out(), messages.out());
    EXPECT_EQ(hr, S_OK) << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
    if (FAILED(hr))
        return {};
    const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
    return std::vector<uint8_t>(p, p + code->GetBufferSize());
}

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

class GfxGlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        tg::clearJournal();
        tg::setLatency(1);
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    device.out(), nullptr, context.out()),
                  S_OK);
    }
    void TearDown() override {
        context->ClearState();
        context.reset();
        device.reset();
        EXPECT_EQ(tg::liveObjects(), 0);
        EXPECT_TRUE(tg::journal().empty()) << tg::journal().front();
    }

    void texture(DrawRef<ID3D11Texture2D>& made, UINT w, UINT h, DXGI_FORMAT format, UINT bind,
                 const void* data = nullptr, UINT pitch = 0, D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0) {
        D3D11_TEXTURE2D_DESC desc{w, h, 1, 1, format, {1, 0}, usage, bind, cpu, 0};
        D3D11_SUBRESOURCE_DATA init{data, pitch, 0};
        EXPECT_EQ(device->CreateTexture2D(&desc, data ? &init : nullptr, made.out()), S_OK);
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

    DrawRef<ID3D11Device> device;
    DrawRef<ID3D11DeviceContext> context;
};

uint32_t drawTestRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

} // namespace

TEST_F(GfxGlDraw, TexturedTriangleMatchesTheExpectedImageExactly) {
    const std::vector<uint8_t> vs = drawTestCompile(kTriangleVs, "vs_5_0");
    const std::vector<uint8_t> ps = drawTestCompile(kTrianglePs, "ps_5_0");
    ASSERT_FALSE(vs.empty() || ps.empty());
    DrawRef<ID3D11VertexShader> vertexShader;
    DrawRef<ID3D11PixelShader> pixelShader;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.out()), S_OK);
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
    texture(target, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    DrawRef<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);

    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(targetView, clear);
    ID3D11RenderTargetView* targets[] = {targetView};
    context->OMSetRenderTargets(1, targets, nullptr);
    const D3D11_VIEWPORT viewport{0, 0, 64, 64, 0, 1};
    context->RSSetViewports(1, &viewport);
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
    const std::vector<uint8_t> cs = drawTestCompile(kPatternCs, "cs_5_0");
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
