// The world renderer's shared states, their descriptions field by field, and the shadow
// inputs that the shadow-receiving passes bind.
#include "tests/engine/render/RenderTestSupport.h"

#include <game/render/RenderStates.h>
#include <game/render/WorldRenderer.h>

#include <engine/render/Graphics.h>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

class RenderStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::Graphics::getInstance();
        QNL::createRenderStates();
    }
    void TearDown() override {
        QNL::releaseRenderStates();
        QNL::Graphics::destroyInstance();
    }
};

TEST_F(RenderStatesTest, DepthStencilStatesFollowTheTable) {
    const struct {
        const char* name;
        const QNL::RefPtr<QNL::DepthStencilState>* state;
        BOOL depth;
        D3D11_DEPTH_WRITE_MASK write;
        D3D11_COMPARISON_FUNC func;
        BOOL stencil;
        D3D11_STENCIL_OP frontPass;
        D3D11_COMPARISON_FUNC frontFunc, backFunc;
    } cases[] = {
        {"DepthLessWrite", &QNL::DepthLessWrite, TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS, FALSE,
         D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS, D3D11_COMPARISON_ALWAYS},
        {"DepthDisabled", &QNL::DepthDisabled, FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS, FALSE,
         D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS, D3D11_COMPARISON_ALWAYS},
        {"DepthLessEqualRead", &QNL::DepthLessEqualRead, TRUE, D3D11_DEPTH_WRITE_MASK_ZERO,
         D3D11_COMPARISON_LESS_EQUAL, FALSE, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS, D3D11_COMPARISON_ALWAYS},
        {"DepthEqualReadStencilWrite", &QNL::DepthEqualReadStencilWrite, TRUE, D3D11_DEPTH_WRITE_MASK_ZERO,
         D3D11_COMPARISON_EQUAL, TRUE, D3D11_STENCIL_OP_REPLACE, D3D11_COMPARISON_ALWAYS, D3D11_COMPARISON_NEVER},
        {"DepthLessWriteStencilEqual", &QNL::DepthLessWriteStencilEqual, TRUE, D3D11_DEPTH_WRITE_MASK_ALL,
         D3D11_COMPARISON_LESS, TRUE, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_EQUAL, D3D11_COMPARISON_NEVER},
        {"DepthDisabledStencilNotEqual", &QNL::DepthDisabledStencilNotEqual, FALSE, D3D11_DEPTH_WRITE_MASK_ALL,
         D3D11_COMPARISON_LESS, TRUE, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_NOT_EQUAL, D3D11_COMPARISON_NEVER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(*c.state);
        const D3D11_DEPTH_STENCIL_DESC& d = (*c.state)->getDescription();
        EXPECT_EQ(d.DepthEnable, c.depth);
        EXPECT_EQ(d.DepthWriteMask, c.write);
        EXPECT_EQ(d.DepthFunc, c.func);
        EXPECT_EQ(d.StencilEnable, c.stencil);
        EXPECT_EQ(d.StencilReadMask, c.stencil ? 0xFF : 0);
        EXPECT_EQ(d.StencilWriteMask, c.stencil ? 0xFF : 0);
        EXPECT_EQ(d.FrontFace.StencilPassOp, c.frontPass);
        EXPECT_EQ(d.FrontFace.StencilFailOp, D3D11_STENCIL_OP_KEEP);
        EXPECT_EQ(d.FrontFace.StencilFunc, c.frontFunc);
        EXPECT_EQ(d.BackFace.StencilFunc, c.backFunc);
        EXPECT_EQ(d.BackFace.StencilPassOp, D3D11_STENCIL_OP_KEEP);
    }
}

TEST_F(RenderStatesTest, BlendAndRasterStatesFollowTheTable) {
    const struct {
        const char* name;
        const QNL::RefPtr<QNL::BlendState>* state;
        BOOL enable;
        D3D11_BLEND source, destination;
        UINT8 writeMask;
    } blends[] = {
        {"BlendOpaque", &QNL::BlendOpaque, FALSE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, 15},
        {"BlendAdditive", &QNL::BlendAdditive, TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, 15},
        {"BlendAlpha", &QNL::BlendAlpha, TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, 15},
        {"BlendMultiply", &QNL::BlendMultiply, TRUE, D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR, 15},
        {"BlendNoColorWrite", &QNL::BlendNoColorWrite, TRUE, D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR, 0},
    };
    for (const auto& c : blends) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(*c.state);
        const D3D11_BLEND_DESC& d = (*c.state)->getDescription();
        EXPECT_FALSE(d.AlphaToCoverageEnable);
        EXPECT_FALSE(d.IndependentBlendEnable);
        EXPECT_EQ(d.RenderTarget[0].BlendEnable, c.enable);
        EXPECT_EQ(d.RenderTarget[0].SrcBlend, c.source);
        EXPECT_EQ(d.RenderTarget[0].DestBlend, c.destination);
        EXPECT_EQ(d.RenderTarget[0].SrcBlendAlpha, D3D11_BLEND_SRC_ALPHA);
        EXPECT_EQ(d.RenderTarget[0].DestBlendAlpha, D3D11_BLEND_INV_SRC_ALPHA);
        EXPECT_EQ(d.RenderTarget[0].RenderTargetWriteMask, c.writeMask);
        // Entries 1 and 2 repeat entry 0 with every channel written; 3 to 7 blend nothing.
        EXPECT_EQ(d.RenderTarget[2].SrcBlend, c.source);
        EXPECT_EQ(d.RenderTarget[2].RenderTargetWriteMask, 15);
        EXPECT_FALSE(d.RenderTarget[3].BlendEnable);
        EXPECT_EQ(d.RenderTarget[7].RenderTargetWriteMask, 15);
    }
    const struct {
        const QNL::RefPtr<QNL::RasterState>* state;
        D3D11_FILL_MODE fill;
        D3D11_CULL_MODE cull;
    } rasters[] = {{&QNL::RasterCullBack, D3D11_FILL_SOLID, D3D11_CULL_BACK},
                   {&QNL::RasterNoCull, D3D11_FILL_SOLID, D3D11_CULL_NONE},
                   {&QNL::RasterWireframe, D3D11_FILL_WIREFRAME, D3D11_CULL_NONE}};
    for (const auto& c : rasters) {
        ASSERT_TRUE(*c.state);
        const D3D11_RASTERIZER_DESC& d = (*c.state)->getDescription();
        EXPECT_EQ(d.FillMode, c.fill);
        EXPECT_EQ(d.CullMode, c.cull);
        EXPECT_TRUE(d.DepthClipEnable);
        EXPECT_FALSE(d.FrontCounterClockwise);
        EXPECT_EQ(d.DepthBias, 0);
        EXPECT_FALSE(d.ScissorEnable);
    }
}

} // namespace

