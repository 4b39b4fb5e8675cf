// What the full-screen passes need of the OpenGL back end: typed buffer views read and
// written by compute shaders (R32_UINT and R32_FLOAT, atomics included) with group-shared
// memory, half-float and packed-float targets written by draws and by UAVs, and dynamic
// volume textures filled through Map and sampled by a shader.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/CompileHlsl.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using CsRef = testsupport::ComRef<T>;

// Sums of 64 values per group through a tree in group-shared memory, and a 16-bin histogram
// gathered per group in group-shared memory and added into a typed UAV atomically.
const char* const kComputeTestReduceCs = R"(
Buffer<float> values : register(t0);
RWBuffer<uint> histogram : register(u0);
RWBuffer<float> sums : register(u1);
groupshared float partial[64];
groupshared uint bins[16];
[numthreads(64, 1, 1)]
void main(uint3 id : SV_DispatchThreadID, uint index : SV_GroupIndex, uint3 group : SV_GroupID) {
    if (index < 16)
        bins[index] = 0;
    GroupMemoryBarrierWithGroupSync();
    const float v = values[id.x];
    partial[index] = v;
    uint previous;
    InterlockedAdd(bins[uint(v) & 15], 1, previous);
    GroupMemoryBarrierWithGroupSync();
    for (uint step = 32; step > 0; step >>= 1) {
        if (index < step)
            partial[index] += partial[index + step];
        GroupMemoryBarrierWithGroupSync();
    }
    if (index == 0)
        sums[group.x] = partial[0];
    if (index < 16)
        InterlockedAdd(histogram[index], bins[index], previous);
})";

const char* const kComputeTestScreenVs = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 p = float2((id << 1) & 2, id & 2);
    return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
})";

const char* const kComputeTestColourPs = R"(
cbuffer Colour : register(b0) { float4 colour; };
float4 main(float4 pos : SV_Position) : SV_Target { return colour; })";

const char* const kComputeTestFill4Cs = R"(
cbuffer Colour : register(b0) { float4 colour; };
RWTexture2D<float4> target : register(u0);
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = colour; })";

const char* const kComputeTestFill3Cs = R"(
cbuffer Colour : register(b0) { float4 colour; };
RWTexture2D<float3> target : register(u0);
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = colour.rgb; })";

// Every texel of a 16^3 volume, sampled at its centre, packed as RGBA8 into a typed UAV.
const char* const kComputeTestVolumeCs = R"(
Texture3D<float4> volume : register(t0);
SamplerState linearClamp : register(s0);
RWBuffer<uint> texels : register(u0);
[numthreads(16, 16, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    const float4 c = volume.SampleLevel(linearClamp, (float3(id) + 0.5) / 16.0, 0);
    const uint4 b = uint4(round(saturate(c) * 255.0));
    texels[id.x + id.y * 16 + id.z * 256] = b.r | (b.g << 8) | (b.b << 16) | (b.a << 24);
})";

float computeTestHalf(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float magnitude = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                          : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

// Unsigned small floats of R11G11B10: 5 exponent bits (bias 15) over 6 or 5 mantissa bits.
float computeTestSmallFloat(uint32_t bits, int mantissaBits) {
    const uint32_t mantissa = bits & ((1u << mantissaBits) - 1), exponent = bits >> mantissaBits;
    if (exponent == 0)
        return std::ldexp(float(mantissa), -14 - mantissaBits);
    return std::ldexp(float(mantissa | (1u << mantissaBits)), int(exponent) - 15 - mantissaBits);
}

// The texel at `p` as four floats (alpha 1 where the format has none).
std::array<float, 4> computeTestDecode(DXGI_FORMAT format, const uint8_t* p) {
    switch (format) {
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        uint16_t h[4];
        std::memcpy(h, p, 8);
        return {computeTestHalf(h[0]), computeTestHalf(h[1]), computeTestHalf(h[2]), computeTestHalf(h[3])};
    }
    case DXGI_FORMAT_R11G11B10_FLOAT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return {computeTestSmallFloat(v & 0x7FF, 6), computeTestSmallFloat((v >> 11) & 0x7FF, 6),
                computeTestSmallFloat(v >> 22, 5), 1.0f};
    }
    case DXGI_FORMAT_R16_FLOAT: {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return {computeTestHalf(h), 0.0f, 0.0f, 1.0f};
    }
    default:
        return {};
    }
}

