#include "RenderTestSupport.h"

#include <engine/render/DebugResourceNameHolder.h>
#include <engine/render/Texture.h>
#include <engine/scene/Camera.h>

#include <plat/d3d11.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using rendertest::logHas;

class RenderViewTest : public rendertest::RenderTest {
protected:
    void TearDown() override {
        plat::testing::gfx::removeDevice(S_OK);
        plat::testing::gfx::clearJournal();
        rendertest::RenderTest::TearDown();
    }

    QNL::RefPtr<QNL::RenderView> makeView(int width = 64, int height = 48) {
        openWindow(width, height);
        device()->init(); // the camera constants the view's camera binding writes
        return graphics().createView(window, width, height);
    }

    // Fills the back buffer: texel (x, y) = (x & 255, y & 255, x >> 8 | (y >> 8) << 4, 255).
    void fillBackBuffer(QNL::RenderView& view) {
        const UINT width = view.getSwapChainDesc().BufferDesc.Width;
        const UINT height = view.getSwapChainDesc().BufferDesc.Height;
        std::vector<uint8_t> texels(size_t(width) * height * 4);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                uint8_t* t = &texels[(size_t(y) * width + x) * 4];
                t[0] = static_cast<uint8_t>(x & 255);
                t[1] = static_cast<uint8_t>(y & 255);
                t[2] = static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4));
                t[3] = 255;
            }
        ID3D11Texture2D* backBuffer = nullptr;
        ASSERT_EQ(view.swapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);
        device()->getContext()->UpdateSubresource(backBuffer, 0, nullptr, texels.data(), width * 4, 0);
        backBuffer->Release();
    }

    // The four preview bytes of pixel (x, y).
    static std::vector<uint8_t> previewPixel(uint32_t x, uint32_t y) {
        const uint8_t* p = QNL::previewPicture + (size_t(y) * QNL::previewPictureWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // The preview bytes that source texel (x, y) of fillBackBuffer gives: red and blue
    // exchanged.
    static std::vector<uint8_t> previewOf(uint32_t x, uint32_t y) {
        return {static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4)), static_cast<uint8_t>(y & 255),
                static_cast<uint8_t>(x & 255), 255};
    }

    // What the context has bound: colour targets and the depth-stencil view.
    struct Bound {
        std::vector<ID3D11RenderTargetView*> targets;
        ID3D11DepthStencilView* depth = nullptr;
        D3D11_VIEWPORT viewport{};
    };
    Bound bound() {
        Bound result;
        ID3D11RenderTargetView* targets[8] = {};
        device()->getContext()->OMGetRenderTargets(8, targets, &result.depth);
        for (ID3D11RenderTargetView* target : targets)
            if (target) {
                result.targets.push_back(target);
                target->Release();
            }
        if (result.depth)
            result.depth->Release();
        UINT count = 1;
        device()->getContext()->RSGetViewports(&count, &result.viewport);
        return result;
    }
};

