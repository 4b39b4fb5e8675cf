// The landscape's GPU side on the device: the terrain shader's entry points through the
// shader compiler, the pigment target's typeless texture with sRGB views, the layer texture,
// and the generated layer arrays of textures.pak.
#include "tests/engine/render/DeviceTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <game/render/Landscape.h>

#include <engine/material/GeometryShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class LandscapeGpuTest : public devicetest::DeviceTest {
protected:
    void TearDown() override {
        QNL::releaseLandscapeTextures();
        DeviceTest::TearDown();
    }
};

TEST_F(LandscapeGpuTest, theTerrainShaderCompilesEveryEntryPointForTheLandSize) {
    guitest::mountShaders();
    QNL::Landscape land(64, 1, 0);
    const std::string source = land.landSource(L"shaders/land-splat.hlsl");
    ASSERT_EQ(source.rfind("#define LAND_WIDTH 64\n", 0), 0u);
    QNL::Graphics& made = graphics();
    EXPECT_TRUE(made.CreateVertexShader(source, "LandVS64", "vs_main", "vs_5_0"));
    EXPECT_TRUE(made.CreateGeometryShader("#define GS\n" + source, "LandGS64", "gs_main", "gs_5_0"));
    EXPECT_TRUE(made.CreateVertexShader(source, "Pigment VS64", "vs_pigment", "vs_5_0"));
    for (const char* entry : {"ps_main", "ps_simple", "ps_heatmap", "ps_heatmap2", "ps_radius", "ps_pigment"})
        EXPECT_TRUE(made.CreatePixelShader(source, std::string("Land ") + entry, entry, "ps_5_0")) << entry;
}

TEST_F(LandscapeGpuTest, thePigmentTargetIsTypelessWithSrgbViews) {
    const QNL::RefPtr<QNL::Texture> pigment = QNL::Landscape::createPigmentTarget();
    ASSERT_TRUE(pigment);
    D3D11_TEXTURE2D_DESC description{};
    pigment->getDesc(&description);
    EXPECT_EQ(description.Width, 2048u);
    EXPECT_EQ(description.Format, DXGI_FORMAT_R8G8B8A8_TYPELESS);
    EXPECT_TRUE(description.BindFlags & D3D11_BIND_UNORDERED_ACCESS);
    EXPECT_TRUE(pigment->getShaderView());
    ASSERT_TRUE(pigment->getTargetView());
    D3D11_RENDER_TARGET_VIEW_DESC view{};
    static_cast<ID3D11RenderTargetView*>(pigment->getTargetView())->GetDesc(&view);
    EXPECT_EQ(view.Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
}

TEST_F(LandscapeGpuTest, theLayerTextureIsMadeOnceFromTheLayerBytes) {
    QNL::Landscape land(64, 1, 0);
    land.setLayerRect(0, 0, 63, 0, 7);
    QNL::RefPtr<QNL::Texture>& first = land.getLayerTexture();
    ASSERT_TRUE(first);
    D3D11_TEXTURE2D_DESC description{};
    first->getDesc(&description);
    EXPECT_EQ(description.Format, DXGI_FORMAT_R8_UINT);
    EXPECT_EQ(description.Width, 64u);
    const QNL::Texture* made = first.get();
    EXPECT_EQ(land.getLayerTexture().get(), made);
}

TEST_F(LandscapeGpuTest, theShippedLayerTexturesMakeTwoArraysOfTwentyOneSlices) {
    guitest::mountTextures();
    QNL::Landscape::loadTerrainMaterials();
    ASSERT_TRUE(QNL::Landscape::albedoArray);
    ASSERT_TRUE(QNL::Landscape::normalArray);
    const struct {
        const QNL::RefPtr<QNL::Texture>& array;
        DXGI_FORMAT format;
    } cases[] = {{QNL::Landscape::albedoArray, DXGI_FORMAT_BC1_UNORM}, {QNL::Landscape::normalArray, DXGI_FORMAT_BC3_UNORM}};
    for (const auto& c : cases) {
        D3D11_TEXTURE2D_DESC description{};
        c.array->getDesc(&description);
        EXPECT_EQ(description.ArraySize, 21u);
        EXPECT_EQ(description.Format, c.format);
        EXPECT_EQ(description.MipLevels, 6u);
    }
    // A second landscape's call loads no array again.
    const QNL::Texture* albedo = QNL::Landscape::albedoArray.get();
    QNL::Landscape::loadTerrainMaterials();
    EXPECT_EQ(QNL::Landscape::albedoArray.get(), albedo);
}

} // namespace