class GfxGlCompute : public testsupport::GfxDeviceFixture {
protected:
    void TearDown() override {
        GfxDeviceFixture::TearDown();
        EXPECT_TRUE(tg::journal().empty()) << tg::journal().front();
    }

    void buffer(CsRef<ID3D11Buffer>& made, UINT bytes, UINT bind, const void* data) {
        D3D11_BUFFER_DESC desc{bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 4};
        D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&desc, data ? &init : nullptr, made.out()), S_OK);
    }
    void typedViews(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT count, CsRef<ID3D11ShaderResourceView>* srv,
                    CsRef<ID3D11UnorderedAccessView>* uav) {
        if (srv) {
            D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
            desc.Format = format;
            desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
            desc.Buffer.NumElements = count;
            ASSERT_EQ(device->CreateShaderResourceView(buffer, &desc, srv->out()), S_OK);
        }
        if (uav) {
            D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
            desc.Format = format;
            desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
            desc.Buffer.NumElements = count;
            ASSERT_EQ(device->CreateUnorderedAccessView(buffer, &desc, uav->out()), S_OK);
        }
    }
    void screenShaders(const char* vsSource, const char* psSource, CsRef<ID3D11VertexShader>& vs,
                       CsRef<ID3D11PixelShader>& ps) {
        const std::vector<uint8_t> vsBytes = testsupport::compileHlsl(vsSource, "vs_5_0"),
                                   psBytes = testsupport::compileHlsl(psSource, "ps_5_0");
        ASSERT_FALSE(vsBytes.empty() || psBytes.empty());
        ASSERT_EQ(device->CreateVertexShader(vsBytes.data(), vsBytes.size(), nullptr, vs.out()), S_OK);
        ASSERT_EQ(device->CreatePixelShader(psBytes.data(), psBytes.size(), nullptr, ps.out()), S_OK);
    }
    // The two colours the draw-and-dispatch tests alternate, one constant buffer each.
    static constexpr float colours[2][4] = {{1.5f, 0.25f, 3.0f, 0.5f}, {0.125f, 2.0f, 0.75f, 1.0f}};
    void twoColours(CsRef<ID3D11Buffer> (&made)[2]) {
        const D3D11_BUFFER_DESC desc{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        for (int i = 0; i < 2; ++i) {
            const D3D11_SUBRESOURCE_DATA init{colours[i], 0, 0};
            ASSERT_EQ(device->CreateBuffer(&desc, &init, made[i].out()), S_OK);
        }
    }
    // A square view and the screen triangle's shaders bound.
    void screenPass(UINT size, ID3D11VertexShader* vs, ID3D11PixelShader* ps) {
        const D3D11_VIEWPORT viewport{0, 0, float(size), float(size), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
    }
    void computeShader(const char* source, CsRef<ID3D11ComputeShader>& made) {
        const std::vector<uint8_t> cs = testsupport::compileHlsl(source, "cs_5_0");
        ASSERT_FALSE(cs.empty());
        ASSERT_EQ(device->CreateComputeShader(cs.data(), cs.size(), nullptr, made.out()), S_OK);
    }
    // The buffer's bytes through a staging copy.
    std::vector<uint8_t> readBuffer(ID3D11Buffer* source) {
        D3D11_BUFFER_DESC desc;
        source->GetDesc(&desc);
        D3D11_BUFFER_DESC stagingDesc{desc.ByteWidth, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
        CsRef<ID3D11Buffer> staging;
        EXPECT_EQ(device->CreateBuffer(&stagingDesc, nullptr, staging.out()), S_OK);
        if (!staging)
            return {};
        context->CopyResource(staging, source);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint8_t> out(desc.ByteWidth);
        std::memcpy(out.data(), mapped.pData, out.size());
        context->Unmap(staging, 0);
        return out;
    }
    std::vector<uint8_t> readTexture(ID3D11Texture2D* source, UINT texelBytes) {
        D3D11_TEXTURE2D_DESC desc;
        source->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        CsRef<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
        if (!staging)
            return {};
        context->CopyResource(staging, source);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint8_t> out(size_t(desc.Width) * desc.Height * texelBytes);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out[size_t(y) * desc.Width * texelBytes],
                        static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch, desc.Width * texelBytes);
        context->Unmap(staging, 0);
        return out;
    }
};

} // namespace

