#include "RenderTestSupport.h"

#include <engine/jobs/JobExecutorPool.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/DataBufferPool.h>
#include <engine/render/DynamicVBPool.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/Texture.h>

#include <plat/d3d11.h>
#include <plat/testing/window.h>

#include <cfloat>
#include <csignal>
#include <cstring>
#include <memory>

#include <pthread.h>

namespace {

using rendertest::logCount;
using rendertest::logHas;

class GraphicsTest : public rendertest::RenderTest {};

TEST_F(GraphicsTest, WithoutADeviceShowsTheMessageBoxAndStaysWithoutDevice) {
    plat::testing::win::clearMessageBoxes();
    plat::testing::failNext("D3D11CreateDevice", E_FAIL);
    QNL::Graphics& g = graphics();
    EXPECT_FALSE(g.d3dDevice);
    EXPECT_FALSE(g.getDevice(0));
    EXPECT_FALSE(g.CreateQuery(D3D11_QUERY_EVENT));
    const auto boxes = plat::testing::win::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error!");
    EXPECT_EQ(boxes[0].text, "The game needs directx 11 video card!");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(logHas("D3D11CreateDevice failed!"));
    EXPECT_FALSE(logHas("GRinit finished"));
    // The pool exists once an adapter was found, even without a device.
    EXPECT_NE(QNL::shaderCompilerPool, nullptr);
    QNL::Graphics::destroyInstance();
    EXPECT_EQ(QNL::shaderCompilerPool, nullptr);
    EXPECT_EQ(plat::testing::gfx::liveObjects(), 0);
}

TEST_F(GraphicsTest, ConstructionLogsInItsOrderAndMakesPoolsAndDevice) {
    plat::testing::win::clearMessageBoxes();
    QNL::Graphics& g = graphics();
    ASSERT_TRUE(g.d3dDevice);
    ASSERT_TRUE(g.getDevice(0));
    EXPECT_EQ(g.getRenderDevice(0), g.getDevice(0));
    EXPECT_EQ(g.getDevice(0)->getName(), "main");
    EXPECT_EQ(g.featureLevel, D3D_FEATURE_LEVEL_11_0);
    EXPECT_TRUE(plat::testing::win::messageBoxes().empty());
    EXPECT_EQ(g.texLoader.name(), "TexLoader");
    EXPECT_EQ(g.texLoader.nativeHandles().size(), 2u);
    ASSERT_NE(QNL::shaderCompilerPool, nullptr);
    EXPECT_EQ(QNL::shaderCompilerPool->name(), "ShaderCompiler");
    EXPECT_EQ(QNL::shaderCompilerPool->nativeHandles().size(), 3u);
    ASSERT_TRUE(g.adapter);

    const auto messages = testsupport::logMessages();
    auto position = [&](const std::string& prefix) {
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<long>(i);
        return -1L;
    };
    const char* const order[] = {"Engine started [", "Processor: ", "ENUM VIDEO ADAPTERS", "Adapter [",
                                 "Graphics::CreateDevice(main, adapter=", "Device Created: D3D_FEATURE_LEVEL_11_0",
                                 "createDefaultStates()", "DefaultStates created", "GRinit finished"};
    long last = -1;
    for (const char* step : order) {
        const long at = position(step);
        ASSERT_GE(at, 0) << step;
        EXPECT_GT(at, last) << step;
        last = at;
    }
}

TEST_F(GraphicsTest, TexLoaderThreadsRunBelowNormalAndCompilerThreadsAtNormal) {
    QNL::Graphics& g = graphics();
    if (GetThreadPriority(pthread_self()) != THREAD_PRIORITY_NORMAL)
        GTEST_SKIP() << "the tests run under a nice value already";
    for (auto thread : g.texLoader.nativeHandles())
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
    for (auto thread : QNL::shaderCompilerPool->nativeHandles())
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
}

TEST_F(GraphicsTest, OnlyRenderDeviceZeroExists) {
    for (unsigned index : {1u, 7u}) {
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                QNL::Graphics::getInstance()->getRenderDevice(index);
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(logHas("Redner device " + std::to_string(index) + " unavailable"));
        EXPECT_FALSE(logHas("STOP"));
    }
}

TEST_F(GraphicsTest, CleanUpEmptiesDevicesAndRegistriesButKeepsTheDevice) {
    QNL::Graphics& g = graphics();
    QNL::RefPtr<QNL::DataBuffer> held = g.CreateConstantBuffer(16);
    g.CreateConstantBuffer(32);
    ASSERT_TRUE(held);
    EXPECT_EQ(g.dataBuffers.count(), 2u);
    g.cleanUp();
    EXPECT_FALSE(g.getDevice(0));
    EXPECT_EQ(g.dataBuffers.count(), 0u);
    EXPECT_EQ(g.samplerStates.count(), 0u);
    EXPECT_TRUE(g.d3dDevice);
    // A resource still held elsewhere lives on with its holder.
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(QNL::DataBuffer::liveCount(), 1);
}

TEST_F(GraphicsTest, DefaultShemeCompleteIsLoggedOnce) {
    graphics().markDefaultShemeComplete();
    graphics().markDefaultShemeComplete();
    EXPECT_TRUE(graphics().isDefaultShemeComplete());
    EXPECT_EQ(logCount("DEFAULT SHEME COMPLETE"), 1);
}

TEST_F(GraphicsTest, DefaultSamplersHaveTheirDescriptionsAndShareTheLinearWrapState) {
    QNL::Graphics& g = graphics();
    ASSERT_TRUE(g.samplerAnisotropic);
    EXPECT_EQ(g.samplerLinearWrap, g.samplerLinearWrap2);
    EXPECT_EQ(g.samplerStates.count(), 6u);
    const struct {
        const QNL::RefPtr<QNL::SamplerState>* state;
        D3D11_FILTER filter;
        D3D11_TEXTURE_ADDRESS_MODE address;
        UINT anisotropy;
        D3D11_COMPARISON_FUNC comparison;
        float minLod;
    } expected[] = {
        {&g.samplerAnisotropic, D3D11_FILTER_ANISOTROPIC, D3D11_TEXTURE_ADDRESS_WRAP, 4, D3D11_COMPARISON_NEVER, -FLT_MAX},
        {&g.samplerLinearWrap, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP, 1, D3D11_COMPARISON_NEVER,
         -FLT_MAX},
        {&g.samplerLinearClamp, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, 1,
         D3D11_COMPARISON_NEVER, -FLT_MAX},
        {&g.samplerLinearBorder, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_BORDER, 1,
         D3D11_COMPARISON_NEVER, -FLT_MAX},
        {&g.samplerPointWrap, D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, 0, D3D11_COMPARISON_NEVER,
         0.0f},
        {&g.samplerShadow, D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, 0,
         D3D11_COMPARISON_LESS, 0.0f},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(*e.state);
        const D3D11_SAMPLER_DESC& d = (*e.state)->getDescription();
        EXPECT_EQ(d.Filter, e.filter);
        EXPECT_EQ(d.AddressU, e.address);
        EXPECT_EQ(d.AddressV, e.address);
        EXPECT_EQ(d.AddressW, e.address);
        EXPECT_EQ(d.MaxAnisotropy, e.anisotropy);
        EXPECT_EQ(d.ComparisonFunc, e.comparison);
        EXPECT_EQ(d.MinLOD, e.minLod);
        EXPECT_EQ(d.MaxLOD, FLT_MAX);
        EXPECT_EQ(d.MipLODBias, 0.0f);
        EXPECT_EQ(d.BorderColor[0] + d.BorderColor[1] + d.BorderColor[2] + d.BorderColor[3], 0.0f);
    }
}

TEST_F(GraphicsTest, SecondCreateDefaultStatesDoesNothing) {
    QNL::Graphics& g = graphics();
    const long before = logCount("createDefaultStates()");
    QNL::SamplerState* anisotropic = g.samplerAnisotropic.get();
    g.createDefaultStates();
    EXPECT_EQ(logCount("createDefaultStates()"), before);
    EXPECT_EQ(g.samplerAnisotropic.get(), anisotropic);
    EXPECT_EQ(g.samplerStates.count(), 6u);
}

TEST_F(GraphicsTest, SamplerOfAnEqualDescriptionIsShared) {
    QNL::Graphics& g = graphics();
    D3D11_SAMPLER_DESC description = g.samplerLinearClamp->getDescription();
    EXPECT_EQ(g.CreateSamplerState(description), g.samplerLinearClamp);
    description.MaxAnisotropy = 2;
    QNL::RefPtr<QNL::SamplerState> other = g.CreateSamplerState(description);
    ASSERT_TRUE(other);
    EXPECT_NE(other, g.samplerLinearClamp);
    EXPECT_EQ(g.samplerStates.count(), 7u);
}

TEST_F(GraphicsTest, DefaultSamplersAreBoundToTheirSlotsInEveryStage) {
    QNL::Graphics& g = graphics();
    g.getDevice(0)->setDefaultSamplers();
    ID3D11SamplerState* bound[7] = {};
    g.getDevice(0)->getContext()->PSGetSamplers(0, 7, bound);
    const QNL::SamplerState* bySlot[] = {g.samplerLinearWrap.get(),   g.samplerAnisotropic.get(),
                                         g.samplerPointWrap.get(),    g.samplerLinearClamp.get(),
                                         g.samplerLinearBorder.get(), g.samplerLinearWrap2.get(),
                                         g.samplerShadow.get()};
    for (int slot = 0; slot < 7; ++slot) {
        EXPECT_EQ(bound[slot], bySlot[slot]->get()) << slot;
        if (bound[slot])
            bound[slot]->Release();
    }
}

TEST_F(GraphicsTest, AChangedFileReloadsOnlyTheTextureLoadedFromThatPath) {
    QNL::Graphics& g = graphics();
    testsupport::writeFile("textures/Grass.dds", rendertest::makeDds(4, 4, 1, "DXT1"));
    testsupport::writeFile("textures/other.dds", rendertest::makeDds(4, 4, 1, "DXT1"));
    QNL::RefPtr<QNL::Texture> texture = g.LoadTexture(L"Textures\\Grass.dds", false);
    QNL::RefPtr<QNL::Texture> other = g.LoadTexture(L"textures/other.dds", false);
    ASSERT_TRUE(texture && other && texture->isLoaded());
    testsupport::writeFile("textures/Grass.dds", rendertest::makeDds(8, 8, 1, "DXT1"));
    testsupport::writeFile("textures/other.dds", rendertest::makeDds(8, 8, 1, "DXT1"));
    ID3D11Resource* before = texture->getResource();

    g.onFileChanged(L"textures", L"Grass.dds.bak"); // another file
    g.reloadChangedTextures();
    EXPECT_EQ(texture->getResource(), before);
    g.onFileChanged(L"textures", L"Grass.dds");
    g.reloadChangedTextures();
    ASSERT_TRUE(texture->isLoaded());
    D3D11_TEXTURE2D_DESC reloaded{};
    texture->getDesc(&reloaded);
    EXPECT_EQ(reloaded.Width, 8u);
    EXPECT_EQ(reloaded.Format, DXGI_FORMAT_BC1_UNORM);
    EXPECT_TRUE(texture->getShaderView());
    D3D11_TEXTURE2D_DESC untouched{};
    other->getDesc(&untouched);
    EXPECT_EQ(untouched.Width, 4u);
}

TEST_F(GraphicsTest, NothingIsAliveOnceTheGraphicsObjectIsDeleted) {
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
        QNL::RefPtr<QNL::DataBuffer> pooled = pool.allocate(16, 16);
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
    EXPECT_EQ(QNL::Texture::liveCount(), 0);
    EXPECT_EQ(QNL::HardwareQuery::liveCount(), 0);
    QNL::Graphics::destroyInstance();
    EXPECT_EQ(plat::testing::gfx::liveObjects(), 0);
}

} // namespace
