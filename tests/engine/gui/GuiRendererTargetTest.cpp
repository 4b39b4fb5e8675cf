// The GUI render targets: the screen target's area and camera, texture targets' names,
// sizes, activation and their use as textures; the renderer's display size and teardown.
#include "tests/engine/gui/GuiRendererTestSupport.h"

#include <engine/gui/Direct3D11TextureTarget.h>
#include <engine/gui/Direct3D11ViewportTarget.h>

#include <CEGUI/Exceptions.h>
#include <CEGUI/PropertyHelper.h>

#include <cmath>

using namespace guirender;

namespace {

TEST_F(GuiRendererTest, theScreenTargetFollowsTheDisplaySizeAndKeepsItsCorner) {
    CEGUI::RenderTarget& screen = renderer->getDefaultRenderTarget();
    EXPECT_FALSE(screen.isImageryCache());
    EXPECT_EQ(screen.getArea(), CEGUI::Rectf(0, 0, 64, 48));
    int changes = 0;
    screen.subscribeEvent(CEGUI::RenderTarget::EventAreaChanged,
                          CEGUI::Event::Subscriber([&changes](const CEGUI::EventArgs&) {
                              ++changes;
                              return true;
                          }));
    renderer->setDisplaySize(CEGUI::Sizef(64, 48));
    EXPECT_EQ(changes, 0);
    screen.setArea(CEGUI::Rectf(5, 6, 69, 54));
    EXPECT_EQ(changes, 1);
    renderer->setDisplaySize(CEGUI::Sizef(32, 16));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(screen.getArea(), CEGUI::Rectf(5, 6, 37, 22));
    EXPECT_EQ(renderer->getDisplaySize(), CEGUI::Sizef(32, 16));
}

TEST_F(GuiRendererTest, theCameraPutsGuiPointsOnTheirPixelsAndUnprojectsThroughTheBufferTransform) {
    auto& screen = static_cast<QNL_CEGUI::Direct3D11ViewportTarget&>(renderer->getDefaultRenderTarget());
    screen.setArea(CEGUI::Rectf(0, 0, 1280, 720));
    const D3DXMATRIX& matrix = screen.getMatrix();
    EXPECT_NEAR(screen.getViewDistance(), 1343.5f, 0.1f);
    D3D11_VIEWPORT viewport{0, 0, 1280, 720, 0, 1};
    const D3DXVECTOR3 projected = screen.project(D3DXVECTOR3(100, 50, 0), viewport, matrix);
    EXPECT_NEAR(projected.x, 100.0f, 0.01f);
    EXPECT_NEAR(projected.y, 50.0f, 0.01f);
    EXPECT_NEAR(projected.z, 2.0f / 3.0f, 1e-4f);

    CEGUI::GeometryBuffer& plain = renderer->createGeometryBuffer();
    CEGUI::GeometryBuffer& moved = renderer->createGeometryBuffer();
    moved.setTranslation(CEGUI::Vector3f(30, -12, 0));
    CEGUI::Vector2f onPlain, onMoved;
    screen.unprojectPoint(plain, CEGUI::Vector2f(400, 300), onPlain);
    screen.unprojectPoint(moved, CEGUI::Vector2f(400, 300), onMoved);
    // The ray starts far outside the depth range: float rounding leaves a fraction of a pixel.
    EXPECT_NEAR(onPlain.d_x, 400.0f, 0.5f);
    EXPECT_NEAR(onPlain.d_y, 300.0f, 0.5f);
    EXPECT_NEAR(onMoved.d_x, onPlain.d_x - 30, 0.5f);
    EXPECT_NEAR(onMoved.d_y, onPlain.d_y + 12, 0.5f);

    // A quarter turn about a pivot maps the pivot onto itself.
    CEGUI::GeometryBuffer& turned = renderer->createGeometryBuffer();
    turned.setPivot(CEGUI::Vector3f(200, 100, 0));
    turned.setRotation(CEGUI::Quaternion::eulerAnglesDegrees(0, 0, 90));
    CEGUI::Vector2f onTurned;
    screen.unprojectPoint(turned, CEGUI::Vector2f(200, 100), onTurned);
    EXPECT_NEAR(onTurned.d_x, 200.0f, 0.5f);
    EXPECT_NEAR(onTurned.d_y, 100.0f, 0.5f);
    // Away from the pivot the turn shows: a point right of it lies below it in the buffer.
    screen.unprojectPoint(turned, CEGUI::Vector2f(200, 150), onTurned);
    EXPECT_GT(std::fabs(onTurned.d_x - 200.0f) + std::fabs(onTurned.d_y - 150.0f), 20.0f);
}

TEST_F(GuiRendererTest, textureTargetsAreNumberedStartClearedAt128AndGrowOnlyToDeclaredSizes) {
    CEGUI::TextureTarget* first = renderer->createTextureTarget();
    CEGUI::TextureTarget* second = renderer->createTextureTarget();
    const CEGUI::String firstName = first->getTexture().getName();
    ASSERT_EQ(firstName.substr(0, 14), "_d3d11_tt_tex_");
    const unsigned number = CEGUI::PropertyHelper<CEGUI::uint>::fromString(firstName.substr(14));
    EXPECT_EQ(second->getTexture().getName(), "_d3d11_tt_tex_" + CEGUI::PropertyHelper<CEGUI::uint>::toString(number + 1));
    renderer->destroyTextureTarget(second);
    EXPECT_FALSE(renderer->isTextureDefined("_d3d11_tt_tex_" + CEGUI::PropertyHelper<CEGUI::uint>::toString(number + 1)));
    CEGUI::TextureTarget* third = renderer->createTextureTarget();
    EXPECT_EQ(third->getTexture().getName(), "_d3d11_tt_tex_" + CEGUI::PropertyHelper<CEGUI::uint>::toString(number + 2));

    EXPECT_TRUE(first->isImageryCache());
    EXPECT_FALSE(first->isRenderingInverted());
    EXPECT_EQ(first->getArea(), CEGUI::Rectf(0, 0, 128, 128));
    EXPECT_EQ(first->getTexture().getSize(), CEGUI::Sizef(128, 128));
    auto* own = static_cast<QNL_CEGUI::Direct3D11TextureTarget*>(first);
    const std::vector<uint32_t> cleared = pixelsOf(own->getRenderTexture());
    EXPECT_EQ(cleared.front(), 0u);
    EXPECT_EQ(cleared.back(), 0u);

    const struct {
        float w, h, expectedW, expectedH;
    } declarations[] = {{100, 300, 100, 300}, {64, 64, 100, 300}, {120, 10, 120, 10}};
    for (const auto& declared : declarations) {
        first->declareRenderSize(CEGUI::Sizef(declared.w, declared.h));
        EXPECT_EQ(first->getArea().getSize(), CEGUI::Sizef(declared.expectedW, declared.expectedH));
        EXPECT_EQ(first->getTexture().getSize(), CEGUI::Sizef(declared.expectedW, declared.expectedH));
    }
}

TEST_F(GuiRendererTest, aTextureTargetRendersRestoresTheOutputAndIsSampledOnTheScreen) {
    auto& white = texture("white", 1, 1, {rgba(255, 255, 255, 255)});
    ID3D11RenderTargetView* screenView = target->getRenderTargetView();
    CEGUI::TextureTarget* offscreen = renderer->createTextureTarget();
    offscreen->declareRenderSize(CEGUI::Sizef(16, 16));

    renderer->beginRendering();
    offscreen->activate();
    CEGUI::GeometryBuffer& inside = renderer->createGeometryBuffer();
    inside.setClippingRegion(CEGUI::Rectf(0, 0, 128, 128));
    inside.setActiveTexture(&white);
    appendQuad(inside, 0, 0, 64, 64, 0xFF0000FFu); // the left upper half of the target, blue
    offscreen->draw(inside);
    offscreen->deactivate();
    {
        ID3D11RenderTargetView* bound = nullptr;
        ID3D11DepthStencilView* depth = nullptr;
        QNL::ResourceLock lock(rd);
        rd->getContext()->OMGetRenderTargets(1, &bound, &depth);
        EXPECT_EQ(bound, screenView);
        if (bound)
            bound->Release();
        if (depth)
            depth->Release();
    }
    const std::vector<uint32_t> drawn =
        pixelsOf(static_cast<QNL_CEGUI::Direct3D11TextureTarget*>(offscreen)->getRenderTexture());
    EXPECT_EQ(drawn[10 * 128 + 10], rgba(0, 0, 255, 255));
    EXPECT_EQ(drawn[100 * 128 + 100], 0u);

    CEGUI::RenderTarget& screen = renderer->getDefaultRenderTarget();
    screen.activate();
    CEGUI::GeometryBuffer& shown = renderer->createGeometryBuffer();
    shown.setClippingRegion(CEGUI::Rectf(0, 0, 64, 48));
    shown.setActiveTexture(&offscreen->getTexture());
    appendQuad(shown, 0, 0, 32, 32); // the target's texture over 32 x 32 pixels
    screen.draw(shown);
    const std::vector<uint32_t> pixels = pixelsOf(target->getResource());
    EXPECT_EQ(pixel(pixels, 5, 5), rgba(0, 0, 255, 255));
    EXPECT_EQ(pixel(pixels, 28, 28), rgba(0, 0, 0, 255)); // transparent: the clear colour stays
}

TEST_F(GuiRendererTest, destroyingTheRendererWithLiveTargetsBuffersAndTexturesLeavesNothing) {
    renderer->createTextureTarget();
    renderer->createTextureTarget();
    renderer->createGeometryBuffer();
    renderer->createTexture("page", CEGUI::Sizef(8, 8));
    EXPECT_EQ(renderer->getTextureTargetCount(), 2u);
    QNL_CEGUI::Direct3D11Renderer::destroy(*renderer);
    renderer = nullptr;
}

TEST_F(GuiRendererTest, noViewportMakesNoRenderer) {
    {
        QNL::ResourceLock lock(rd);
        rd->getContext()->RSSetViewports(0, nullptr);
    }
    try {
        QNL_CEGUI::Direct3D11Renderer::create();
        ADD_FAILURE() << "a renderer was made";
    } catch (const CEGUI::RendererException& error) {
        EXPECT_EQ(error.getMessage(), "Unable to access required view port information from ID3D11Device.");
    }
}

} // namespace
