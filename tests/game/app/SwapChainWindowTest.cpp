// The main window's resize, full-screen, minimise and device-loss paths over the real swap
// chain: the buffers follow the client size after frames were drawn, and nothing that a
// frame holds keeps the swap chain from resizing.
#include "game/app/FrameTime.h"
#include "game/app/RenderDetails.h"

#include "WindowTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

#include <plat/testing/clock.h>
#include <plat/testing/gfx.h>
#include <plat/testing/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace QNL;

namespace {

class SwapChainWindowTest : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        resetFrameTimeOrigin();
        openWindow();
        createView();
        ASSERT_TRUE(renderView && renderView->isValid());
        Graphics::getInstance()->getRenderDevice(0)->init();
        plat::testing::gfx::clearJournal();
    }
    void TearDown() override {
        plat::testing::gfx::removeDevice(S_OK);
        if (renderView)
            renderView->setFullscreen(false);
        MainWindowTest::TearDown();
    }

    // What a frame leaves behind: the main camera bound to the back buffer, one present.
    void drawFrame() {
        const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
        renderView->clear(device, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
        renderView->applyCamera(device, renderView->getCamera());
        presentFrame(0);
    }

    void expectBuffersAtTheClientSize(const std::string& step) {
        const RECT client = windowtest::clientRect();
        const DXGI_SWAP_CHAIN_DESC& desc = renderView->getSwapChainDesc();
        EXPECT_EQ(desc.BufferDesc.Width, static_cast<UINT>(client.right)) << step;
        EXPECT_EQ(desc.BufferDesc.Height, static_cast<UINT>(client.bottom)) << step;
        ASSERT_TRUE(renderView->getDepthStencil()) << step;
        D3D11_TEXTURE2D_DESC depth{};
        static_cast<ID3D11Texture2D*>(renderView->getDepthStencil()->getResource())->GetDesc(&depth);
        EXPECT_EQ(depth.Width, desc.BufferDesc.Width) << step;
        EXPECT_EQ(depth.Height, desc.BufferDesc.Height) << step;
        EXPECT_TRUE(renderView->backBufferView()) << step;
        EXPECT_TRUE(plat::testing::gfx::journal().empty()) << step << ": " << plat::testing::gfx::journal().front();
    }
};

TEST_F(SwapChainWindowTest, ResizeAndFullScreenKeepTheBuffersAtTheClientSizeBetweenFrames) {
    plat::testing::ManualClock clock;
    drawFrame();

    plat::testing::win::injectResize(1000, 600);
    windowtest::pump();
    frameTimeStep();
    EXPECT_EQ(renderView->getSwapChainDesc().BufferCount, 2u);
    expectBuffersAtTheClientSize("resized");
    EXPECT_EQ(renderView->resizeCount(), 1);
    drawFrame();

    UserSettings::setValue("FullscreenEnabled", true);
    updateFullscreenMode();
    windowtest::pump();
    frameTimeStep();
    EXPECT_TRUE(renderView->isFullscreen());
    expectBuffersAtTheClientSize("full screen");
    drawFrame();

    UserSettings::setValue("FullscreenEnabled", false);
    updateFullscreenMode();
    windowtest::pump();
    frameTimeStep();
    EXPECT_FALSE(renderView->isFullscreen());
    expectBuffersAtTheClientSize("windowed again");
    drawFrame();
    EXPECT_FALSE(windowtest::logHas("present FAILED!"));
}

TEST_F(SwapChainWindowTest, AMinimisedWindowKeepsItsBuffersAndPresentsOccludedQuietly) {
    plat::testing::ManualClock clock;
    drawFrame();
    const DXGI_SWAP_CHAIN_DESC before = renderView->getSwapChainDesc();
    plat::testing::win::injectMinimise();
    windowtest::pump();
    ASSERT_TRUE(IsIconic(mainWindow));
    openLogFile();
    frameTimeStep();
    EXPECT_FALSE(windowtest::logHas("RenderDevice ResizeSwapChain"));
    EXPECT_EQ(renderView->present(1), DXGI_STATUS_OCCLUDED);
    presentFrame(1);
    EXPECT_FALSE(windowtest::logHas("present FAILED!"));

    plat::testing::win::injectRestore();
    windowtest::pump();
    frameTimeStep();
    EXPECT_EQ(renderView->getSwapChainDesc().BufferDesc.Width, before.BufferDesc.Width);
    EXPECT_EQ(renderView->resizeCount(), 0);
    EXPECT_EQ(renderView->present(1), S_OK);
}

TEST_F(SwapChainWindowTest, DeviceRemovalIsLoggedAtPresentAndTheWindowPathsGoOn) {
    plat::testing::ManualClock clock;
    drawFrame();
    plat::testing::gfx::removeDevice(DXGI_ERROR_DEVICE_HUNG);
    openLogFile();
    presentFrame(1);
    const auto messages = testsupport::logMessages();
    const auto failed = std::find(messages.begin(), messages.end(), "present FAILED!");
    ASSERT_NE(failed, messages.end());
    ASSERT_NE(failed + 1, messages.end());
    EXPECT_NE((failed + 1)->find("DXGI_ERROR_DEVICE_REMOVED"), std::string::npos) << *(failed + 1);

    // Nothing is recreated; a resize still reaches the swap chain.
    plat::testing::win::injectResize(900, 500);
    windowtest::pump();
    frameTimeStep();
    EXPECT_EQ(renderView->getSwapChainDesc().BufferDesc.Width, 900u);
    EXPECT_EQ(renderView->present(0), DXGI_ERROR_DEVICE_REMOVED);
}

} // namespace
