// The step "Lightning" on the headless device, captured as presented: a bolt in front of the
// camera shows as a bright strip along its points, dims as its show time runs out and hides
// behind the scene's depth.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/DamagedPacks.h"
#include "tests/support/GuiTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/render/RenderStates.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Lightning.h>

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>

#include <plat/d3d11.h>
#include <plat/d3dxmath.h>
#include <plat/testing/config.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace lightningcapture {

constexpr int width = 96, height = 72;

int brightness(uint32_t pixel) {
    return int(pixel & 0xFF) + int((pixel >> 8) & 0xFF) + int((pixel >> 16) & 0xFF);
}

class LightningCapture : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        testsupport::startCaptures("captures");
        guitest::mountShaders();
        guitest::mountTextures();
        testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"cfg.pak", L"cfg", checksum), TROVE_OK);
        openWindow(width, height);
        device()->init();
        view = graphics().createView(window, width, height);
        ASSERT_TRUE(view);
        QNL::renderView = view;
        QNL::createRenderStates();
        QNL::initRender();
        ASSERT_TRUE(QNL::rendererResources.lightningVB && QNL::rendererResources.lightningPS);
        // A straight bolt of four segments, from 20 high down to the ground, 30 ahead.
        std::vector<QNL::LightningVertex> vertices;
        for (int k = 0; k <= 4; ++k) {
            const float drop = k < 4 ? -5.0f : -1.0f;
            vertices.push_back({{0.0f, 20.0f - 5.0f * float(k), 30.0f, 1.0f}, {0.0f, drop, 0.0f, 1.0f}});
            if (k < 4)
                indices.insert(indices.end(), {uint32_t(k), uint32_t(k + 1)});
        }
        const QNL::RendererResources& r = QNL::rendererResources;
        device()->updateBuffer(r.lightningVB, vertices.data(), unsigned(vertices.size()));
        device()->updateBuffer(r.lightningIB, indices.data(), unsigned(indices.size()));
    }
    void TearDown() override {
        QNL::releaseRender();
        QNL::renderView.reset();
        view.reset();
        plat::testing::vfs::unmount("cfg.pak");
        plat::testing::resetConfig();
        std::filesystem::remove_all("captures");
        RenderTest::TearDown();
    }

    // One frame of the bolt over black, the scene depth cleared to sceneDepth.
    std::vector<uint32_t> frame(int index, float fade, float sceneDepth) {
        const boost::shared_ptr<QNL::RenderDevice>& rd = device();
        QNL::Camera* camera = view->getCamera();
        camera->lookAt(D3DXVECTOR3(0.0f, 10.0f, 0.0f), D3DXVECTOR3(0.0f, 10.0f, 30.0f), D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(60.0f, float(width) / height, 0.5f);
        view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        view->applyCamera(rd, camera);
        {
            // The effects draw into the picture alone and read the depth as a texture.
            QNL::ResourceLock lock(rd.get());
            ID3D11DeviceContext* context = rd->getContext();
            context->ClearDepthStencilView(view->depthStencilView(), D3D11_CLEAR_DEPTH, sceneDepth, 0);
            ID3D11RenderTargetView* target = view->backBufferView();
            context->OMSetRenderTargets(1, &target, nullptr);
        }
        QNL::drawLightning(*rd, uint32_t(indices.size()), fade, view->getDepthStencil());
        EXPECT_EQ(view->present(0), S_OK);
        return testsupport::readCapturedFrame("captures", index).pixels;
    }

    // The brightest pixel of the picture's middle column, and of its left quarter's.
    static std::pair<int, int> boltAndBeside(const std::vector<uint32_t>& picture) {
        int bolt = 0, beside = 0;
        for (int y = 0; y < height; ++y) {
            bolt = std::max(bolt, brightness(picture.at(size_t(y) * width + width / 2)));
            beside = std::max(beside, brightness(picture.at(size_t(y) * width + width / 4)));
        }
        return {bolt, beside};
    }

    QNL::RefPtr<QNL::RenderView> view;
    std::vector<uint32_t> indices;
};

TEST_F(LightningCapture, theBoltShowsAlongItsPointsAndDimsWithItsShowTime) {
    const auto [struck, besideStruck] = boltAndBeside(frame(0, 1.0f, 1.0f));
    EXPECT_GT(struck, 300);
    EXPECT_EQ(besideStruck, 0);
    const auto [fading, besideFading] = boltAndBeside(frame(1, 0.1f, 1.0f));
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, struck / 2);
    EXPECT_EQ(besideFading, 0);
}

TEST_F(LightningCapture, theSceneInFrontHidesTheBolt) {
    EXPECT_EQ(boltAndBeside(frame(0, 1.0f, 0.0f)).first, 0);
}

} // namespace lightningcapture
