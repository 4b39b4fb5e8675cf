// The stages and formats the terrain, water and vegetation draw with, through the Direct3D calls
// on the OpenGL back end: a geometry shader that turns indexed points (no vertex buffer) into
// quads from an R8_UINT and an R16_FLOAT texture; hull and domain stages over four-point
// patches; a compute shader that reduces through group-shared memory; a typeless texture
// drawn through a UNORM target view and read through an sRGB resource view.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/CompileHlsl.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using StageRef = testsupport::ComRef<T>;

class GfxGlStages : public testsupport::GfxDeviceFixture {
protected:
    void TearDown() override {
        noCull.reset();
        GfxDeviceFixture::TearDown();
        EXPECT_TRUE(tg::journal().empty()) << tg::journal().front();
    }
    void texture(StageRef<ID3D11Texture2D>& made, UINT w, UINT h, DXGI_FORMAT format, UINT bind,
                 const void* data = nullptr, UINT pitch = 0, D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0) {
        D3D11_TEXTURE2D_DESC desc{w, h, 1, 1, format, {1, 0}, usage, bind, cpu, 0};
        D3D11_SUBRESOURCE_DATA init{data, pitch, 0};
        ASSERT_EQ(device->CreateTexture2D(&desc, data ? &init : nullptr, made.out()), S_OK);
    }
    void buffer(StageRef<ID3D11Buffer>& made, UINT bytes, UINT bind, const void* data) {
        D3D11_BUFFER_DESC desc{bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&desc, data ? &init : nullptr, made.out()), S_OK);
    }
    // A size x size R32G32B32A32_FLOAT target cleared to 0, bound with a full viewport.
    void bindTarget(StageRef<ID3D11Texture2D>& target, StageRef<ID3D11RenderTargetView>& view, UINT size) {
        ASSERT_NO_FATAL_FAILURE(texture(target, size, size, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_RENDER_TARGET));
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, view.out()), S_OK);
        const float zero[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(view, zero);
        ID3D11RenderTargetView* targets[] = {view};
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(size), float(size), 0, 1};
        context->RSSetViewports(1, &viewport);
        D3D11_RASTERIZER_DESC raster{};
        raster.FillMode = D3D11_FILL_SOLID;
        raster.CullMode = D3D11_CULL_NONE;
        raster.DepthClipEnable = TRUE;
        ASSERT_EQ(device->CreateRasterizerState(&raster, noCull.out()), S_OK);
        context->RSSetState(noCull);
    }
    template <class T>
    std::vector<T> readBack(ID3D11Texture2D* source) {
        D3D11_TEXTURE2D_DESC desc;
        source->GetDesc(&desc);
        StageRef<ID3D11Texture2D> staging;
        texture(staging, desc.Width, desc.Height, desc.Format, 0, nullptr, 0, D3D11_USAGE_STAGING,
                D3D11_CPU_ACCESS_READ);
        context->CopyResource(staging, source);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<T> out(size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(out.data() + size_t(y) * desc.Width,
                        static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch, desc.Width * sizeof(T));
        context->Unmap(staging, 0);
        return out;
    }

    StageRef<ID3D11RasterizerState> noCull;
};

struct Float4 {
    float v[4];
};

// Each point is a cell number of a 4x4 grid; the geometry shader makes the cell's quad in an
// 8x8-pixel square and colours it with the cell's layer byte and its height.
const char* const kCellVs = R"(
uint main(uint id : SV_VertexID) : TEXCOORD0 { return id; })";

const char* const kCellGs = R"(
Texture2D<uint> texLayers : register(t0);
Texture2D<float> texHeight : register(t1);
struct Out { float4 pos : SV_Position; nointerpolation float2 value : TEXCOORD0; };
[maxvertexcount(4)]
void main(point uint cell[1] : TEXCOORD0, inout TriangleStream<Out> stream) {
    uint x = cell[0] % 4u, y = cell[0] / 4u;
    Out o;
    o.value = float2(texLayers.Load(int3(x, y, 0)), texHeight.Load(int3(x, y, 0)));
    [unroll] for (uint k = 0; k < 4; ++k) {
        float2 p = float2(x + (k & 1u), y + (k >> 1)) * 0.5 - 1.0;
        o.pos = float4(p.x, -p.y, 0.5, 1.0);
        stream.Append(o);
    }
    stream.RestartStrip();
})";

const char* const kValuePs = R"(
float4 main(float4 pos : SV_Position, nointerpolation float2 value : TEXCOORD0) : SV_Target {
    return float4(value, 1, 1);
})";

} // namespace

