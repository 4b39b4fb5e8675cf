// GUI geometry drawn through the renderer on the device and read back: quads land where
// their GUI coordinates put them, textured and coloured, cut by the scissor when clipped;
// geometry buffers batch, keep their vertex buffer and upload only what changed.
#include "tests/engine/gui/GuiRendererTestSupport.h"

#include <CEGUI/RenderEffect.h>
#include <CEGUI/RenderTarget.h>

using namespace guirender;

namespace {

const uint32_t guidrawBlack = rgba(0, 0, 0, 255);
const uint32_t guidrawRed = rgba(255, 0, 0, 255);
const uint32_t guidrawGreen = rgba(0, 255, 0, 255);
const uint32_t guidrawBlue = rgba(0, 0, 255, 255);

TEST_F(GuiRendererTest, texturedAndColouredQuadsLandOnTheirPixelsAndClippedOnesStopAtTheScissor) {
    auto& white = texture("white", 1, 1, {rgba(255, 255, 255, 255)});
    auto& halves = texture("halves", 4, 1, {guidrawGreen, guidrawGreen, guidrawBlue, guidrawBlue});
    renderer->beginRendering();
    CEGUI::RenderTarget& screen = renderer->getDefaultRenderTarget();
    screen.activate();

    CEGUI::GeometryBuffer& open = renderer->createGeometryBuffer();
    open.setClippingRegion(CEGUI::Rectf(0, 0, 64, 48));
    open.setActiveTexture(&halves);
    appendQuad(open, 4, 4, 20, 20);
    open.setActiveTexture(&white);
    appendQuad(open, 30, 4, 46, 20, 0xFFFF0000u); // red in the GUI's ARGB word
    screen.draw(open);

    CEGUI::GeometryBuffer& clipped = renderer->createGeometryBuffer();
    clipped.setClippingRegion(CEGUI::Rectf(30, 24, 38, 48));
    clipped.setActiveTexture(&white);
    appendQuad(clipped, 30, 28, 46, 44, 0xFFFF0000u);
    clipped.setClippingActive(false);
    appendQuad(clipped, 4, 28, 20, 44, 0xFF00FF00u); // outside the region, drawn unclipped
    screen.draw(clipped);
    renderer->endRendering();

    const std::vector<uint32_t> pixels = pixelsOf(target->getResource());
    const struct {
        int x, y;
        uint32_t expected;
    } probes[] = {
        {6, 12, guidrawGreen}, {17, 12, guidrawBlue}, {3, 12, guidrawBlack}, {12, 3, guidrawBlack},
        {12, 20, guidrawBlack}, {4, 4, guidrawGreen}, {19, 19, guidrawBlue}, {34, 12, guidrawRed},
        {45, 12, guidrawRed},   {46, 12, guidrawBlack}, {34, 36, guidrawRed}, {37, 36, guidrawRed},
        {38, 36, guidrawBlack}, {44, 36, guidrawBlack}, {10, 36, guidrawGreen}, {10, 45, guidrawBlack},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(pixel(pixels, probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
}

TEST_F(GuiRendererTest, appendsFormBatchesByTextureAndClippingFlag) {
    auto& a = texture("a", 1, 1, {guidrawRed});
    auto& b = texture("b", 1, 1, {guidrawBlue});
    auto& buffer = static_cast<QNL_CEGUI::Direct3D11GeometryBuffer&>(renderer->createGeometryBuffer());

    buffer.appendGeometry(nullptr, 0); // no batch yet: an empty one, unsynchronised
    ASSERT_EQ(buffer.getBatchCount(), 1u);
    EXPECT_EQ(buffer.getBatches()[0].vertexCount, 0u);
    EXPECT_EQ(buffer.getBatches()[0].view, nullptr);
    EXPECT_FALSE(buffer.isSynchronised());
    buffer.reset();

    buffer.setActiveTexture(&a);
    appendQuad(buffer, 0, 0, 1, 1);
    std::vector<CEGUI::Vertex> three(3);
    buffer.appendGeometry(three.data(), 3);
    buffer.setActiveTexture(&b);
    buffer.appendGeometry(three.data(), 3);
    buffer.setClippingActive(false);
    buffer.appendGeometry(three.data(), 3);

    const auto& batches = buffer.getBatches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].view, a.getShaderView());
    EXPECT_EQ(batches[0].vertexCount, 9u);
    EXPECT_TRUE(batches[0].clipped);
    EXPECT_EQ(batches[1].view, b.getShaderView());
    EXPECT_EQ(batches[1].vertexCount, 3u);
    EXPECT_EQ(batches[2].view, b.getShaderView());
    EXPECT_FALSE(batches[2].clipped);
    EXPECT_EQ(buffer.getVertexCount(), 15u);
    // The colour word is the vertex colour's ARGB.
    EXPECT_EQ(buffer.getVertices()[0].colour, 0xFFFFFFFFu);

    buffer.setClippingRegion(CEGUI::Rectf(-5, -5, 100.9f, 50.5f));
    EXPECT_EQ(buffer.getClippingRegion(), CEGUI::Rectf(0, 0, 100.9f, 50.5f));
    renderer->getDefaultRenderTarget().activate();
    buffer.draw();
    D3D11_RECT scissor{};
    UINT count = 1;
    {
        QNL::ResourceLock lock(rd);
        rd->getContext()->RSGetScissorRects(&count, &scissor);
    }
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(scissor.left, 0);
    EXPECT_EQ(scissor.top, 0);
    EXPECT_EQ(scissor.right, 100);
    EXPECT_EQ(scissor.bottom, 50);
}

TEST_F(GuiRendererTest, vertexBufferIsKeptWhileItFitsAndChangedVerticesAreDrawnAgain) {
    auto& white = texture("white", 1, 1, {rgba(255, 255, 255, 255)});
    CEGUI::RenderTarget& screen = renderer->getDefaultRenderTarget();
    renderer->beginRendering();
    screen.activate();
    auto& buffer = static_cast<QNL_CEGUI::Direct3D11GeometryBuffer&>(renderer->createGeometryBuffer());
    buffer.setClippingRegion(CEGUI::Rectf(0, 0, 64, 48));
    buffer.setActiveTexture(&white);
    appendQuad(buffer, 0, 0, 32, 24, 0xFFFF0000u);
    buffer.draw();
    EXPECT_TRUE(buffer.isSynchronised());
    EXPECT_EQ(buffer.getVertexBufferCapacity(), 6u);
    ID3D11Buffer* first = buffer.getVertexBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pixel(pixelsOf(target->getResource()), 10, 10), guidrawRed);

    // Invalidated: the same number of vertices, new colour, same vertex buffer.
    buffer.reset();
    buffer.setActiveTexture(&white);
    appendQuad(buffer, 0, 0, 32, 24, 0xFF0000FFu);
    EXPECT_FALSE(buffer.isSynchronised());
    buffer.draw();
    EXPECT_EQ(buffer.getVertexBuffer(), first);
    EXPECT_EQ(pixel(pixelsOf(target->getResource()), 10, 10), guidrawBlue);

    // Growing by one vertex makes a buffer of exactly that many; shrinking keeps it.
    buffer.appendVertex(CEGUI::Vertex());
    buffer.draw();
    EXPECT_EQ(buffer.getVertexBufferCapacity(), 7u);
    ID3D11Buffer* grown = buffer.getVertexBuffer();
    buffer.reset();
    buffer.draw(); // nothing to draw: the buffer stays
    EXPECT_EQ(buffer.getVertexBuffer(), grown);
    std::vector<CEGUI::Vertex> five(5);
    buffer.appendGeometry(five.data(), 5);
    buffer.draw();
    EXPECT_EQ(buffer.getVertexBufferCapacity(), 7u);
    EXPECT_EQ(buffer.getVertexBuffer(), grown);
}

// Counts the passes it is asked for.
class GuidrawTwoPasses : public CEGUI::RenderEffect {
public:
    int getPassCount() const override { return 2; }
    void performPreRenderFunctions(const int pass) override { passes.push_back(pass); }
    void performPostRenderFunctions() override { ++posts; }
    bool realiseGeometry(CEGUI::RenderingWindow&, CEGUI::GeometryBuffer&) override { return false; }
    bool update(const float, CEGUI::RenderingWindow&) override { return false; }
    std::vector<int> passes;
    int posts = 0;
};

TEST_F(GuiRendererTest, renderEffectPassesDrawEveryBatchAndBlendModesChooseTheirState) {
    auto& white = texture("white", 1, 1, {rgba(255, 255, 255, 255)});
    renderer->beginRendering();
    renderer->getDefaultRenderTarget().activate();
    CEGUI::GeometryBuffer& buffer = renderer->createGeometryBuffer();
    buffer.setClippingRegion(CEGUI::Rectf(0, 0, 64, 48));
    buffer.setActiveTexture(&white);
    appendQuad(buffer, 0, 0, 8, 8);
    GuidrawTwoPasses effect;
    buffer.setRenderEffect(&effect);
    EXPECT_EQ(buffer.getRenderEffect(), &effect);
    buffer.draw();
    EXPECT_EQ(effect.passes, (std::vector<int>{0, 1}));
    EXPECT_EQ(effect.posts, 1);

    EXPECT_EQ(buffer.getBlendMode(), CEGUI::BM_NORMAL);
    buffer.draw();
    EXPECT_EQ(renderer->getCurrentBlendMode(), CEGUI::BM_NORMAL);
    buffer.setBlendMode(CEGUI::BM_RTT_PREMULTIPLIED);
    buffer.draw();
    EXPECT_EQ(renderer->getCurrentBlendMode(), CEGUI::BM_RTT_PREMULTIPLIED);
    // Premultiplied: the source is added as it is, so half-alpha red over black stays full red.
    buffer.reset();
    buffer.setActiveTexture(&white);
    appendQuad(buffer, 0, 0, 8, 8, 0x80FF0000u);
    buffer.setRenderEffect(nullptr);
    buffer.draw();
    EXPECT_EQ(pixel(pixelsOf(target->getResource()), 4, 4) & 0xFFu, 255u);
    // Normal: half of the source over black.
    rd->clearTexture(target, D3DXVECTOR4(0, 0, 0, 1));
    buffer.setBlendMode(CEGUI::BM_NORMAL);
    buffer.draw();
    const uint32_t normal = pixel(pixelsOf(target->getResource()), 4, 4) & 0xFFu;
    EXPECT_NEAR(normal, 128u, 2u);
}

} // namespace