TEST_F(RenderViewTest, CreateMakesTheDescribedSwapChainDepthStencilAndMainCamera) {
    // The main window's view: the shell's window handle and client size.
    QNL::mainWindowHandle = openWindow(64, 48);
    QNL::windowClientWidth = 64;
    QNL::windowClientHeight = 48;
    QNL::RefPtr<QNL::RenderView> view = graphics().createRenderView();
    QNL::mainWindowHandle = nullptr;
    ASSERT_TRUE(view);
    const DXGI_SWAP_CHAIN_DESC& desc = view->getSwapChainDesc();
    EXPECT_EQ(desc.BufferCount, 1u);
    EXPECT_EQ(desc.BufferDesc.Width, 64u);
    EXPECT_EQ(desc.BufferDesc.Height, 48u);
    EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    EXPECT_EQ(desc.BufferDesc.RefreshRate.Numerator, 60u);
    EXPECT_EQ(desc.BufferDesc.RefreshRate.Denominator, 1u);
    EXPECT_EQ(desc.BufferUsage, DXGI_USAGE_RENDER_TARGET_OUTPUT);
    EXPECT_EQ(desc.OutputWindow, window);
    EXPECT_EQ(desc.Windowed, TRUE);
    EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_DISCARD);
    EXPECT_EQ(desc.Flags, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    EXPECT_TRUE(view->backBufferView());
    EXPECT_TRUE(rendertest::logHas("CreateSwapChain OK"));
    EXPECT_TRUE(testsupport::logContains("RenderView::Create\n\t\tBufferCount = 1\n\t\tBufferDesc.Width = 64"));

    QNL::RefPtr<QNL::Texture> depth = view->getDepthStencil();
    ASSERT_TRUE(depth);
    // Named as every created texture; only its resource carries "ViewDepthStencil".
    EXPECT_EQ(depth->getName().rfind(L"created_texture2D_0x", 0), 0u);
    EXPECT_EQ(QNL::DebugResourceNameHolder::getName(depth->getResource()), "ViewDepthStencil");
    D3D11_TEXTURE2D_DESC depthDesc{};
    static_cast<ID3D11Texture2D*>(depth->getResource())->GetDesc(&depthDesc);
    EXPECT_EQ(depthDesc.Width, 64u);
    EXPECT_EQ(depthDesc.Height, 48u);
    EXPECT_EQ(depthDesc.Format, DXGI_FORMAT_R24G8_TYPELESS);
    EXPECT_EQ(depthDesc.BindFlags, 0x48u);
    EXPECT_TRUE(depth->getDepthStencilView());
    EXPECT_TRUE(depth->getShaderView());
    EXPECT_TRUE(logHas("RenderView::createDepthStencil [64x48, format=44]"));

    QNL::Camera* camera = view->getCamera();
    ASSERT_TRUE(camera);
    QNL::LogStream address;
    address << view.get();
    EXPECT_EQ(camera->getName(), "mainViewCamera_" + address.raw().str());
    EXPECT_EQ(camera->renderTargetCount, 0);
    EXPECT_FALSE(camera->renderTargets[0]);
    EXPECT_FALSE(camera->depthTarget);
}

TEST_F(RenderViewTest, WithoutAWindowCreateFailsAndNoViewIsHandedOut) {
    QNL::RefPtr<QNL::RenderView> view = graphics().createView(nullptr, 64, 48);
    EXPECT_FALSE(view);
    EXPECT_TRUE(logHas("CreateSwapChain falied"));
    EXPECT_EQ(plat::testing::gfx::liveObjects("IDXGISwapChain"), 0);
}

TEST_F(RenderViewTest, ResizeLetsGoOfEveryBufferViewFirstThenRemakesTheViewsAtTheNewSize) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    // Everything that holds the back buffer at frame time: the main camera's binding and a
    // preview copy.
    view->setCamera(device(), view->getCamera());
    ASSERT_TRUE(view->copyBackBuffer(device()));
    const int texturesBefore = QNL::Texture::liveCount();

    QNL::windowClientWidth = 64;
    QNL::windowClientHeight = 48;
    ID3D11RenderTargetView* const oldTarget = view->backBufferView();
    EXPECT_EQ(view->ResizeSwapChain(), S_OK);
    EXPECT_TRUE(logHas("Same size, resize not needed"));
    EXPECT_EQ(view->backBufferView(), oldTarget);
    EXPECT_EQ(view->resizeCount(), 0);

    QNL::windowClientWidth = 32;
    QNL::windowClientHeight = 16;
    QNL::openLogFile();
    plat::testing::gfx::clearJournal();
    ASSERT_EQ(view->ResizeSwapChain(), S_OK);
    EXPECT_EQ(testsupport::logMessages().front(), "RenderDevice ResizeSwapChain to [32x16]");
    EXPECT_TRUE(logHas("m_pSwapChain->ResizeBuffers(2, 32x16, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB)"));
    EXPECT_TRUE(logHas("RenderDevice ResizeSwapChain DONE"));
    EXPECT_TRUE(plat::testing::gfx::journal().empty());
    EXPECT_EQ(view->getSwapChainDesc().BufferCount, 2u);
    EXPECT_EQ(view->getSwapChainDesc().BufferDesc.Width, 32u);
    EXPECT_EQ(view->getSwapChainDesc().BufferDesc.Height, 16u);
    ASSERT_TRUE(view->backBufferView());
    D3D11_TEXTURE2D_DESC depthDesc{};
    static_cast<ID3D11Texture2D*>(view->getDepthStencil()->getResource())->GetDesc(&depthDesc);
    EXPECT_EQ(depthDesc.Width, 32u);
    EXPECT_EQ(depthDesc.Height, 16u);
    // The old depth-stencil went with the sweep; the new one took its place.
    EXPECT_EQ(QNL::Texture::liveCount(), texturesBefore);
    // The resize binds nothing; the next camera binding takes the new size.
    EXPECT_TRUE(bound().targets.empty());
    view->setCamera(device(), view->getCamera());
    EXPECT_EQ(bound().viewport.Width, 32.0f);
}

