// Dynamic buffers of the OpenGL back end: discarding maps while earlier draws still read
// the buffer's earlier contents, appends without overwrite, constant, vertex and shader-
// resource buffers rewritten for every draw of one frame, and copies of the last contents.
#include <plat/d3d11.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/CompileHlsl.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using DynRef = testsupport::ComRef<T>;

// Squares in pixel coordinates of a 64x64 target; each pixel stores (draw value, buffer value).
const char* const kDynamicVs = R"(
float4 main(float2 pos : POSITION) : SV_Position {
    return float4(pos.x / 32.0 - 1.0, 1.0 - pos.y / 32.0, 0.0, 1.0);
})";

const char* const kDynamicPs = R"(
cbuffer Draw : register(b2) { uint4 drawValue; };
Buffer<uint> values : register(t1);
uint2 main(float4 pos : SV_Position) : SV_Target {
    return uint2(drawValue.x, values[drawValue.y]);
})";

constexpr UINT kSide = 64, kSquare = 8;

class GfxGlDynamicBuffers : public testsupport::GfxDeviceFixture {
protected:
    void SetUp() override {
        GfxDeviceFixture::SetUp();
        const std::vector<uint8_t> vs = testsupport::compileHlsl(kDynamicVs, "vs_5_0");
        const std::vector<uint8_t> ps = testsupport::compileHlsl(kDynamicPs, "ps_5_0");
        ASSERT_FALSE(vs.empty() || ps.empty());
        ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.out()), S_OK);
        const D3D11_INPUT_ELEMENT_DESC element{
            "POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        ASSERT_EQ(device->CreateInputLayout(&element, 1, vs.data(), vs.size(), layout.out()), S_OK);
        ASSERT_NO_FATAL_FAILURE(newTarget());
        const D3D11_VIEWPORT viewport{0, 0, float(kSide), float(kSide), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
    }
    void TearDown() override {
        targetView.reset();
        target.reset();
        layout.reset();
        pixelShader.reset();
        vertexShader.reset();
        GfxDeviceFixture::TearDown();
        EXPECT_TRUE(tg::journal().empty()) << tg::journal().front();
    }

    void buffer(DynRef<ID3D11Buffer>& made, UINT bytes, UINT bind, D3D11_USAGE usage = D3D11_USAGE_DYNAMIC,
                UINT cpu = D3D11_CPU_ACCESS_WRITE) {
        D3D11_BUFFER_DESC desc{bytes, usage, bind, cpu, 0, 0};
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, made.out()), S_OK);
    }
    // A typed R32_UINT view of the buffer's elements, bound to the pixel stage's t1.
    void bindValues(DynRef<ID3D11ShaderResourceView>& view, ID3D11Buffer* values, UINT elements) {
        D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
        desc.Format = DXGI_FORMAT_R32_UINT;
        desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        desc.Buffer.NumElements = elements;
        EXPECT_EQ(device->CreateShaderResourceView(values, &desc, view.out()), S_OK);
        ID3D11ShaderResourceView* views[] = {view};
        context->PSSetShaderResources(1, 1, views);
    }
    void bindVertices(ID3D11Buffer* vertices) {
        ID3D11Buffer* vbs[] = {vertices};
        const UINT strides[] = {8}, offsets[] = {0};
        context->IASetVertexBuffers(0, 1, vbs, strides, offsets);
    }
    void bindDrawValues(ID3D11Buffer* constants) {
        ID3D11Buffer* cbs[] = {constants};
        context->PSSetConstantBuffers(2, 1, cbs);
    }
    // Writes through a map of the given type at a byte offset.
    void write(ID3D11Buffer* into, D3D11_MAP type, UINT offset, const void* bytes, size_t size) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(into, 0, type, 0, &mapped), S_OK);
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + offset, bytes, size);
        context->Unmap(into, 0);
    }
    // Two triangles over square `index` of the target's 8x8 grid.
    static std::vector<float> squareAt(UINT index) {
        const float x = float(index % kSquare * kSquare), y = float(index / kSquare * kSquare),
                    s = float(kSquare);
        return {x, y, x + s, y, x, y + s, x + s, y, x + s, y + s, x, y + s};
    }
    static D3D11_TEXTURE2D_DESC targetDesc(D3D11_USAGE usage, UINT bind, UINT cpu) {
        return {kSide, kSide, 1, 1, DXGI_FORMAT_R32G32_UINT, {1, 0}, usage, bind, cpu, 0};
    }
    // A new zeroed target, bound.
    void newTarget() {
        const std::vector<uint64_t> zeros(size_t(kSide) * kSide, 0);
        const D3D11_SUBRESOURCE_DATA init{zeros.data(), kSide * 8, 0};
        const D3D11_TEXTURE2D_DESC desc = targetDesc(D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0);
        ASSERT_EQ(device->CreateTexture2D(&desc, &init, target.out()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, targetView.out()), S_OK);
        ID3D11RenderTargetView* targets[] = {targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
    }
    // The (draw value, buffer value) pairs of every pixel, row by row.
    std::vector<uint64_t> pixels() {
        const D3D11_TEXTURE2D_DESC desc = targetDesc(D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
        DynRef<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging, target);
        std::vector<uint64_t> out(size_t(kSide) * kSide);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) {
            ADD_FAILURE() << "no read-back";
            return out;
        }
        for (UINT y = 0; y < kSide; ++y)
            std::memcpy(&out[size_t(y) * kSide],
                        static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch,
                        kSide * sizeof(uint64_t));
        context->Unmap(staging, 0);
        return out;
    }
    // Pixels that differ from expected(square) in the first `squares` squares, or from 0 after
    // them; the first five are reported.
    template <class Expected>
    static size_t wrongPixels(const std::vector<uint64_t>& got, UINT squares, Expected expected) {
        size_t wrong = 0;
        for (UINT y = 0; y < kSide; ++y)
            for (UINT x = 0; x < kSide; ++x) {
                const UINT square = y / kSquare * kSquare + x / kSquare;
                const uint64_t want = square < squares ? expected(square) : 0;
                if (got[y * kSide + x] != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got[y * kSide + x]
                                  << " expected " << want;
            }
        return wrong;
    }
    static uint64_t pair(uint32_t drawValue, uint32_t bufferValue) {
        return uint64_t(drawValue) | uint64_t(bufferValue) << 32;
    }

    DynRef<ID3D11VertexShader> vertexShader;
    DynRef<ID3D11PixelShader> pixelShader;
    DynRef<ID3D11InputLayout> layout;
    DynRef<ID3D11Texture2D> target;
    DynRef<ID3D11RenderTargetView> targetView;
};

