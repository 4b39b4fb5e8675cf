// The world's passes drawn hidden in the loading frames, on the real device with the shipped
// shaders: nothing before a level thread's start has prepared the post effects, then one pass
// a slice until every pass is drawn; the image pair, the selection target and the back buffer keep
// every byte, so neither the loading screen nor the world's first frame shows a trace; the
// renderer's set-up then finds the lighting shaders made instead of compiling them again.
#include "plat/testing/copies.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/game/render/TargetsViewTest.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/app/BloomConfig.h>
#include <game/app/Brackenmoor.h>
#include <game/frame/RenderResourcesAhead.h>
#include <game/frame/WorldWarmUp.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/WorldRenderer.h>

#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/RenderView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

namespace worldwarmup {

constexpr int viewWidth = 64, viewHeight = 48;

class WorldWarmUpTest : public rendertest::TargetsViewTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        guitest::mountShaders();
        guitest::mountTextures();
        // The occlusion and shadow settings a level thread's start reads.
        std::error_code linked;
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg", linked);
        openTargetsView(viewWidth, viewHeight);
        QNL::loadUIShaders();
    }
    void TearDown() override {
        // The effects the level thread's start made hold objects of this test's device.
        delete QNL::g_postEffectBloom;
        QNL::g_postEffectBloom = nullptr;
        delete QNL::g_postEffectHDR;
        QNL::g_postEffectHDR = nullptr;
        delete QNL::g_postEffectColorGrading;
        QNL::g_postEffectColorGrading = nullptr;
        TargetsViewTest::TearDown();
    }

    // Subresource 0 of a 2D texture, byte for byte.
    std::vector<uint8_t> bytes(ID3D11Resource* resource) { return readBytes(resource, 0); }
    ID3D11Resource* backBuffer() {
        ID3D11Resource* resource = nullptr;
        QNL::renderView->backBufferView()->GetResource(&resource);
        resource->Release(); // the view keeps it
        return resource;
    }
    // The targets a hidden pass binds or reads, each cleared to its own colour.
    std::vector<std::vector<uint8_t>> paintedTargets() {
        const QNL::RenderTargetSet& t = QNL::renderTargets;
        const float colours[4][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {0.5f, 0.25f, 0.125f, 1.0f},
                                     {0.75f, 0.0f, 0.25f, 1.0f}, {0.0f, 0.5f, 0.5f, 1.0f}};
        context()->ClearRenderTargetView(t.RTResult->getRenderTargetView(), colours[0]);
        context()->ClearRenderTargetView(t.RTAlbedo->getRenderTargetView(), colours[1]);
        context()->ClearRenderTargetView(t.RTSelection->getRenderTargetView(), colours[2]);
        context()->ClearRenderTargetView(QNL::renderView->backBufferView(), colours[3]);
        return targets();
    }
    std::vector<std::vector<uint8_t>> targets() {
        const QNL::RenderTargetSet& t = QNL::renderTargets;
        return {bytes(t.RTResult->getResource()), bytes(t.RTAlbedo->getResource()),
                bytes(t.RTSelection->getResource()), bytes(backBuffer())};
    }
};

TEST_F(WorldWarmUpTest, theLoadingFramesDrawEveryPassHiddenAndTheRendererThenTakesItsShaders) {
    QNL::WorldWarmUp& warmUp = QNL::worldWarmUp();
    ASSERT_EQ(warmUp.passesDrawn(), 0);
    const std::vector<std::vector<uint8_t>> before = paintedTargets();
    if (!QNL::RenderResourcesAhead::postEffectsPrepared()) {
        warmUp.loadingFrameSlice();
        warmUp.loadingFrameSlice();
        EXPECT_EQ(warmUp.passesDrawn(), 0) << "nothing before the post effects are prepared";
    }
    {
        // A level thread's start prepares the post effects on the workers.
        QNL::RenderResourcesAhead resources;
        resources.start();
        resources.wait();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int slices = 0;
    while (!warmUp.finished() && std::chrono::steady_clock::now() < deadline) {
        const int drawn = warmUp.passesDrawn();
        warmUp.loadingFrameSlice();
        ASSERT_LE(warmUp.passesDrawn(), drawn + 1) << "one pass a slice";
        ++slices;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(warmUp.finished());
    EXPECT_GT(slices, QNL::WorldWarmUp::passCount()) << "the first slice only posts the making";
    const std::vector<std::vector<uint8_t>> after = targets();
    const char* const names[] = {"RTResult", "RTAlbedo", "RTSelection", "back buffer"};
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(after[i] == before[i]) << names[i] << " was written";
    // Nothing more once finished.
    warmUp.loadingFrameSlice();
    EXPECT_EQ(warmUp.passesDrawn(), QNL::WorldWarmUp::passCount());

    QNL::loadSunLightShaders();
    const std::vector<std::string> lines = testsupport::logMessages();
    for (const char* shader : {"shader [SunLight PS, ps_main, profile=ps_5_0] found in cache by CRC summs",
                               "shader [SunLight VS, vs_main, profile=vs_5_0] found in cache by CRC summs"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), shader), lines.end()) << shader;
}

} // namespace worldwarmup