TEST_F(GfxGlCompute, TypedBufferViewsAndGroupSharedMemoryCarryAReduction) {
    constexpr UINT kGroups = 4, kCount = kGroups * 64;
    std::vector<float> values(kCount);
    for (UINT i = 0; i < kCount; ++i)
        values[i] = float((i * 37u + 5u) % 23u) + 0.25f;
    std::vector<uint32_t> startBins(16, 1000u); // the shader adds to what the buffer holds
    CsRef<ID3D11Buffer> valueBuffer, histogram, sums;
    ASSERT_NO_FATAL_FAILURE(buffer(valueBuffer, kCount * 4, D3D11_BIND_SHADER_RESOURCE, values.data()));
    ASSERT_NO_FATAL_FAILURE(
        buffer(histogram, 16 * 4, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, startBins.data()));
    ASSERT_NO_FATAL_FAILURE(buffer(sums, kGroups * 4, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, nullptr));
    CsRef<ID3D11ShaderResourceView> valueView;
    CsRef<ID3D11UnorderedAccessView> histogramView, sumView;
    ASSERT_NO_FATAL_FAILURE(typedViews(valueBuffer, DXGI_FORMAT_R32_FLOAT, kCount, &valueView, nullptr));
    ASSERT_NO_FATAL_FAILURE(typedViews(histogram, DXGI_FORMAT_R32_UINT, 16, nullptr, &histogramView));
    ASSERT_NO_FATAL_FAILURE(typedViews(sums, DXGI_FORMAT_R32_FLOAT, kGroups, nullptr, &sumView));
    CsRef<ID3D11ComputeShader> shader;
    ASSERT_NO_FATAL_FAILURE(computeShader(kComputeTestReduceCs, shader));

    context->CSSetShader(shader, nullptr, 0);
    ID3D11ShaderResourceView* srvs[] = {valueView};
    context->CSSetShaderResources(0, 1, srvs);
    ID3D11UnorderedAccessView* uavs[] = {histogramView, sumView};
    context->CSSetUnorderedAccessViews(0, 2, uavs, nullptr);
    context->Dispatch(kGroups, 1, 1);
    context->Dispatch(kGroups, 1, 1); // the histogram accumulates, the sums are rewritten

    std::vector<uint32_t> expectedBins = startBins;
    float expectedSums[kGroups] = {};
    for (UINT i = 0; i < kCount; ++i) {
        expectedBins[uint32_t(values[i]) & 15] += 2;
        expectedSums[i / 64] += values[i];
    }
    const std::vector<uint8_t> binBytes = readBuffer(histogram), sumBytes = readBuffer(sums);
    ASSERT_EQ(binBytes.size(), 64u);
    ASSERT_EQ(sumBytes.size(), kGroups * 4);
    std::vector<uint32_t> bins(16);
    std::memcpy(bins.data(), binBytes.data(), 64);
    EXPECT_EQ(bins, expectedBins);
    for (UINT g = 0; g < kGroups; ++g) {
        float sum;
        std::memcpy(&sum, &sumBytes[g * 4], 4);
        EXPECT_FLOAT_EQ(sum, expectedSums[g]) << "group " << g;
    }
}

namespace {

struct ComputeTestTargetCase {
    DXGI_FORMAT format;
    UINT texelBytes;
    bool hasAlpha;
    const char* fillCs; // a compute fill through a UAV of the format, or none
};

} // namespace

