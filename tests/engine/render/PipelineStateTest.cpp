#include "RenderTestSupport.h"

#include <plat/d3d11.h>

#include <cstring>
#include <thread>

namespace {

using rendertest::logCount;

class PipelineStateTest : public rendertest::RenderTest {};

D3D11_RASTERIZER_DESC pipelineTestRasterDesc() {
    D3D11_RASTERIZER_DESC d;
    std::memset(&d, 0, sizeof d);
    d.FillMode = D3D11_FILL_SOLID;
    d.CullMode = D3D11_CULL_BACK;
    d.DepthClipEnable = TRUE;
    return d;
}

D3D11_BLEND_DESC pipelineTestBlendDesc() {
    D3D11_BLEND_DESC d;
    std::memset(&d, 0, sizeof d);
    d.RenderTarget[0].BlendEnable = TRUE;
    d.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    d.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    d.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    d.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    d.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
    d.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    d.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    return d;
}

D3D11_DEPTH_STENCIL_DESC pipelineTestDepthDesc() {
    D3D11_DEPTH_STENCIL_DESC d;
    std::memset(&d, 0, sizeof d);
    d.DepthEnable = TRUE;
    d.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    d.DepthFunc = D3D11_COMPARISON_LESS;
    d.StencilReadMask = 0xFF;
    d.StencilWriteMask = 0xFF;
    d.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    d.BackFace = d.FrontFace;
    return d;
}

TEST_F(PipelineStateTest, DescriptionsHaveTheComparedSizes) {
    EXPECT_EQ(sizeof(D3D11_RASTERIZER_DESC), 40u);
    EXPECT_EQ(sizeof(D3D11_BLEND_DESC), 264u);
    EXPECT_EQ(sizeof(D3D11_DEPTH_STENCIL_DESC), 52u);
    EXPECT_EQ(sizeof(D3D11_SAMPLER_DESC), 52u);
}

TEST_F(PipelineStateTest, EqualDescriptionsShareOneRegisteredStatePerKind) {
    QNL::Graphics& g = graphics();
    const size_t samplers = g.samplerStates.size();
    const D3D11_RASTERIZER_DESC raster = pipelineTestRasterDesc();
    const D3D11_BLEND_DESC blend = pipelineTestBlendDesc();
    const D3D11_DEPTH_STENCIL_DESC depth = pipelineTestDepthDesc();
    D3D11_SAMPLER_DESC sampler = g.samplerLinearClamp->getDescription();
    sampler.MaxAnisotropy = 3;

    QNL::RefPtr<QNL::RasterState> r = g.CreateRasterState(raster);
    QNL::RefPtr<QNL::BlendState> b = g.CreateBlendState(blend);
    QNL::RefPtr<QNL::DepthStencilState> d = g.CreateDepthStencilState(depth);
    QNL::RefPtr<QNL::SamplerState> s = g.CreateSamplerState(sampler);
    ASSERT_TRUE(r && b && d && s);
    EXPECT_TRUE(r->get() && b->get() && d->get() && s->get());
    EXPECT_EQ(std::memcmp(&r->getDescription(), &raster, sizeof raster), 0);
    EXPECT_EQ(std::memcmp(&b->getDescription(), &blend, sizeof blend), 0);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(g.CreateRasterState(raster), r);
        EXPECT_EQ(g.CreateBlendState(blend), b);
        EXPECT_EQ(g.CreateDepthStencilState(depth), d);
        EXPECT_EQ(g.CreateSamplerState(sampler), s);
    }
    EXPECT_EQ(g.rasterStates.size(), 1u);
    EXPECT_EQ(g.blendStates.size(), 1u);
    EXPECT_EQ(g.depthStencilStates.size(), 1u);
    EXPECT_EQ(g.samplerStates.size(), samplers + 1);
    EXPECT_EQ(g.rasterStates.getById(r->resourceId()), r);
    EXPECT_EQ(g.blendStates.getById(b->resourceId()), b);
    // A state is held by its registry and the caller.
    EXPECT_EQ(r->refCount(), 2);
}

TEST_F(PipelineStateTest, APaddingByteMakesADifferentState) {
    QNL::Graphics& g = graphics();
    const D3D11_BLEND_DESC blend = pipelineTestBlendDesc();
    D3D11_BLEND_DESC padded = blend;
    std::memcpy(&padded, &blend, sizeof blend);
    // The byte after render target 0's write mask.
    reinterpret_cast<unsigned char*>(&padded.RenderTarget[0].RenderTargetWriteMask)[1] = 1;
    const D3D11_DEPTH_STENCIL_DESC depth = pipelineTestDepthDesc();
    D3D11_DEPTH_STENCIL_DESC depthPadded;
    std::memcpy(&depthPadded, &depth, sizeof depth);
    reinterpret_cast<unsigned char*>(&depthPadded.StencilWriteMask)[1] = 1;

    EXPECT_NE(g.CreateBlendState(blend), g.CreateBlendState(padded));
    EXPECT_NE(g.CreateDepthStencilState(depth), g.CreateDepthStencilState(depthPadded));
    EXPECT_EQ(g.blendStates.size(), 2u);
    EXPECT_EQ(g.depthStencilStates.size(), 2u);
}