TEST_F(RenderViewTest, ARefusedResizeKeepsTheViewDrawingIntoItsOldBuffers) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    ID3D11Texture2D* held = nullptr;
    ASSERT_EQ(view->swapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&held)), S_OK);

    QNL::windowClientWidth = 32;
    QNL::windowClientHeight = 16;
    EXPECT_EQ(view->ResizeSwapChain(), DXGI_ERROR_INVALID_CALL);
    const auto messages = testsupport::logMessages();
    const auto failed = std::find(messages.begin(), messages.end(), "ResizeBuffers [32x16] FAILED!");
    ASSERT_NE(failed, messages.end());
    ASSERT_NE(failed + 1, messages.end());
    EXPECT_NE((failed + 1)->find("DXGI_ERROR_INVALID_CALL"), std::string::npos);
    // The old buffers stay, and so does a frame drawn into them.
    EXPECT_EQ(view->getSwapChainDesc().BufferDesc.Width, 64u);
    ASSERT_TRUE(view->backBufferView());
    ASSERT_TRUE(view->getDepthStencil());
    D3D11_TEXTURE2D_DESC depthDesc{};
    static_cast<ID3D11Texture2D*>(view->getDepthStencil()->getResource())->GetDesc(&depthDesc);
    EXPECT_EQ(depthDesc.Width, 64u);
    EXPECT_EQ(depthDesc.Height, 48u);
    view->clear(device(), D3DXVECTOR4(0, 0, 0, 1));
    view->setCamera(device(), view->getCamera());
    EXPECT_EQ(bound().viewport.Width, 64.0f);

    // Back at the old size nothing needs doing; another size is tried again.
    held->Release();
    QNL::windowClientWidth = 64;
    QNL::windowClientHeight = 48;
    EXPECT_EQ(view->ResizeSwapChain(), S_OK);
    EXPECT_TRUE(view->backBufferView());
    QNL::windowClientWidth = 40;
    QNL::windowClientHeight = 30;
    EXPECT_EQ(view->ResizeSwapChain(), S_OK);
    EXPECT_EQ(view->getSwapChainDesc().BufferDesc.Width, 40u);
    EXPECT_TRUE(view->backBufferView());
    EXPECT_TRUE(view->getDepthStencil());
    view->clear(device(), D3DXVECTOR4(0, 0, 0, 1));
}

TEST_F(RenderViewTest, UsingAViewWithoutWhatItNeedsStops) {
    using Use = std::function<void(QNL::RenderView&, const boost::shared_ptr<QNL::RenderDevice>&)>;
    const struct {
        const char* line;
        bool created;
        Use use;
    } cases[] = {
        {"NULL RT", false, [](QNL::RenderView& v, const auto& d) { v.clear(d, D3DXVECTOR4(0, 0, 0, 0)); }},
        {"NULL RT", false,
         [](QNL::RenderView& v, const auto& d) {
             QNL::Camera camera;
             v.setCamera(d, &camera);
         }},
        {"scwp chain is NULL", false, [](QNL::RenderView& v, const auto& d) { v.copyBackBuffer(d); }},
        {"Dev is NULL", true,
         [](QNL::RenderView& v, const auto&) { v.copyBackBuffer(boost::shared_ptr<QNL::RenderDevice>()); }},
    };
    for (const auto& c : cases) {
        if (c.created && !window)
            openWindow();
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                QNL::RefPtr<QNL::RenderView> view = QNL::makeRef<QNL::RenderView>();
                if (c.created)
                    view->Create(window, 64, 48);
                c.use(*view, QNL::Graphics::getInstance()->getDevice(0));
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(logHas(c.line)) << c.line;
    }
}