TEST_F(GfxGlCompute, HalfAndPackedFloatTargetsKeepWhatDrawsAndComputeWrite) {
    const ComputeTestTargetCase cases[] = {
        {DXGI_FORMAT_R16G16B16A16_FLOAT, 8, true, kComputeTestFill4Cs},
        {DXGI_FORMAT_R11G11B10_FLOAT, 4, false, kComputeTestFill3Cs},
        {DXGI_FORMAT_R16_FLOAT, 2, false, nullptr},
    };
    // Above 1 and exactly representable in every format.
    const float drawn[4] = {1.5f, 0.25f, 3.0f, 0.5f}, written[4] = {6.0f, 0.125f, 0.75f, 2.0f};
    CsRef<ID3D11VertexShader> vs;
    CsRef<ID3D11PixelShader> ps;
    ASSERT_NO_FATAL_FAILURE(screenShaders(kComputeTestScreenVs, kComputeTestColourPs, vs, ps));

    for (const ComputeTestTargetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const UINT bind = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE |
                          (c.fillCs ? D3D11_BIND_UNORDERED_ACCESS : 0u);
        D3D11_TEXTURE2D_DESC desc{16, 16, 1, 1, c.format, {1, 0}, D3D11_USAGE_DEFAULT, bind, 0, 0};
        CsRef<ID3D11Texture2D> target;
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, target.out()), S_OK);
        CsRef<ID3D11RenderTargetView> targetView;
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
        CsRef<ID3D11Buffer> colour;
        D3D11_BUFFER_DESC cbDesc{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA init{drawn, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&cbDesc, &init, colour.out()), S_OK);

        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, 16, 16, 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
        ID3D11Buffer* cbs[] = {colour};
        context->PSSetConstantBuffers(0, 1, cbs);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);

        std::vector<uint8_t> bytes = readTexture(target, c.texelBytes);
        std::array<float, 4> texel = computeTestDecode(c.format, &bytes[(5 * 16 + 7) * c.texelBytes]);
        EXPECT_EQ(texel[0], drawn[0]);
        if (c.format != DXGI_FORMAT_R16_FLOAT) {
            EXPECT_EQ(texel[1], drawn[1]);
            EXPECT_EQ(texel[2], drawn[2]);
        }
        EXPECT_EQ(texel[3], c.hasAlpha ? drawn[3] : 1.0f);
        if (!c.fillCs)
            continue;

        CsRef<ID3D11ComputeShader> fill;
        ASSERT_NO_FATAL_FAILURE(computeShader(c.fillCs, fill));
        CsRef<ID3D11UnorderedAccessView> uav;
        ASSERT_EQ(device->CreateUnorderedAccessView(target, nullptr, uav.out()), S_OK);
        CsRef<ID3D11Buffer> writtenColour;
        D3D11_SUBRESOURCE_DATA writtenInit{written, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&cbDesc, &writtenInit, writtenColour.out()), S_OK);
        context->CSSetShader(fill, nullptr, 0);
        ID3D11Buffer* writtenCbs[] = {writtenColour};
        context->CSSetConstantBuffers(0, 1, writtenCbs);
        ID3D11UnorderedAccessView* uavs[] = {uav};
        context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
        context->Dispatch(2, 2, 1);
        ID3D11UnorderedAccessView* none[] = {nullptr};
        context->CSSetUnorderedAccessViews(0, 1, none, nullptr);

        bytes = readTexture(target, c.texelBytes);
        size_t wrong = 0;
        for (UINT i = 0; i < 256; ++i) {
            texel = computeTestDecode(c.format, &bytes[i * c.texelBytes]);
            const bool bad = texel[0] != written[0] || texel[1] != written[1] || texel[2] != written[2] ||
                             texel[3] != (c.hasAlpha ? written[3] : 1.0f);
            if (bad && wrong++ < 2)
                ADD_FAILURE() << "texel " << i << ": " << texel[0] << " " << texel[1] << " " << texel[2] << " "
                              << texel[3];
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(GfxGlCompute, DynamicVolumeTexturesTakeEachMappedTableAndShadersSampleIt) {
    D3D11_TEXTURE3D_DESC desc{16, 16, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DYNAMIC,
                              D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE, 0};
    CsRef<ID3D11Texture3D> volume;
    ASSERT_EQ(device->CreateTexture3D(&desc, nullptr, volume.out()), S_OK);
    CsRef<ID3D11ShaderResourceView> volumeView;
    ASSERT_EQ(device->CreateShaderResourceView(volume, nullptr, volumeView.out()), S_OK);
    CsRef<ID3D11Buffer> texels;
    ASSERT_NO_FATAL_FAILURE(buffer(texels, 4096 * 4, D3D11_BIND_UNORDERED_ACCESS, nullptr));
    CsRef<ID3D11UnorderedAccessView> texelView;
    ASSERT_NO_FATAL_FAILURE(typedViews(texels, DXGI_FORMAT_R32_UINT, 4096, nullptr, &texelView));
    CsRef<ID3D11ComputeShader> shader;
    ASSERT_NO_FATAL_FAILURE(computeShader(kComputeTestVolumeCs, shader));
    D3D11_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
    CsRef<ID3D11SamplerState> sampler;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, sampler.out()), S_OK);

    // Two tables in turn: the second map discards the first, and the shader sees only it.
    for (uint32_t seed : {1u, 7u}) {
        SCOPED_TRACE(seed);
        std::vector<uint32_t> expected(4096);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(volume, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        ASSERT_GE(mapped.RowPitch, 64u);
        ASSERT_GE(mapped.DepthPitch, 16 * mapped.RowPitch);
        for (uint32_t z = 0; z < 16; ++z)
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 16; ++x) {
                    const uint32_t texel = ((x * 17 + seed) & 0xFF) | ((y * 13 + seed) & 0xFF) << 8 |
                                           ((z * 11 + seed) & 0xFF) << 16 | ((x + y + z + seed) & 0xFF) << 24;
                    expected[x + y * 16 + z * 256] = texel;
                    std::memcpy(static_cast<uint8_t*>(mapped.pData) + z * mapped.DepthPitch + y * mapped.RowPitch + x * 4,
                                &texel, 4);
                }
        context->Unmap(volume, 0);

        context->CSSetShader(shader, nullptr, 0);
        ID3D11ShaderResourceView* srvs[] = {volumeView};
        context->CSSetShaderResources(0, 1, srvs);
        ID3D11SamplerState* samplers[] = {sampler};
        context->CSSetSamplers(0, 1, samplers);
        ID3D11UnorderedAccessView* uavs[] = {texelView};
        context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
        context->Dispatch(1, 1, 16);

        const std::vector<uint8_t> bytes = readBuffer(texels);
        ASSERT_EQ(bytes.size(), 4096u * 4);
        std::vector<uint32_t> got(4096);
        std::memcpy(got.data(), bytes.data(), bytes.size());
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i] && wrong++ < 5)
                ADD_FAILURE() << "texel " << i << ": " << std::hex << got[i] << " expected " << expected[i];
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {

// Counts the texels of t0 that are not the colour of b0.
const char* const kComputeTestCountOtherCs = R"(
cbuffer Colour : register(b0) { float4 colour; };
Texture2D<float4> source : register(t0);
RWBuffer<uint> counts : register(u0);
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    uint previous;
    if (any(source.Load(int3(id.xy, 0)) != colour))
        InterlockedAdd(counts[0], 1, previous);
})";

} // namespace

