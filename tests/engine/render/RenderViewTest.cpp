#include "RenderTestSupport.h"

#include <engine/render/Texture.h>

#include <plat/d3d11.h>

#include <cstring>
#include <vector>

namespace {

using rendertest::logHas;

class RenderViewTest : public rendertest::RenderTest {};

TEST_F(RenderViewTest, PresentFailuresAreLoggedWithTheCodeNameExceptStillDrawing) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->present(1), S_OK);
    EXPECT_FALSE(logHas("present FAILED!"));

    plat::testing::failNext("IDXGISwapChain::Present", DXGI_ERROR_WAS_STILL_DRAWING);
    EXPECT_EQ(view->present(0), DXGI_ERROR_WAS_STILL_DRAWING);
    EXPECT_FALSE(logHas("present FAILED!"));

    plat::testing::failNext("IDXGISwapChain::Present", DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(view->present(0), DXGI_ERROR_DEVICE_REMOVED);
    const auto messages = testsupport::logMessages();
    auto failed = std::find(messages.begin(), messages.end(), "present FAILED!");
    ASSERT_NE(failed, messages.end());
    ASSERT_NE(failed + 1, messages.end());
    EXPECT_EQ(*(failed + 1), "DXGI_ERROR_DEVICE_REMOVED");
}

TEST_F(RenderViewTest, WithoutAWindowOfTheLayerNoViewIsMade) {
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(nullptr, 64, 48);
    EXPECT_FALSE(view);
    EXPECT_TRUE(logHas("CreateSwapChain FAILED!"));
    EXPECT_EQ(plat::testing::gfx::liveObjects("IDXGISwapChain"), 0);
}

TEST_F(RenderViewTest, DepthStencilIsTheViewDepthTextureAndEachReferenceCounts) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::RefPtr<QNL::Texture> depth = view->getDepthStencil();
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->getName(), L"ViewDepthStencil");
    const int32_t count = depth->refCount();
    {
        QNL::RefPtr<QNL::Texture> again = view->getDepthStencil();
        EXPECT_EQ(depth->refCount(), count + 1);
    }
    EXPECT_EQ(depth->refCount(), count);
    D3D11_TEXTURE2D_DESC desc{};
    static_cast<ID3D11Texture2D*>(depth->getResource())->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
}

TEST_F(RenderViewTest, ResizeRemakesTheBuffersAndTheDepthTextureEvenWhileBound) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    // A bound back buffer does not hold the resize up.
    ID3D11RenderTargetView* target = view->backBufferView();
    graphics().getDevice(0)->getContext()->OMSetRenderTargets(1, &target, view->depthStencilView());
    EXPECT_EQ(view->ResizeSwapChain(32, 16), S_OK);
    EXPECT_TRUE(logHas("RenderDevice ResizeSwapChain DONE"));
    EXPECT_EQ(view->resizeCount(), 1);
    D3D11_TEXTURE2D_DESC desc{};
    static_cast<ID3D11Texture2D*>(view->getDepthStencil()->getResource())->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    DXGI_SWAP_CHAIN_DESC chain{};
    view->swapChain()->GetDesc(&chain);
    EXPECT_EQ(chain.BufferDesc.Width, 32u);
    EXPECT_EQ(chain.BufferDesc.Height, 16u);
}

TEST_F(RenderViewTest, CopyBackBufferCopiesTightRowsAndNeverMoreThanThePreviewSize) {
    const struct {
        int width, height;
        size_t expected;
    } cases[] = {{64, 48, 64 * 48 * 4}, {640, 480, QNL::previewBufferSize}};
    for (const auto& c : cases) {
        openWindow(c.width, c.height);
        QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, c.width, c.height);
        ASSERT_TRUE(view);
        const FLOAT red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        graphics().getDevice(0)->getContext()->ClearRenderTargetView(view->backBufferView(), red);
        std::vector<uint8_t> dest(QNL::previewBufferSize + 64, 0xAB);
        EXPECT_EQ(view->copyBackBuffer(dest.data()), c.expected);
        for (size_t i = 0; i < c.expected; i += 4) {
            ASSERT_EQ(dest[i], 255) << i;
            ASSERT_EQ(dest[i + 1], 0) << i;
            ASSERT_EQ(dest[i + 3], 255) << i;
        }
        EXPECT_EQ(dest[c.expected], 0xAB);
        view.reset();
        DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(RenderViewTest, FullScreenStateFollowsTheSwapChain) {
    openWindow();
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(window, 64, 48);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isFullscreen());
    EXPECT_EQ(view->setFullscreen(true), S_OK);
    EXPECT_TRUE(view->isFullscreen());
    EXPECT_EQ(view->setFullscreen(false), S_OK);
    EXPECT_FALSE(view->isFullscreen());
}

TEST_F(RenderViewTest, DisplayModesComeFromTheOutputUnlessGiven) {
    const auto modes = QNL::RenderView::enumDisplayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().width, 1024u);
    EXPECT_EQ(modes.front().height, 768u);
}

} // namespace
