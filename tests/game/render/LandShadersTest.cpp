// The landscape's shader files as their loaders compile them: every entry of the terrain,
// water, fog and grass-blade sources with the defines put in front, made into device shaders,
// and declaring the resources and constant slots the passes bind by name; the grass-blade
// renderers' shared resources, made by the first and released by the last.
#include "tests/engine/render/DeviceTestSupport.h"
#include "tests/support/TestFiles.h"

#include <engine/material/DomainShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/HullShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <game/render/BladeGrassRender.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class LandStage { Vertex, Geometry, Hull, Domain, Pixel };

struct LandShaderCase {
    const char* file;
    const char* prefix; // put in front of "#define LAND_WIDTH 256\n" + the file
    bool landWidth;
    const char* entry;
    LandStage stage;
    std::vector<const char*> resources; // names the passes bind; every one must be declared
};

std::string landShaderSource(const LandShaderCase& c) {
    const std::string text = testsupport::readFile(std::string(BRK_SOURCE_DIR "/data/shaders/") + c.file);
    return std::string(c.prefix) + (c.landWidth ? "#define LAND_WIDTH 256\n" : "") + text;
}

class LandShadersTest : public devicetest::DeviceTest {};

} // namespace

TEST_F(LandShadersTest, everyEntryCompilesToADeviceShaderDeclaringWhatItsPassBinds) {
    const std::vector<LandShaderCase> cases = {
        {"land.hlsl", "", true, "vs_main", LandStage::Vertex, {}},
        {"land.hlsl", "#define GS\n", true, "gs_main", LandStage::Geometry, {"texSlpatting", "texHeight"}},
        {"land.hlsl", "", true, "ps_main", LandStage::Pixel, {"texHeight", "texDiffuse", "texNormal"}},
        {"land.hlsl", "", true, "ps_simple", LandStage::Pixel, {"texParams"}},
        {"land.hlsl", "", true, "ps_heatmap", LandStage::Pixel, {"texParams"}},
        {"land.hlsl", "", true, "ps_heatmap2", LandStage::Pixel, {"texParams"}},
        {"land.hlsl", "", true, "ps_radius", LandStage::Pixel, {}},
        {"land.hlsl", "", true, "vs_pigment", LandStage::Vertex, {}},
        {"land.hlsl", "", true, "ps_pigment", LandStage::Pixel,
         {"texDiffuse", "texSlpatting", "texParams", "samplerPerlinPerm2D", "samplerPerlinGrad2D"}},
        {"land.hlsl", "", true, "vs_ground", LandStage::Vertex, {"texHeight"}},
        {"land.hlsl", "", true, "ps_ground", LandStage::Pixel, {}},
        {"land.hlsl", "", true, "ps_ground_tiled", LandStage::Pixel, {}},
        {"water.hlsl", "", true, "vs_main", LandStage::Vertex, {}},
        {"water.hlsl", "#define MAX_TESS 32\n", true, "hs_main", LandStage::Hull, {}},
        {"water.hlsl", "#define MAX_TESS 8\n", true, "hs_main", LandStage::Hull, {}},
        {"water.hlsl", "#define MAX_TESS 1\n", true, "hs_main", LandStage::Hull, {}},
        {"water.hlsl", "", true, "ds_main", LandStage::Domain, {}},
        {"water.hlsl", "", true, "ps_main", LandStage::Pixel,
         {"texNoiseRGB", "texDepth", "texNormals", "texSky", "texWater", "texFoam", "texIce"}},
        {"fog.hlsl", "", false, "vs_fog", LandStage::Vertex, {}},
        {"fog.hlsl", "", false, "ps_fog", LandStage::Pixel, {"texDepth"}},
        {"bladeGrass.hlsl", "", false, "vs_main", LandStage::Vertex,
         {"texHeight", "texGrassHeight", "texPigment", "texRGBNoise", "windNormal"}},
        {"bladeGrass.hlsl", "#define GS\n", false, "gs_main", LandStage::Geometry, {}},
        {"bladeGrass.hlsl", "", false, "ps_main", LandStage::Pixel, {"texDiffuse"}},
        {"bladeGrass.hlsl", "#define ALPHA\n", false, "ps_main", LandStage::Pixel, {"texDiffuse"}},
    };
    QNL::Graphics& g = graphics();
    for (const LandShaderCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.prefix + c.entry);
        const std::string source = landShaderSource(c);
        QNL::Shader* shader = nullptr;
        QNL::RefPtr<QNL::VertexShader> vs;
        QNL::RefPtr<QNL::GeometryShader> gs;
        QNL::RefPtr<QNL::HullShader> hs;
        QNL::RefPtr<QNL::DomainShader> ds;
        QNL::RefPtr<QNL::PixelShader> ps;
        switch (c.stage) {
        case LandStage::Vertex: shader = (vs = g.CreateVertexShader(source, c.entry, c.entry, "vs_5_0")).get(); break;
        case LandStage::Geometry: shader = (gs = g.CreateGeometryShader(source, c.entry, c.entry, "gs_5_0")).get(); break;
        case LandStage::Hull: shader = (hs = g.CreateHullShader(source, c.entry, c.entry, "hs_5_0")).get(); break;
        case LandStage::Domain: shader = (ds = g.CreateDomainShader(source, c.entry)).get(); break;
        case LandStage::Pixel: shader = (ps = g.CreatePixelShader(source, c.entry, c.entry, "ps_5_0")).get(); break;
        }
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(SUCCEEDED(shader->result)) << (shader->messages ? static_cast<const char*>(shader->messages->GetBufferPointer()) : "");
        for (const char* name : c.resources)
            EXPECT_NE(shader->getResourceSlot(name).BindPoint, UINT(-1)) << name;
    }
}