// The rasteriser draws a target's scene on its threads and a dispatch runs on others: a
// dispatch right after a draw, with no barrier between them, reads what the draw wrote.
TEST_F(GfxGlCompute, ADispatchAfterADrawSamplesWhatTheDrawWrote) {
    constexpr UINT kSize = 256, kRounds = 8;
    CsRef<ID3D11VertexShader> vs;
    CsRef<ID3D11PixelShader> ps;
    ASSERT_NO_FATAL_FAILURE(screenShaders(kComputeTestScreenVs, kComputeTestColourPs, vs, ps));
    CsRef<ID3D11ComputeShader> count;
    ASSERT_NO_FATAL_FAILURE(computeShader(kComputeTestCountOtherCs, count));
    D3D11_TEXTURE2D_DESC desc{kSize, kSize, 1, 1, DXGI_FORMAT_R16G16B16A16_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    CsRef<ID3D11Texture2D> target;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, target.out()), S_OK);
    CsRef<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
    CsRef<ID3D11ShaderResourceView> targetRead;
    ASSERT_EQ(device->CreateShaderResourceView(target, nullptr, targetRead.out()), S_OK);
    CsRef<ID3D11Buffer> colourBuffers[2];
    ASSERT_NO_FATAL_FAILURE(twoColours(colourBuffers));
    const std::vector<uint32_t> zeros(kRounds, 0u);
    CsRef<ID3D11Buffer> counts;
    ASSERT_NO_FATAL_FAILURE(buffer(counts, kRounds * 4, D3D11_BIND_UNORDERED_ACCESS, zeros.data()));

    screenPass(kSize, vs, ps);
    context->CSSetShader(count, nullptr, 0);
    std::vector<CsRef<ID3D11UnorderedAccessView>> countViews(kRounds);
    for (UINT round = 0; round < kRounds; ++round) {
        D3D11_UNORDERED_ACCESS_VIEW_DESC uavDesc{};
        uavDesc.Format = DXGI_FORMAT_R32_UINT;
        uavDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        uavDesc.Buffer.FirstElement = round;
        uavDesc.Buffer.NumElements = 1;
        ASSERT_EQ(device->CreateUnorderedAccessView(counts, &uavDesc, countViews[round].out()), S_OK);
    }
    for (UINT round = 0; round < kRounds; ++round) {
        ID3D11Buffer* colour[] = {colourBuffers[round % 2]};
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        context->PSSetConstantBuffers(0, 1, colour);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        ID3D11ShaderResourceView* srvs[] = {targetRead};
        context->CSSetShaderResources(0, 1, srvs);
        context->CSSetConstantBuffers(0, 1, colour);
        ID3D11UnorderedAccessView* uavs[] = {countViews[round]};
        context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
        context->Dispatch(kSize / 8, kSize / 8, 1);
        ID3D11ShaderResourceView* noSrv[] = {nullptr};
        context->CSSetShaderResources(0, 1, noSrv);
        ID3D11UnorderedAccessView* noUav[] = {nullptr};
        context->CSSetUnorderedAccessViews(0, 1, noUav, nullptr);
    }
    const std::vector<uint8_t> bytes = readBuffer(counts);
    ASSERT_EQ(bytes.size(), kRounds * 4);
    std::vector<uint32_t> others(kRounds);
    std::memcpy(others.data(), bytes.data(), bytes.size());
    EXPECT_EQ(others, zeros) << "texels of another colour in each round";
}