TEST_F(GfxGlStages, GeometryShaderBuildsCellsFromIndexedPointsAndIntegerAndHalfTextures) {
    const std::vector<uint8_t> vs = testsupport::compileHlsl(kCellVs, "vs_5_0"), gs = testsupport::compileHlsl(kCellGs, "gs_5_0"),
                               ps = testsupport::compileHlsl(kValuePs, "ps_5_0");
    ASSERT_FALSE(vs.empty() || gs.empty() || ps.empty());
    StageRef<ID3D11VertexShader> vertexShader;
    StageRef<ID3D11GeometryShader> geometryShader;
    StageRef<ID3D11PixelShader> pixelShader;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
    ASSERT_EQ(device->CreateGeometryShader(gs.data(), gs.size(), nullptr, geometryShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.out()), S_OK);

    uint8_t layers[16];
    uint16_t heights[16];
    for (int i = 0; i < 16; ++i) {
        layers[i] = static_cast<uint8_t>(255 - i * 7); // above 127: no signed reading
        heights[i] = static_cast<uint16_t>(0x3C00 + i * 0x40); // 1.0, 1.0625, ... as halves
    }
    StageRef<ID3D11Texture2D> layerTexture, heightTexture;
    ASSERT_NO_FATAL_FAILURE(texture(layerTexture, 4, 4, DXGI_FORMAT_R8_UINT, D3D11_BIND_SHADER_RESOURCE, layers, 4));
    ASSERT_NO_FATAL_FAILURE(
        texture(heightTexture, 4, 4, DXGI_FORMAT_R16_FLOAT, D3D11_BIND_SHADER_RESOURCE, heights, 8));
    StageRef<ID3D11ShaderResourceView> layerView, heightView;
    ASSERT_EQ(device->CreateShaderResourceView(layerTexture, nullptr, layerView.out()), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(heightTexture, nullptr, heightView.out()), S_OK);
    // Only cells 1, 6, 9 and 15 are drawn, in an order that is not their own.
    const uint32_t cells[] = {15, 1, 9, 6};
    StageRef<ID3D11Buffer> indices;
    ASSERT_NO_FATAL_FAILURE(buffer(indices, sizeof cells, D3D11_BIND_INDEX_BUFFER, cells));

    StageRef<ID3D11Texture2D> target;
    StageRef<ID3D11RenderTargetView> targetView;
    ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, 32));
    ID3D11Buffer* none = nullptr;
    const UINT zero = 0;
    context->IASetVertexBuffers(0, 1, &none, &zero, &zero);
    context->IASetIndexBuffer(indices, DXGI_FORMAT_R32_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->GSSetShader(geometryShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    ID3D11ShaderResourceView* views[] = {layerView, heightView};
    context->GSSetShaderResources(0, 2, views);
    context->DrawIndexed(4, 0, 0);
    context->GSSetShader(nullptr, nullptr, 0);

    const std::vector<Float4> pixels = readBack<Float4>(target);
    size_t wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int cell = (x / 8) + (y / 8) * 4;
            const bool drawn = cell == 1 || cell == 6 || cell == 9 || cell == 15;
            const Float4& p = pixels[size_t(y) * 32 + size_t(x)];
            const float layer = drawn ? float(layers[cell]) : 0.0f;
            const float height = drawn ? 1.0f + cell / 16.0f : 0.0f;
            if ((p.v[0] != layer || p.v[1] != height) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " cell " << cell << ": " << p.v[0] << "," << p.v[1];
        }
    EXPECT_EQ(wrong, 0u);
}

namespace {

// A quad patch of four control points; the domain shader places the tessellated vertex and
// passes the tessellation factor on, so the picture shows both the patch and its detail.
const char* const kPatchSource = R"(
cbuffer Tess : register(b0) { float4 factor; };
struct Point { float4 pos : POSITION; };
struct Patch { float edges[4] : SV_TessFactor; float inside[2] : SV_InsideTessFactor; };
Point vs_main(float4 pos : POSITION) { Point p; p.pos = pos; return p; }
Patch constants(InputPatch<Point, 4> ip) {
    Patch o;
    [unroll] for (int k = 0; k < 4; ++k) o.edges[k] = min(factor.x, MAX_TESS);
    o.inside[0] = o.inside[1] = min(factor.x, MAX_TESS);
    return o;
}
[domain("quad")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(4)]
[patchconstantfunc("constants")]
Point hs_main(InputPatch<Point, 4> ip, uint i : SV_OutputControlPointID) { return ip[i]; }
struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; float level : TEXCOORD1; };
[domain("quad")]
Out ds_main(Patch pc, float2 uv : SV_DomainLocation, const OutputPatch<Point, 4> cp) {
    Out o;
    float4 a = lerp(cp[0].pos, cp[1].pos, uv.x), b = lerp(cp[3].pos, cp[2].pos, uv.x);
    o.pos = lerp(a, b, uv.y);
    o.uv = uv;
    o.level = pc.inside[0];
    return o;
}
float4 ps_main(float4 pos : SV_Position, float2 uv : TEXCOORD0, float level : TEXCOORD1) : SV_Target {
    return float4(uv, level, 1);
})";