struct DiscardLoopCase {
    const char* name;
    UINT draws;
    UINT valueBytes; // of the shader-resource buffer (large ones reach the ring's bound)
};

} // namespace

// Every draw of one frame reads its own discard of the vertex, constant and shader-resource
// buffers, though the draws before it still read theirs: more draws than the rings' first
// regions, and a large buffer whose ring stops growing and waits for the oldest region.
TEST_F(GfxGlDynamicBuffers, EachDrawReadsWhatItsOwnDiscardsWroteWhileEarlierDrawsReadTheirs) {
    const DiscardLoopCase cases[] = {{"small buffers", 40, 16}, {"large buffers", 30, 2u << 20}};
    for (const DiscardLoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        DynRef<ID3D11Buffer> vertices;
        buffer(vertices, 6 * 8, D3D11_BIND_VERTEX_BUFFER);
        DynRef<ID3D11Buffer> constants;
        buffer(constants, 16, D3D11_BIND_CONSTANT_BUFFER);
        DynRef<ID3D11Buffer> values;
        buffer(values, c.valueBytes, D3D11_BIND_SHADER_RESOURCE);
        DynRef<ID3D11ShaderResourceView> view;
        bindValues(view, values, c.valueBytes / 4);
        bindVertices(vertices);
        bindDrawValues(constants);
        ASSERT_NO_FATAL_FAILURE(newTarget());
        const UINT element = c.valueBytes / 4 - 1; // the last element: the whole region is the draw's
        for (UINT i = 0; i < c.draws; ++i) {
            const std::vector<float> square = squareAt(i);
            write(vertices, D3D11_MAP_WRITE_DISCARD, 0, square.data(), square.size() * sizeof(float));
            const uint32_t drawValue[4] = {100 + i, element, 0, 0};
            write(constants, D3D11_MAP_WRITE_DISCARD, 0, drawValue, sizeof drawValue);
            const uint32_t bufferValue = 5000 + i * 3;
            write(values, D3D11_MAP_WRITE_DISCARD, element * 4, &bufferValue, sizeof bufferValue);
            context->Draw(6, 0);
        }
        EXPECT_EQ(wrongPixels(pixels(), c.draws, [](UINT s) { return pair(100 + s, 5000 + s * 3); }), 0u);
    }
}