namespace {

// Copies t0 into the target, texel for texel, through some work that gives it back.
const char* const kComputeTestCopyPs = R"(
Texture2D<float4> source : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target {
    float4 c = source.Load(int3(pos.xy, 0));
    float4 r = c;
    for (int i = 0; i < 16; ++i)
        r = r * 0.5 + c * 0.5;
    return r;
})";

} // namespace

// A dispatch that writes a texture the draw before it reads leaves the draw what it read.
TEST_F(GfxGlCompute, ADispatchAfterADrawLeavesItWhatItRead) {
    constexpr UINT kSize = 256, kRounds = 4;
    CsRef<ID3D11VertexShader> vs;
    CsRef<ID3D11PixelShader> ps;
    ASSERT_NO_FATAL_FAILURE(screenShaders(kComputeTestScreenVs, kComputeTestCopyPs, vs, ps));
    CsRef<ID3D11ComputeShader> fill;
    ASSERT_NO_FATAL_FAILURE(computeShader(kComputeTestFill4Cs, fill));
    D3D11_TEXTURE2D_DESC desc{kSize, kSize, 1, 1, DXGI_FORMAT_R16G16B16A16_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    CsRef<ID3D11Texture2D> source, target;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, source.out()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, target.out()), S_OK);
    CsRef<ID3D11ShaderResourceView> sourceRead;
    ASSERT_EQ(device->CreateShaderResourceView(source, nullptr, sourceRead.out()), S_OK);
    CsRef<ID3D11UnorderedAccessView> sourceWrite;
    ASSERT_EQ(device->CreateUnorderedAccessView(source, nullptr, sourceWrite.out()), S_OK);
    CsRef<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
    CsRef<ID3D11Buffer> colourBuffers[2];
    ASSERT_NO_FATAL_FAILURE(twoColours(colourBuffers));
    screenPass(kSize, vs, ps);
    context->CSSetShader(fill, nullptr, 0);
    const auto fillSource = [&](int colour) {
        ID3D11Buffer* cb[] = {colourBuffers[colour]};
        context->CSSetConstantBuffers(0, 1, cb);
        ID3D11UnorderedAccessView* uavs[] = {sourceWrite};
        context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
        context->Dispatch(kSize / 8, kSize / 8, 1);
        ID3D11UnorderedAccessView* noUav[] = {nullptr};
        context->CSSetUnorderedAccessViews(0, 1, noUav, nullptr);
    };
    size_t wrong = 0;
    for (UINT round = 0; round < kRounds; ++round) {
        fillSource(round % 2);
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        ID3D11ShaderResourceView* srvs[] = {sourceRead};
        context->PSSetShaderResources(0, 1, srvs);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        ID3D11ShaderResourceView* noSrv[] = {nullptr};
        context->PSSetShaderResources(0, 1, noSrv);
        fillSource(1 - round % 2);
        const std::vector<uint8_t> bytes = readTexture(target, 8);
        ASSERT_EQ(bytes.size(), size_t(kSize) * kSize * 8);
        for (UINT i = 0; i < kSize * kSize; ++i) {
            const std::array<float, 4> texel = computeTestDecode(DXGI_FORMAT_R16G16B16A16_FLOAT, &bytes[i * 8]);
            const float* expected = colours[round % 2];
            if (texel[0] != expected[0] || texel[1] != expected[1] || texel[2] != expected[2] || texel[3] != expected[3])
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u) << "texels drawn from what the dispatch after the draw wrote";
}