TEST_F(PipelineStateTest, KindsNeverMixEvenWhenTheirLeadingBytesAgree) {
    QNL::Graphics& g = graphics();
    // A depth-stencil description whose bytes are those of a sampler description.
    D3D11_SAMPLER_DESC sampler = g.samplerPointWrap->getDescription();
    D3D11_DEPTH_STENCIL_DESC depth;
    std::memcpy(&depth, &sampler, sizeof depth);
    QNL::RefPtr<QNL::DepthStencilState> state = g.CreateDepthStencilState(depth);
    ASSERT_TRUE(state);
    EXPECT_EQ(g.depthStencilStates.size(), 1u);
    EXPECT_NE(static_cast<QNL::Resource*>(state.get()), static_cast<QNL::Resource*>(g.samplerPointWrap.get()));
}

TEST_F(PipelineStateTest, ARefusedDescriptionIsLoggedOnceAndKeptWithoutAState) {
    QNL::Graphics& g = graphics();
    D3D11_RASTERIZER_DESC raster = pipelineTestRasterDesc();
    raster.FillMode = static_cast<D3D11_FILL_MODE>(7);
    D3D11_BLEND_DESC blend = pipelineTestBlendDesc();
    blend.RenderTarget[0].SrcBlend = static_cast<D3D11_BLEND>(99);
    D3D11_DEPTH_STENCIL_DESC depth = pipelineTestDepthDesc();
    depth.DepthFunc = static_cast<D3D11_COMPARISON_FUNC>(42);
    D3D11_SAMPLER_DESC sampler = g.samplerPointWrap->getDescription();
    sampler.AddressU = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(77);
    const size_t samplers = g.samplerStates.size();

    for (int round = 0; round < 3; ++round) {
        QNL::RefPtr<QNL::RasterState> r = g.CreateRasterState(raster);
        QNL::RefPtr<QNL::BlendState> b = g.CreateBlendState(blend);
        QNL::RefPtr<QNL::DepthStencilState> d = g.CreateDepthStencilState(depth);
        QNL::RefPtr<QNL::SamplerState> s = g.CreateSamplerState(sampler);
        ASSERT_TRUE(r && b && d && s);
        EXPECT_FALSE(r->get() || b->get() || d->get() || s->get());
    }
    EXPECT_EQ(g.rasterStates.size(), 1u);
    EXPECT_EQ(g.blendStates.size(), 1u);
    EXPECT_EQ(g.depthStencilStates.size(), 1u);
    EXPECT_EQ(g.samplerStates.size(), samplers + 1);
    for (int line : {9, 16, 23, 30}) {
        const std::string text = "in [RenderStates, line " + std::to_string(line) +
                                 "] HRESULT = 80070057 = [The parameter is incorrect.] [E_INVALIDARG]";
        EXPECT_EQ(logCount(text), 1) << text;
    }
}

TEST_F(PipelineStateTest, ThreadsAskingForOneDescriptionGetOneState) {
    QNL::Graphics& g = graphics();
    const D3D11_RASTERIZER_DESC raster = pipelineTestRasterDesc();
    std::vector<QNL::RefPtr<QNL::RasterState>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                got[t] = g.CreateRasterState(raster);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& state : got)
        EXPECT_EQ(state, got[0]);
    EXPECT_EQ(g.rasterStates.size(), 1u);
}

TEST_F(PipelineStateTest, EveryQueryRequestMakesANewRegisteredQuery) {
    QNL::Graphics& g = graphics();
    const size_t before = g.hardwareQueries.size();
    for (UINT type : {0u, 2u, 3u, 4u}) {
        QNL::RefPtr<QNL::HardwareQuery> first = g.CreateQuery(type);
        QNL::RefPtr<QNL::HardwareQuery> second = g.CreateQuery(type);
        ASSERT_TRUE(first && second) << type;
        EXPECT_NE(first, second);
        EXPECT_NE(first->get(), second->get());
        EXPECT_EQ(g.hardwareQueries.getById(second->resourceId()), second);
    }
    EXPECT_EQ(g.hardwareQueries.size(), before + 8);
    // The queries were dropped by their users: the sweep takes them.
    g.FreeUnusedResources();
    EXPECT_EQ(g.hardwareQueries.size(), before);
}

TEST_F(PipelineStateTest, AnUnsupportedQueryTypeGivesNothingAndLogsNothing) {
    QNL::Graphics& g = graphics();
    ASSERT_TRUE(QNL::openLogFile());
    const size_t before = g.hardwareQueries.size();
    EXPECT_FALSE(g.CreateQuery(99));
    EXPECT_EQ(g.hardwareQueries.size(), before);
    EXPECT_TRUE(testsupport::logMessages().empty());
}

} // namespace