TEST_F(RenderViewTest, ClearAndCameraBindingReachTheBackBuffer) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    ASSERT_TRUE(device()->init());
    view->clear(device(), D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(bound().targets.empty()); // clearing binds nothing

    // The main camera: the back buffer with the view's depth-stencil, the buffer's size.
    EXPECT_TRUE(view->applyCamera(device(), view->getCamera()));
    Bound main = bound();
    ASSERT_EQ(main.targets.size(), 1u);
    EXPECT_EQ(main.targets[0], view->backBufferView());
    EXPECT_EQ(main.depth, view->depthStencilView());
    EXPECT_EQ(main.viewport.Width, 64.0f);
    EXPECT_EQ(main.viewport.Height, 48.0f);
    EXPECT_EQ(main.viewport.MaxDepth, 1.0f);
    const D3DXVECTOR4& size = device()->getEngineParams(1);
    EXPECT_EQ(std::vector<float>({size.x, size.y, size.z, size.w}), std::vector<float>({64, 48, 0, 0}));

    // A camera with only a depth target binds no colour target; the viewport is its size.
    D3D11_TEXTURE2D_DESC depthDesc{};
    depthDesc.Width = 20;
    depthDesc.Height = 10;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_R24G8_TYPELESS;
    depthDesc.SampleDesc.Count = 1;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    QNL::Camera depthOnly(QNL::RefPtr<QNL::Texture>(), graphics().CreateTexture(depthDesc, nullptr));
    view->setCamera(device(), &depthOnly);
    Bound shadow = bound();
    EXPECT_TRUE(shadow.targets.empty());
    EXPECT_EQ(shadow.depth, depthOnly.depthTarget->getDepthStencilView());
    EXPECT_EQ(shadow.viewport.Width, 20.0f);
    EXPECT_EQ(shadow.viewport.Height, 10.0f);

    // Two colour targets go to slots 0 and 1.
    QNL::Camera colour(graphics().CreateRenderTarget(16, 8, DXGI_FORMAT_R8G8B8A8_UNORM), QNL::RefPtr<QNL::Texture>());
    colour.renderTargets[1] = graphics().CreateRenderTarget(16, 8, DXGI_FORMAT_R8G8B8A8_UNORM);
    colour.renderTargetCount = 2;
    view->setCamera(device(), &colour);
    Bound gbuffer = bound();
    ASSERT_EQ(gbuffer.targets.size(), 2u);
    EXPECT_EQ(gbuffer.targets[1], colour.renderTargets[1]->getRenderTargetView());
    EXPECT_EQ(gbuffer.viewport.Width, 16.0f);
    EXPECT_EQ(device()->getEngineParams(1).x, 16.0f);

    // The clear reached the back buffer: red everywhere, blue and red exchanged in the preview.
    ASSERT_TRUE(view->copyBackBuffer(device()));
    EXPECT_EQ(previewPixel(0, 0), std::vector<uint8_t>({0, 0, 255, 255}));
    EXPECT_EQ(previewPixel(405, 312), std::vector<uint8_t>({0, 0, 255, 255})); // source (63, 47)
}

TEST_F(RenderViewTest, CopyBackBufferScalesTileByTileIntoThePreview) {
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {320, 240}};
    for (const auto& s : sizes) {
        QNL::RefPtr<QNL::RenderView> view = makeView(s.width, s.height);
        ASSERT_TRUE(view);
        fillBackBuffer(*view);
        std::memset(QNL::previewPicture, 0xAB, QNL::previewPictureSize);
        const int live = QNL::Texture::liveCount();
        ASSERT_TRUE(view->copyBackBuffer(device()));
        const QNL::RefPtr<QNL::Texture> staging = view->getCpuCopyTexture();
        ASSERT_TRUE(staging);
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(staging->getResource()), "CPU copy texture");
        D3D11_TEXTURE2D_DESC stagingDesc{};
        static_cast<ID3D11Texture2D*>(staging->getResource())->GetDesc(&stagingDesc);
        EXPECT_EQ(stagingDesc.Width, 256u);
        EXPECT_EQ(stagingDesc.Usage, D3D11_USAGE_STAGING);
        EXPECT_EQ(stagingDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
        // One staging texture serves every copy.
        ASSERT_TRUE(view->copyBackBuffer(device()));
        EXPECT_EQ(view->getCpuCopyTexture(), staging);
        EXPECT_EQ(QNL::Texture::liveCount(), live + 1);

        if (s.width == 1920) {
            // Each preview pixel holds the bottom-right source pixel of its block.
            EXPECT_EQ(previewPixel(0, 0), previewOf(4, 3));
            EXPECT_EQ(previewPixel(1, 1), previewOf(9, 6));
            EXPECT_EQ(previewPixel(411, 318), previewOf(1919, 1079));
            EXPECT_EQ(previewPixel(300, 200), previewOf(1402, 680));
        } else {
            // A small back buffer leaves the columns and rows it never reaches as they were.
            EXPECT_EQ(previewPixel(3, 3), previewOf(3, 3));
            EXPECT_EQ(previewPixel(5, 5), previewOf(4, 4));
            EXPECT_EQ(previewPixel(4, 0), std::vector<uint8_t>(4, 0xAB));
            EXPECT_EQ(previewPixel(0, 4), std::vector<uint8_t>(4, 0xAB));
            EXPECT_EQ(previewPixel(410, 317), previewOf(319, 239));
            EXPECT_EQ(previewPixel(411, 318), std::vector<uint8_t>(4, 0xAB));
        }
        view.reset();
        DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(RenderViewTest, DeviceRemovalIsReportedByPresentAndNothingStops) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->present(1), S_OK);
    plat::testing::failNext("IDXGISwapChain::Present", DXGI_ERROR_WAS_STILL_DRAWING);
    EXPECT_EQ(view->present(0), DXGI_ERROR_WAS_STILL_DRAWING);
    EXPECT_FALSE(logHas("present FAILED!"));

    plat::testing::gfx::removeDevice(DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(view->present(0), DXGI_ERROR_DEVICE_REMOVED);
    const auto messages = testsupport::logMessages();
    const auto failed = std::find(messages.begin(), messages.end(), "present FAILED!");
    ASSERT_NE(failed, messages.end());
    ASSERT_NE(failed + 1, messages.end());
    EXPECT_NE((failed + 1)->find("DXGI_ERROR_DEVICE_REMOVED"), std::string::npos);

    // The preview copy skips the tiles it cannot map and leaves the picture as it was.
    std::memset(QNL::previewPicture, 0x5A, QNL::previewPictureSize);
    EXPECT_TRUE(view->copyBackBuffer(device()));
    EXPECT_TRUE(testsupport::logContains("Map Texture resource ["));
    EXPECT_EQ(previewPixel(0, 0), std::vector<uint8_t>(4, 0x5A));
}