TEST_F(LandShadersTest, bladeGrassResourcesLiveWhileARendererDoes) {
    testsupport::writeFile("shaders/bladeGrass.hlsl",
                           testsupport::readFile(BRK_SOURCE_DIR "/data/shaders/bladeGrass.hlsl"));
    QNL::RefPtr<QNL::Texture> blades; // the image array is only held, never read here
    {
        auto near = std::make_unique<QNL::BladeGrassRender>(blades, 0.1f, 0.02f, 0.3f, true);
        auto far = std::make_unique<QNL::BladeGrassRender>(blades, 0.2f, 0.03f, 0.4f, false);
        EXPECT_EQ(QNL::BladeGrassRender::userCount, 2);
        ASSERT_TRUE(QNL::BladeGrassRender::constants && QNL::BladeGrassRender::vertexShader &&
                    QNL::BladeGrassRender::geometryShader && QNL::BladeGrassRender::pixelShader &&
                    QNL::BladeGrassRender::alphaPixelShader);
        near.reset();
        EXPECT_TRUE(QNL::BladeGrassRender::vertexShader);

        // The record: block size and N twice, origins converted also when negative.
        const QNL::BladeGrassConstants c = far->constantsFor(D3DXVECTOR3(1, 2, 3), -144, 32, 48.0f, 64.0f, 8.0f, 512.0f);
        const float expected[24] = {48, 64, 0, 0, 8, 8, 0, 0, 1, 2, 3, 0, -144, 32, 0, 0, 512, 512, 0, 0, 0.2f, 0.03f, 0.4f, 0};
        EXPECT_EQ(std::memcmp(&c, expected, sizeof expected), 0);
    }
    EXPECT_EQ(QNL::BladeGrassRender::userCount, 0);
    EXPECT_FALSE(QNL::BladeGrassRender::constants || QNL::BladeGrassRender::vertexShader ||
                 QNL::BladeGrassRender::geometryShader || QNL::BladeGrassRender::pixelShader ||
                 QNL::BladeGrassRender::alphaPixelShader);
    // A renderer made after all were gone makes them again before its constructor returns.
    {
        QNL::BladeGrassRender again(blades, 0.1f, 0.02f, 0.3f, false);
        EXPECT_TRUE(QNL::BladeGrassRender::vertexShader && QNL::BladeGrassRender::constants);
    }
    EXPECT_FALSE(QNL::BladeGrassRender::vertexShader);
}