std::vector<uint8_t> stageEntry(const std::string& source, const char* entry, const char* profile) {
    StageRef<ID3DBlob> code, messages;
    const HRESULT hr = D3DCompile(source.data(), source.size(), "water.hlsl", nullptr, nullptr, entry, profile, 0, 0,
                                  code.out(), messages.out());
    EXPECT_EQ(hr, S_OK) << entry << ": " << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
    if (FAILED(hr))
        return {};
    const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
    return std::vector<uint8_t>(p, p + code->GetBufferSize());
}

} // namespace

TEST_F(GfxGlStages, HullAndDomainStagesTessellateFourPointPatchesUpToTheirLimit) {
    // Two hull shaders of one source, as the water quality picks them.
    const std::string high = "#define MAX_TESS 32\n" + std::string(kPatchSource);
    const std::string low = "#define MAX_TESS 1\n" + std::string(kPatchSource);
    const std::vector<uint8_t> vs = stageEntry(high, "vs_main", "vs_5_0"), hsHigh = stageEntry(high, "hs_main", "hs_5_0"),
                               hsLow = stageEntry(low, "hs_main", "hs_5_0"), ds = stageEntry(high, "ds_main", "ds_5_0"),
                               ps = stageEntry(high, "ps_main", "ps_5_0");
    ASSERT_FALSE(vs.empty() || hsHigh.empty() || hsLow.empty() || ds.empty() || ps.empty());
    StageRef<ID3D11VertexShader> vertexShader;
    StageRef<ID3D11HullShader> highHull, lowHull;
    StageRef<ID3D11DomainShader> domainShader;
    StageRef<ID3D11PixelShader> pixelShader;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
    ASSERT_EQ(device->CreateHullShader(hsHigh.data(), hsHigh.size(), nullptr, highHull.out()), S_OK);
    ASSERT_EQ(device->CreateHullShader(hsLow.data(), hsLow.size(), nullptr, lowHull.out()), S_OK);
    ASSERT_EQ(device->CreateDomainShader(ds.data(), ds.size(), nullptr, domainShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.out()), S_OK);
    const D3D11_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0,
                                           D3D11_INPUT_PER_VERTEX_DATA, 0};
    StageRef<ID3D11InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(&element, 1, vs.data(), vs.size(), layout.out()), S_OK);

    // Control points in the order the domain shader reads them: 0-1 along the top, 3-2 below;
    // the patch covers the left half of the target, the right half stays clear.
    const float points[] = {-1, 1, 0.5f, 1, 0, 1, 0.5f, 1, 0, -1, 0.5f, 1, -1, -1, 0.5f, 1};
    const uint32_t patchIndices[] = {0, 1, 2, 3};
    StageRef<ID3D11Buffer> vertexBuffer, indexBuffer, tessBuffer;
    ASSERT_NO_FATAL_FAILURE(buffer(vertexBuffer, sizeof points, D3D11_BIND_VERTEX_BUFFER, points));
    ASSERT_NO_FATAL_FAILURE(buffer(indexBuffer, sizeof patchIndices, D3D11_BIND_INDEX_BUFFER, patchIndices));
    const float factor[4] = {8, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(buffer(tessBuffer, 16, D3D11_BIND_CONSTANT_BUFFER, factor));

    struct Case {
        ID3D11HullShader* hull;
        float level;
    };
    const Case cases[] = {{highHull, 8.0f}, {lowHull, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        StageRef<ID3D11Texture2D> target;
        StageRef<ID3D11RenderTargetView> targetView;
        ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, 32));
        context->IASetInputLayout(layout);
        ID3D11Buffer* vbs[] = {vertexBuffer};
        const UINT stride = 16, offset = 0;
        context->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
        context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->HSSetShader(c.hull, nullptr, 0);
        ID3D11Buffer* cbs[] = {tessBuffer};
        context->HSSetConstantBuffers(0, 1, cbs);
        context->DSSetShader(domainShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        context->DrawIndexed(4, 0, 0);
        context->HSSetShader(nullptr, nullptr, 0);
        context->DSSetShader(nullptr, nullptr, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

        const std::vector<Float4> pixels = readBack<Float4>(target);
        size_t wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const Float4& p = pixels[size_t(y) * 32 + size_t(x)];
                const bool inside = x < 16;
                // u runs along x, v down the rows; both linear over the patch at any level.
                const float u = (x + 0.5f) / 16.0f, v = (y + 0.5f) / 32.0f;
                const bool ok = inside ? std::fabs(p.v[0] - u) < 1e-3f && std::fabs(p.v[1] - v) < 1e-3f &&
                                             p.v[2] == c.level && p.v[3] == 1.0f
                                       : p.v[3] == 0.0f;
                if (!ok && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << p.v[0] << "," << p.v[1] << "," << p.v[2]
                                  << "," << p.v[3];
            }
        EXPECT_EQ(wrong, 0u);
    }
}

namespace {

// Each group of 64 threads finds the lowest and highest value of its 8x8 tile through
// group-shared memory, as a depth min-max pass does.
const char* const kTileMinMaxCs = R"(
Texture2D<float> source : register(t0);
RWTexture2D<float2> result : register(u0);
groupshared float lowest[64];
groupshared float highest[64];
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID, uint3 group : SV_GroupID, uint index : SV_GroupIndex) {
    float v = source.Load(int3(id.xy, 0));
    lowest[index] = v;
    highest[index] = v;
    GroupMemoryBarrierWithGroupSync();
    [unroll] for (uint step = 32u; step > 0u; step >>= 1) {
        if (index < step) {
            lowest[index] = min(lowest[index], lowest[index + step]);
            highest[index] = max(highest[index], highest[index + step]);
        }
        GroupMemoryBarrierWithGroupSync();
    }
    if (index == 0u)
        result[group.xy] = float2(lowest[0], highest[0]);
})";

} // namespace