namespace {

class ShadowMapsTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        device()->init();
        D3D11_TEXTURE2D_DESC description{};
        description.Width = description.Height = 4;
        description.MipLevels = description.ArraySize = 1;
        description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        description.SampleDesc.Count = 1;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        for (QNL::RefPtr<QNL::Texture>* texture : {&QNL::shadowsNear, &QNL::shadowsMiddle, &QNL::shadowsFar,
                                                   &QNL::shadowsFaraway, &QNL::noiseTexture})
            *texture = graphics().CreateTexture(description, nullptr);
        QNL::shadowsConstID = graphics().CreateConstantBuffer(256);
    }
    void TearDown() override {
        QNL::releaseRenderStates();
        RenderTest::TearDown();
    }

    // The views bound to pixel-shader slots 8 to 14.
    std::vector<ID3D11ShaderResourceView*> pixelSlots() {
        ID3D11ShaderResourceView* views[7] = {};
        device()->getContext()->PSGetShaderResources(8, 7, views);
        std::vector<ID3D11ShaderResourceView*> bound(std::begin(views), std::end(views));
        for (ID3D11ShaderResourceView* view : views)
            if (view)
                view->Release();
        return bound;
    }
    // The constant buffers at slot 5 of the vertex, pixel and geometry stages.
    std::vector<ID3D11Buffer*> constantSlots() {
        ID3D11Buffer* buffers[3] = {};
        ID3D11DeviceContext* context = device()->getContext();
        context->VSGetConstantBuffers(5, 1, &buffers[0]);
        context->PSGetConstantBuffers(5, 1, &buffers[1]);
        context->GSGetConstantBuffers(5, 1, &buffers[2]);
        std::vector<ID3D11Buffer*> bound(std::begin(buffers), std::end(buffers));
        for (ID3D11Buffer* buffer : buffers)
            if (buffer)
                buffer->Release();
        return bound;
    }
    // The sampler at pixel-shader sampler slot 6.
    ID3D11SamplerState* comparisonSlot() {
        ID3D11SamplerState* sampler = nullptr;
        device()->getContext()->PSGetSamplers(6, 1, &sampler);
        if (sampler)
            sampler->Release();
        return sampler;
    }
};

TEST_F(ShadowMapsTest, theFourCascadesAndTheNoiseAreBoundOnceAndTheConstantsAndSamplerEveryTime) {
    ASSERT_TRUE(graphics().samplerShadow);
    ID3D11SamplerState* const comparison = graphics().samplerShadow->get();
    QNL::bindShadowMaps();
    const std::vector<ID3D11ShaderResourceView*> expected = {
        nullptr,
        QNL::noiseTexture->getShaderView(),
        QNL::shadowsNear->getShaderView(),
        QNL::shadowsMiddle->getShaderView(),
        QNL::shadowsFar->getShaderView(),
        QNL::shadowsFaraway->getShaderView(),
        nullptr,
    };
    EXPECT_EQ(pixelSlots(), expected);
    ID3D11Buffer* constants = QNL::shadowsConstID->get();
    EXPECT_EQ(constantSlots(), std::vector<ID3D11Buffer*>(3, constants));
    EXPECT_EQ(comparisonSlot(), comparison);

    // Emptied behind the device's back: the second call finds the five slots cached and binds
    // no texture, but binds the constants and the comparison sampler again.
    ID3D11DeviceContext* context = device()->getContext();
    ID3D11ShaderResourceView* const noViews[5] = {};
    ID3D11Buffer* const noBuffer = nullptr;
    context->PSSetShaderResources(9, 5, noViews);
    context->VSSetConstantBuffers(5, 1, &noBuffer);
    context->PSSetConstantBuffers(5, 1, &noBuffer);
    context->GSSetConstantBuffers(5, 1, &noBuffer);
    ID3D11SamplerState* const noSampler = nullptr;
    context->PSSetSamplers(6, 1, &noSampler);
    QNL::bindShadowMaps();
    EXPECT_EQ(pixelSlots(), std::vector<ID3D11ShaderResourceView*>(7, nullptr));
    EXPECT_EQ(constantSlots(), std::vector<ID3D11Buffer*>(3, constants));
    EXPECT_EQ(comparisonSlot(), comparison);
}

} // namespace