namespace {

TEST_F(GuiRendererTest, engineBindingsMadeBeforeTheGuiAreNotSkippedAfterIt) {
    QNL::RefPtr<QNL::Texture> picture = graphics->CreateRenderTarget(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
    const float corner[3] = {0, 0, 0};
    QNL::RefPtr<QNL::DataBuffer> vertices = graphics->CreateStaticVertexBuffer(corner, 1, sizeof(corner));
    const uint32_t slot = static_cast<uint32_t>(renderer->getTextureSlot());
    rd->bindPSTexture(slot, picture);
    rd->bindVertexBuffer(0, vertices);

    auto& white = texture("white", 1, 1, {rgba(255, 255, 255, 255)});
    renderer->getDefaultRenderTarget().activate();
    CEGUI::GeometryBuffer& buffer = renderer->createGeometryBuffer();
    buffer.setActiveTexture(&white);
    appendQuad(buffer, 0, 0, 8, 8);
    buffer.draw();

    rd->bindPSTexture(slot, picture);
    rd->bindVertexBuffer(0, vertices);
    ID3D11Buffer* bound = nullptr;
    UINT stride = 0, offset = 0;
    {
        QNL::ResourceLock lock(rd);
        rd->getContext()->IAGetVertexBuffers(0, 1, &bound, &stride, &offset);
    }
    EXPECT_EQ(bound, vertices->get());
    if (bound)
        bound->Release();
}

} // namespace