TEST_F(RenderViewTest, CopyBackBufferFailsWhenItsStagingTextureCannotBeMade) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    fillBackBuffer(*view);
    std::memset(QNL::previewPicture, 0x5A, QNL::previewPictureSize);
    // Without the device the root makes no textures; the view's own device still copies.
    ID3D11Device* const d3d = graphics().d3dDevice;
    graphics().d3dDevice = nullptr;
    const bool copied = view->copyBackBuffer(device());
    graphics().d3dDevice = d3d;
    EXPECT_FALSE(copied);
    EXPECT_TRUE(testsupport::logContains("CreateTexture(2D, 256x256"));
    EXPECT_EQ(previewPixel(0, 0), std::vector<uint8_t>(4, 0x5A));
    // The next copy makes the staging texture and fills the preview.
    EXPECT_TRUE(view->copyBackBuffer(device()));
    EXPECT_EQ(previewPixel(0, 0), previewOf(0, 0));
}

TEST_F(RenderViewTest, AMinimisedWindowPresentsOccludedWithoutALogLine) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_EQ(view->present(1), DXGI_STATUS_OCCLUDED);
    EXPECT_FALSE(logHas("present FAILED!"));
}

TEST_F(RenderViewTest, FullScreenFollowsTheSwapChainAndIsLeftBeforeRelease) {
    QNL::RefPtr<QNL::RenderView> view = makeView(64, 48);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isFullscreen());
    EXPECT_EQ(view->setFullscreen(true), S_OK);
    EXPECT_TRUE(view->isFullscreen());
    EXPECT_EQ(view->setFullscreen(true), S_OK);
    EXPECT_TRUE(view->isFullscreen());
    EXPECT_EQ(view->setFullscreen(false), S_OK);
    EXPECT_FALSE(view->isFullscreen());
    EXPECT_EQ(view->setFullscreen(false), S_OK);

    // Released windowed: the swap chain and the depth-stencil go with it, the staging
    // texture with the next sweep.
    const int textures = QNL::Texture::liveCount();
    view->copyBackBuffer(device());
    plat::testing::gfx::clearJournal();
    view.reset();
    EXPECT_EQ(plat::testing::gfx::liveObjects("IDXGISwapChain"), 0);
    EXPECT_EQ(QNL::Texture::liveCount(), textures);
    graphics().FreeUnusedResources();
    EXPECT_EQ(QNL::Texture::liveCount(), textures - 1);
    EXPECT_TRUE(plat::testing::gfx::journal().empty());
}

TEST_F(RenderViewTest, DisplayModesComeFromTheOutputUnlessGiven) {
    const auto modes = QNL::RenderView::enumDisplayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().width, 1024u);
    EXPECT_EQ(modes.front().height, 768u);
}

} // namespace
