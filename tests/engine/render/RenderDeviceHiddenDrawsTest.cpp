// Hidden draws: a draw made while they are on writes no pixel of the bound target, counts as a
// draw, and leaves the raster state and scissors as they were; off again, the same draw paints.
#include "DeviceTestSupport.h"

namespace {

using devicetest::DeviceTest;

// One triangle over the whole target from the vertex index alone.
const char* const coverVs = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.5, 1.0);
})";

const char* const whitePs = R"(
float4 main(float4 pos : SV_Position) : SV_Target { return float4(1.0, 1.0, 1.0, 1.0); })";

class RenderDeviceHiddenDrawsTest : public DeviceTest {};

TEST_F(RenderDeviceHiddenDrawsTest, HiddenDrawWritesNothingAndRestoresStateThenTheSameDrawPaints) {
    QNL::RenderDevice& device = *rd;
    const QNL::RefPtr<QNL::Texture> target = texture(4, 4, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ASSERT_TRUE(target);
    const QNL::RefPtr<QNL::VertexShader> vs = graphics().CreateVertexShader(coverVs, "cover vs", "main", "vs_5_0");
    const QNL::RefPtr<QNL::PixelShader> ps = graphics().CreatePixelShader(whitePs, "white", "main", "ps_5_0");
    ASSERT_TRUE(vs && ps);
    device.setRenderTarget(target);
    device.clearTexture(target, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
    const QNL::RefPtr<QNL::RasterState> noCull = rasterState(D3D11_CULL_NONE);
    device.setRasterState(noCull);
    device.setBlendState(blendState());
    device.setDepthStencilState(depthState(), 0);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setVertexShader(vs);
    device.setPixelShader(ps);
    device.bindVertexBuffer(0, nullptr);
    device.bindIndexBuffer(nullptr);
    ID3D11DeviceContext* context = graphics().immediateContext;
    const D3D11_RECT preset{1, 1, 3, 3};
    context->RSSetScissorRects(1, &preset);

    device.resetDrawCalls();
    device.setHiddenDraws(true);
    EXPECT_TRUE(device.hiddenDraws());
    device.draw(3);
    device.setHiddenDraws(false);
    EXPECT_EQ(device.getDrawCalls(), 1);
    for (uint32_t pixel : readBack(target))
        ASSERT_EQ(pixel, 0u);
    ID3D11RasterizerState* bound = nullptr;
    context->RSGetState(&bound);
    EXPECT_EQ(bound, noCull->get());
    if (bound)
        bound->Release();
    UINT count = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;
    D3D11_RECT rects[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    context->RSGetScissorRects(&count, rects);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(rects[0].left, 1);
    EXPECT_EQ(rects[0].bottom, 3);

    device.draw(3);
    for (uint32_t pixel : readBack(target))
        ASSERT_EQ(pixel, 0xFFFFFFFFu);
}

} // namespace