TEST_F(GfxGlStages, GroupSharedReductionGivesEachTilesLowestAndHighestValue) {
    const std::vector<uint8_t> cs = testsupport::compileHlsl(kTileMinMaxCs, "cs_5_0");
    ASSERT_FALSE(cs.empty());
    StageRef<ID3D11ComputeShader> shader;
    ASSERT_EQ(device->CreateComputeShader(cs.data(), cs.size(), nullptr, shader.out()), S_OK);
    std::vector<float> values(32 * 32);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float((i * 7919) % 1009) * 0.5f - 100.0f;
    StageRef<ID3D11Texture2D> source, result;
    ASSERT_NO_FATAL_FAILURE(
        texture(source, 32, 32, DXGI_FORMAT_R32_FLOAT, D3D11_BIND_SHADER_RESOURCE, values.data(), 32 * 4));
    ASSERT_NO_FATAL_FAILURE(texture(result, 4, 4, DXGI_FORMAT_R32G32_FLOAT, D3D11_BIND_UNORDERED_ACCESS));
    StageRef<ID3D11ShaderResourceView> sourceView;
    StageRef<ID3D11UnorderedAccessView> resultView;
    ASSERT_EQ(device->CreateShaderResourceView(source, nullptr, sourceView.out()), S_OK);
    ASSERT_EQ(device->CreateUnorderedAccessView(result, nullptr, resultView.out()), S_OK);
    context->CSSetShader(shader, nullptr, 0);
    ID3D11ShaderResourceView* views[] = {sourceView};
    context->CSSetShaderResources(0, 1, views);
    ID3D11UnorderedAccessView* uavs[] = {resultView};
    context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
    context->Dispatch(4, 4, 1);
    ID3D11UnorderedAccessView* noUav = nullptr;
    context->CSSetUnorderedAccessViews(0, 1, &noUav, nullptr);

    struct Pair {
        float low, high;
    };
    const std::vector<Pair> pairs = readBack<Pair>(result);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            float low = 1e30f, high = -1e30f;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const float v = values[size_t(ty * 8 + y) * 32 + size_t(tx * 8 + x)];
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            EXPECT_EQ(pairs[size_t(ty) * 4 + size_t(tx)].low, low) << "tile " << tx << "," << ty;
            EXPECT_EQ(pairs[size_t(ty) * 4 + size_t(tx)].high, high) << "tile " << tx << "," << ty;
        }
}

