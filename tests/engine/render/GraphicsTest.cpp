#include "RenderTestSupport.h"

#include <engine/render/DataBufferPool.h>
#include <engine/render/DynamicVBPool.h>
#include <engine/jobs/JobExecutorPool.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/Texture.h>

#include <plat/d3d11.h>
#include <plat/testing/window.h>

#include <csignal>
#include <memory>

namespace {

using rendertest::logCount;
using rendertest::logHas;

class GraphicsTest : public rendertest::RenderTest {};

TEST_F(GraphicsTest, WithoutADeviceShowsTheMessageBoxAndStaysWithoutDevice) {
    plat::testing::win::clearMessageBoxes();
    plat::testing::failNext("D3D11CreateDevice", E_FAIL);
    QNL::Graphics& g = graphics();
    EXPECT_FALSE(g.hasDevice());
    EXPECT_FALSE(g.getDevice(0));
    EXPECT_FALSE(g.CreateQuery(D3D11_QUERY_EVENT));
    const auto boxes = plat::testing::win::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error!");
    EXPECT_EQ(boxes[0].text, "The game needs directx 11 video card!");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(plat::testing::gfx::liveObjects(), 0);
}

TEST_F(GraphicsTest, WithADeviceShowsNoMessageBox) {
    plat::testing::win::clearMessageBoxes();
    EXPECT_TRUE(graphics().hasDevice());
    ASSERT_TRUE(graphics().getDevice(0));
    EXPECT_EQ(graphics().getRenderDevice(0), graphics().getDevice(0));
    EXPECT_TRUE(plat::testing::win::messageBoxes().empty());
    EXPECT_EQ(graphics().texLoader().name(), "TexLoader");
    EXPECT_EQ(graphics().shaderCompiler().name(), "ShaderCompiler");
}

TEST_F(GraphicsTest, OnlyRenderDeviceZeroExists) {
    for (int index : {1, -1}) {
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                QNL::Graphics::getInstance()->getRenderDevice(index);
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(logHas("Redner device " + std::to_string(index) + " unavailable"));
    }
}

TEST_F(GraphicsTest, DefaultShemeCompleteIsLoggedOnce) {
    graphics().markDefaultShemeComplete();
    graphics().markDefaultShemeComplete();
    EXPECT_TRUE(graphics().isDefaultShemeComplete());
    EXPECT_EQ(logCount("DEFAULT SHEME COMPLETE"), 1);
}

TEST_F(GraphicsTest, FreeUnusedResourcesDropsOnlyWhatTheRegistryAloneHolds) {
    QNL::RefPtr<QNL::HardwareQuery> kept = graphics().CreateQuery(D3D11_QUERY_EVENT);
    graphics().CreateQuery(D3D11_QUERY_EVENT);
    graphics().CreateQuery(D3D11_QUERY_OCCLUSION);
    ASSERT_TRUE(kept);
    EXPECT_EQ(graphics().registeredCount(QNL::ResourceKind::HardwareQuery), 3u);
    EXPECT_EQ(QNL::HardwareQuery::liveCount(), 3);

    graphics().FreeUnusedResources();
    EXPECT_EQ(graphics().registeredCount(QNL::ResourceKind::HardwareQuery), 1u);
    EXPECT_EQ(QNL::HardwareQuery::liveCount(), 1);
    EXPECT_TRUE(logHas("FreeUnusedResources:"));
    EXPECT_TRUE(logHas("\tHardwareQuery: 2"));

    graphics().PrintStatistics();
    EXPECT_TRUE(logHas("Engine objects total:"));
    EXPECT_TRUE(logHas("\tHardwareQuery: 1"));
}

TEST_F(GraphicsTest, NothingIsAliveAfterCleanUpAndReleasingTheReferences) {
    openWindow();
    QNL::Graphics& g = graphics();
    g.getRenderDevice(0)->init();
    QNL::RefPtr<QNL::RenderView> view = g.createView(window, 64, 48);
    ASSERT_TRUE(view);
    QNL::RefPtr<QNL::Texture> depth = view->getDepthStencil();
    QNL::frameQuery = g.CreateQuery(D3D11_QUERY_EVENT);
    auto hdr = std::make_unique<QNL::PostEffectHDR>();
    EXPECT_TRUE(hdr->tonemapConstants());
    EXPECT_EQ(hdr->tonemapConstants()->name(), "Tonemap Gamma Constants");
    std::unique_ptr<QNL::PostEffect> effects[] = {std::make_unique<QNL::PostEffectDOF>(),
                                                  std::make_unique<QNL::PostEffectFXAA>(),
                                                  std::make_unique<QNL::PostEffectColorGrading>()};
    auto stage = std::make_unique<QNL::ProfilerStatistics>();
    stage->init(g.getDevice(0));
    {
        QNL::DynamicVBPool pool("test pool");
        QNL::RefPtr<QNL::DataBuffer> pooled = pool.acquire(256);
        ASSERT_TRUE(pooled);
        pool.release(pooled);
    }
    EXPECT_GT(plat::testing::gfx::liveObjects(), 0);

    // The shutdown's order: effects, frame query, stages, the view, then the graphics.
    hdr.reset();
    for (auto& effect : effects)
        effect.reset();
    EXPECT_EQ(QNL::PostEffectHDR::liveCount() + QNL::PostEffectDOF::liveCount() +
                  QNL::PostEffectFXAA::liveCount() + QNL::PostEffectColorGrading::liveCount(),
              0);
    QNL::frameQuery.reset();
    stage.reset();
    depth.reset();
    view.reset();
    g.FreeUnusedResources();
    g.cleanUp();
    EXPECT_FALSE(g.hasDevice());
    EXPECT_EQ(plat::testing::gfx::liveObjects(), 0);
    EXPECT_EQ(QNL::Texture::liveCount(), 0);
    EXPECT_EQ(QNL::HardwareQuery::liveCount(), 0);
}

TEST_F(GraphicsTest, BufferPoolsHandOutFreedBuffersAgain) {
    QNL::DynamicVBPool pool("Overlays test");
    QNL::RefPtr<QNL::DataBuffer> first = pool.acquire(128);
    ASSERT_TRUE(first);
    EXPECT_EQ(pool.usedCount(), 1u);
    pool.release(first);
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.acquire(64), first); // big enough: reused
    QNL::RefPtr<QNL::DataBuffer> bigger = pool.acquire(4096);
    EXPECT_NE(bigger, first);
    EXPECT_EQ(pool.usedCount(), 2u);
    EXPECT_EQ(pool.name(), "Overlays test");
}

} // namespace