// Appends without overwrite keep what the buffer held: each square drawn as it is appended,
// then all of them in one draw, and the copies into staging memory read every append.
TEST_F(GfxGlDynamicBuffers, AppendsWithoutOverwriteKeepEarlierContentsForDrawsAndCopies) {
    constexpr UINT kSquares = 12;
    DynRef<ID3D11Buffer> vertices;
    buffer(vertices, kSquares * 6 * 8, D3D11_BIND_VERTEX_BUFFER);
    DynRef<ID3D11Buffer> constants;
    buffer(constants, 16, D3D11_BIND_CONSTANT_BUFFER);
    DynRef<ID3D11Buffer> values;
    buffer(values, 16, D3D11_BIND_SHADER_RESOURCE);
    DynRef<ID3D11ShaderResourceView> view;
    bindValues(view, values, 4);
    bindVertices(vertices);
    bindDrawValues(constants);
    const uint32_t bufferValues[4] = {7, 8, 9, 10};
    write(values, D3D11_MAP_WRITE_DISCARD, 0, bufferValues, sizeof bufferValues);
    std::vector<float> all;
    for (UINT i = 0; i < kSquares; ++i) {
        const std::vector<float> square = squareAt(i);
        all.insert(all.end(), square.begin(), square.end());
        write(vertices, i == 0 ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE, i * 6 * 8,
              square.data(), square.size() * sizeof(float));
        const uint32_t drawValue[4] = {1 + i, i % 4, 0, 0};
        write(constants, D3D11_MAP_WRITE_DISCARD, 0, drawValue, sizeof drawValue);
        context->Draw(6, i * 6);
    }
    EXPECT_EQ(wrongPixels(pixels(), kSquares, [&](UINT s) { return pair(1 + s, bufferValues[s % 4]); }), 0u);

    // Every square again, over the same pixels.
    const uint32_t once[4] = {77, 3, 0, 0};
    write(constants, D3D11_MAP_WRITE_DISCARD, 0, once, sizeof once);
    context->Draw(kSquares * 6, 0);
    EXPECT_EQ(wrongPixels(pixels(), kSquares, [](UINT) { return pair(77, 10); }), 0u);

    // Whole and boxed copies into staging, straight and through a default buffer on the GPU.
    const UINT bytes = UINT(all.size() * sizeof(float));
    DynRef<ID3D11Buffer> staging;
    buffer(staging, bytes, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE);
    DynRef<ID3D11Buffer> gpuCopy;
    buffer(gpuCopy, bytes, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_DEFAULT, 0);
    const D3D11_BOX box{48, 0, 0, 48 * 3, 1, 1};
    struct Route {
        const char* name;
        bool throughGpu, boxed;
    } routes[] = {{"whole", false, false},
                  {"box", false, true},
                  {"whole through GPU", true, false},
                  {"box through GPU", true, true}};
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const std::vector<uint8_t> zeros(bytes, 0);
        write(staging, D3D11_MAP_WRITE, 0, zeros.data(), zeros.size());
        ID3D11Buffer* from = vertices;
        if (route.throughGpu) {
            context->CopyResource(gpuCopy, vertices);
            from = gpuCopy;
        }
        if (route.boxed)
            context->CopySubresourceRegion(staging, 0, 16, 0, 0, from, 0, &box);
        else
            context->CopyResource(staging, from);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint8_t> expected(bytes, 0);
        const auto* source = reinterpret_cast<const uint8_t*>(all.data());
        if (route.boxed)
            std::memcpy(expected.data() + 16, source + box.left, box.right - box.left);
        else
            std::memcpy(expected.data(), source, bytes);
        EXPECT_EQ(std::memcmp(mapped.pData, expected.data(), bytes), 0);
        context->Unmap(staging, 0);
    }
}