namespace {

// Writes a colour that depends on the pixel; a second pass reads the texture back by Load.
const char* const kStageGradientPs = R"(
float4 main(float4 pos : SV_Position) : SV_Target {
    return float4((pos.x - 0.5) / 3.0, (pos.y - 0.5) / 3.0, 0.5, 1.0);
})";

const char* const kStageScreenVs = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 p = float2((id << 1) & 2, id & 2);
    return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
})";

const char* const kStageLoadPs = R"(
Texture2D<float4> source : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return source.Load(int3(pos.xy, 0)); })";

float stageSrgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

} // namespace

TEST_F(GfxGlStages, TypelessTextureTakesUnormTargetAndUavViewsAndDecodesThroughItsSrgbView) {
    const std::vector<uint8_t> vs = testsupport::compileHlsl(kStageScreenVs, "vs_5_0"),
                               gradient = testsupport::compileHlsl(kStageGradientPs, "ps_5_0"),
                               load = testsupport::compileHlsl(kStageLoadPs, "ps_5_0");
    ASSERT_FALSE(vs.empty() || gradient.empty() || load.empty());
    StageRef<ID3D11VertexShader> vertexShader;
    StageRef<ID3D11PixelShader> gradientShader, loadShader;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(gradient.data(), gradient.size(), nullptr, gradientShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(load.data(), load.size(), nullptr, loadShader.out()), S_OK);

    // The typeless texture takes a UNORM unordered-access view, a UNORM target view and an
    // sRGB resource view at once.
    StageRef<ID3D11Texture2D> pigment;
    ASSERT_NO_FATAL_FAILURE(
        texture(pigment, 4, 4, DXGI_FORMAT_R8G8B8A8_TYPELESS,
                D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS));
    D3D11_UNORDERED_ACCESS_VIEW_DESC uavDesc{};
    uavDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    uavDesc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    StageRef<ID3D11UnorderedAccessView> pigmentUav;
    EXPECT_EQ(device->CreateUnorderedAccessView(pigment, &uavDesc, pigmentUav.out()), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC rtvDesc{};
    rtvDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    rtvDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    StageRef<ID3D11RenderTargetView> pigmentRtv;
    ASSERT_EQ(device->CreateRenderTargetView(pigment, &rtvDesc, pigmentRtv.out()), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC srvDesc{};
    srvDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    srvDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srvDesc.Texture2D.MipLevels = 1;
    StageRef<ID3D11ShaderResourceView> pigmentSrv;
    ASSERT_EQ(device->CreateShaderResourceView(pigment, &srvDesc, pigmentSrv.out()), S_OK);

    ID3D11RenderTargetView* pigmentTargets[] = {pigmentRtv};
    context->OMSetRenderTargets(1, pigmentTargets, nullptr);
    const D3D11_VIEWPORT viewport{0, 0, 4, 4, 0, 1};
    context->RSSetViewports(1, &viewport);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(gradientShader, nullptr, 0);
    context->Draw(3, 0);

    StageRef<ID3D11Texture2D> target;
    StageRef<ID3D11RenderTargetView> targetView;
    ASSERT_NO_FATAL_FAILURE(bindTarget(target, targetView, 4));
    context->PSSetShader(loadShader, nullptr, 0);
    ID3D11ShaderResourceView* views[] = {pigmentSrv};
    context->PSSetShaderResources(0, 1, views);
    context->Draw(3, 0);

    const std::vector<uint32_t> stored = readBack<uint32_t>(pigment);
    const std::vector<Float4> read = readBack<Float4>(target);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const uint32_t texel = stored[size_t(y) * 4 + size_t(x)];
            // The UNORM target view stores the values as written...
            EXPECT_NEAR(float(texel & 0xFF), x / 3.0f * 255, 0.6f);
            EXPECT_NEAR(float((texel >> 8) & 0xFF), y / 3.0f * 255, 0.6f);
            EXPECT_NEAR(float((texel >> 16) & 0xFF), 0.5f * 255, 0.6f);
            EXPECT_EQ(texel >> 24, 255u);
            // ...and the sRGB resource view decodes the stored bytes to linear.
            const Float4& p = read[size_t(y) * 4 + size_t(x)];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p.v[k], stageSrgbToLinear(float((texel >> (8 * k)) & 0xFF) / 255), 2e-3f) << k;
            EXPECT_FLOAT_EQ(p.v[3], 1.0f);
        }
}
