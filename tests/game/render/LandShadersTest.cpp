// The landscape's shader files as their loaders compile them: every entry of the terrain,
// water, fog and grass-blade sources with the defines put in front, made into device shaders,
// and declaring the resources and constant slots the passes bind by name; the grass-blade
// renderers' shared resources, made by the first and released by the last.
#include "tests/engine/render/DeviceTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

#include <engine/material/DomainShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/HullShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/scene/Camera.h>
#include <game/render/BladeGrassRender.h>
#include <game/render/GrassBlocks.h>
#include <game/render/Landscape.h>
#include <game/render/RadiusRing.h>
#include <tests/support/LogMessages.h>
#include <game/ui/WindowOptions.h>
#include <game/world/GameTime.h>

#include <plat/texload.h>

#include <gtest/gtest.h>

#include <cmath>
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

class LandShadersTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testsupport::copyShaderIncludes(BRK_SOURCE_DIR "/data/shaders");
        // A landscape on a device loads the layer arrays, the grass blades and their shaders.
        guitest::mountShaders();
        guitest::mountTextures();
    }
    void TearDown() override {
        QNL::releaseLandscapeTextures();
        DeviceTest::TearDown();
    }
};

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

        // The record: block size and N twice, the eye with the view's pixel scale, origins
        // converted also when negative.
        const QNL::BladeGrassConstants c =
            far->constantsFor(D3DXVECTOR3(1, 2, 3), 250.0f, -144, 32, 48.0f, 64.0f, 8.0f, 512.0f);
        const float expected[24] = {48, 64, 0, 0, 8, 8, 0, 0, 1, 2, 3, 250, -144, 32, 0, 0, 512, 512, 0, 0, 0.2f, 0.03f, 0.4f, 0};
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

namespace {

// Low, medium and High grass: which block sizes draw in the main pass.
uint32_t grassDrawsOf(int quality, QNL::Landscape& land, const boost::shared_ptr<QNL::RenderDevice>& device,
                      const QNL::Camera& camera, const std::vector<uint8_t>& grass) {
    QNL::grassQuality = quality;
    device->resetDrawCalls();
    land.renderGrass(device, &camera, &grass);
    return static_cast<uint32_t>(device->getDrawCalls());
}

} // namespace

TEST_F(LandShadersTest, grassQualityChoosesTheBlocksAndTheWindowFollowsTheCamera) {
    testsupport::writeFile("shaders/bladeGrass.hlsl",
                           testsupport::readFile(BRK_SOURCE_DIR "/data/shaders/bladeGrass.hlsl"));
    const int savedQuality = QNL::grassQuality;
    const uint64_t savedRefresh = QNL::grassRefreshTime;
    {
        QNL::Landscape land(64, 0, 0);
        land.blockCount = 4;
        land.blockHeightRanges.assign(16, {3.4028235e38f, -3.4028235e38f});
        // Blades broad enough that no fade of the shader hides a whole block here: every block
        // chosen is drawn.
        for (uint32_t size : {16u, 8u, 4u})
            land.grassRenders[size] = std::make_unique<QNL::BladeGrassRender>(QNL::RefPtr<QNL::Texture>(), 0.5f,
                                                                              0.5f, 0.3f, size == 16);
        std::vector<uint8_t> grass(64 * 64);
        for (size_t i = 0; i < grass.size(); ++i)
            grass[i] = static_cast<uint8_t>(1 + i % 251);
        QNL::Camera camera;
        camera.lookAt(D3DXVECTOR3(32, 12, 20), D3DXVECTOR3(32, 0, 40), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(70.0f, 1.0f, 0.5f);
        rd->setRenderPass(1);

        // Off: nothing made, bound or drawn, not even the window texture.
        EXPECT_EQ(grassDrawsOf(0, land, rd, camera, grass), 0u);
        EXPECT_FALSE(land.grassHeightTexture);

        // The expected blocks of each quality, from the same choice the pass makes.
        auto expected = [&](int quality) {
            uint32_t coarsest, finest;
            QNL::grassBlockSizes(quality, 1, coarsest, finest);
            return QNL::chooseGrassBlocks(
                       camera.getPosition(), camera.frustum, 64, coarsest, finest, [](uint32_t) { return true; },
                       [](int32_t, int32_t) { return QNL::GrassHeightRange{0.0f, 0.0f}; })
                .size();
        };
        const uint32_t low = grassDrawsOf(1, land, rd, camera, grass);
        EXPECT_GT(low, 0u);
        EXPECT_EQ(low, expected(1));
        EXPECT_EQ(grassDrawsOf(2, land, rd, camera, grass), expected(2));
        const uint32_t high = grassDrawsOf(3, land, rd, camera, grass);
        EXPECT_EQ(high, expected(3));
        EXPECT_GT(high, low);
        // The shadow pass never draws the 4-cell ring.
        rd->setRenderPass(0);
        uint32_t coarsest, finest;
        QNL::grassBlockSizes(3, 0, coarsest, finest);
        EXPECT_EQ(finest, 8u);
        rd->setRenderPass(1);

        // The window: 256 x 256 texels from the multiple of 16 below the eye minus 128; cells
        // outside the land read 0.
        EXPECT_EQ(land.grassMapOriginX, -96);
        EXPECT_EQ(land.grassMapOriginZ, -112);
        ASSERT_TRUE(land.grassHeightTexture);
        D3D11_TEXTURE2D_DESC desc{};
        land.grassHeightTexture->getDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ID3D11Texture2D* staging = nullptr;
        ASSERT_EQ(graphics().getD3DDevice()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        ID3D11DeviceContext* context = graphics().immediateContext;
        context->CopyResource(staging, land.grassHeightTexture->getResource());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        size_t wrong = 0;
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) {
                const int x = c - 96, z = r - 112;
                const uint8_t want = x >= 0 && z >= 0 && x < 64 && z < 64 ? grass[size_t(x + z * 64)] : 0;
                wrong += static_cast<const uint8_t*>(mapped.pData)[size_t(r) * mapped.RowPitch + size_t(c)] != want;
            }
        context->Unmap(staging, 0);
        staging->Release();
        EXPECT_EQ(wrong, 0u);
        // Height ranges were computed on first use.
        EXPECT_NE(land.blockHeightRanges[0].minHeight, 3.4028235e38f);

        // Blocks whose cells hold no grass make no blade and are not drawn: none on a bare
        // land, fewer where only a corner of the land has grass.
        std::vector<uint8_t> bare(grass.size(), 0);
        QNL::grassRefreshTime = 2048;
        EXPECT_EQ(grassDrawsOf(3, land, rd, camera, bare), 0u);
        std::vector<uint8_t> corner = bare;
        corner[size_t(40 * 64 + 32)] = 200;
        QNL::grassRefreshTime = 2048;
        const uint32_t cornerDraws = grassDrawsOf(3, land, rd, camera, corner);
        EXPECT_GT(cornerDraws, 0u);
        EXPECT_LT(cornerDraws, high);
    }
    QNL::grassQuality = savedQuality;
    QNL::grassRefreshTime = savedRefresh;
    QNL::GameTime::destroyInstance();
}

TEST_F(LandShadersTest, theGeneratedWaterTexturesLoadBlockCompressedWithTheirMips) {
    const struct {
        const char* name;
        DXGI_FORMAT format;
    } files[] = {{"WaterFoam-diff.DDS", DXGI_FORMAT_BC3_UNORM},
                 {"Ice-diff.DDS", DXGI_FORMAT_BC1_UNORM},
                 {"water-nma.DDS", DXGI_FORMAT_BC3_UNORM}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string bytes = testsupport::readFile(std::string(BRK_PACKS_DIR "/../textures-staging/") + file.name);
        ASSERT_FALSE(bytes.empty());
        ID3D11Resource* resource = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        ASSERT_EQ(DirectX::CreateDDSTextureFromMemory(graphics().getD3DDevice(),
                                                      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                      &resource, &view),
                  S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        EXPECT_EQ(desc.Width, 256u);
        EXPECT_EQ(desc.Height, 256u);
        EXPECT_EQ(desc.MipLevels, 9u); // 256 .. 1
        EXPECT_EQ(desc.Format, file.format);
        view->Release();
        resource->Release();
    }
    // The ripple normals point up: both colour end points of every block of the first level
    // (alpha block, then colour block; 16 bytes each) have blue above one half.
    const std::string normals = testsupport::readFile(BRK_PACKS_DIR "/../textures-staging/water-nma.DDS");
    const size_t blocks = 64 * 64;
    ASSERT_GE(normals.size(), 128u + blocks * 16);
    size_t flat = 0;
    for (size_t i = 0; i < blocks; ++i)
        for (size_t end : {0u, 2u}) {
            const size_t at = 128 + i * 16 + 8 + end;
            const uint16_t colour = uint16_t(uint8_t(normals[at]) | uint8_t(normals[at + 1]) << 8);
            flat += (colour & 31) <= 15;
        }
    EXPECT_EQ(flat, 0u);
}

TEST_F(LandShadersTest, theRadiusRingIsRebuiltOnlyWhenItChangesAndATooLargeOneIsCutNotStopped) {
    const std::string land = "#define LAND_WIDTH 2048\n" + testsupport::readFile(BRK_SOURCE_DIR "/data/shaders/land.hlsl");
    QNL::Landscape landscape(2048, 0, 0);
    QNL::Graphics& g = graphics();
    landscape.landVS = g.CreateVertexShader(land, "LandVS2048", "vs_main", "vs_5_0");
    landscape.landGS = g.CreateGeometryShader("#define GS\n" + land, "LandGS2048", "gs_main", "gs_5_0");
    landscape.radiusPS = g.CreatePixelShader(land, "Radius PS2048", "ps_radius", "ps_5_0");
    landscape.radiusIndices = g.CreateDynamicIndexBuffer(QNL::radiusIndexCapacity, 4);
    landscape.radiusConstants = g.CreateConstantBuffer(32);
    landscape.cullNoneState = rasterState(D3D11_CULL_NONE);
    ASSERT_TRUE(landscape.landVS && landscape.landGS && landscape.radiusPS && landscape.radiusIndices &&
                landscape.radiusConstants);
    const boost::shared_ptr<QNL::RenderDevice>& d = device();
    d->resetDrawCalls();

    const D3DXVECTOR4 colour(0.5f, 1.0f, 0.2f, 0.7f);
    landscape.renderRadius(D3DXVECTOR2(300.0f, 200.0f), 12.0f, colour);
    const std::vector<uint32_t> first = QNL::radiusRing;
    std::vector<uint32_t> expected;
    EXPECT_TRUE(QNL::buildRadiusRing(300.0f, 200.0f, 12.0f, 2048, expected));
    EXPECT_EQ(first, expected);
    EXPECT_EQ(QNL::radiusRingCount, expected.size());
    // The same arguments draw again without a rebuild (the program-wide list is not touched).
    QNL::radiusRing.push_back(12345);
    landscape.renderRadius(D3DXVECTOR2(300.0f, 200.0f), 12.0f, colour);
    EXPECT_EQ(QNL::radiusRing.size(), first.size() + 1);
    EXPECT_EQ(d->getDrawCalls(), 2);
    // A radius that needs more cells than the buffer holds is cut to its last entry and drawn.
    landscape.renderRadius(D3DXVECTOR2(1024.0f, 1024.0f), 400.0f, colour);
    EXPECT_EQ(QNL::radiusRingCount, QNL::radiusIndexCapacity - 1);
    EXPECT_EQ(d->getDrawCalls(), 3);
    EXPECT_TRUE(testsupport::logContains("Too many radius indices (radius too big), ring cut to 6596"));
    // A radius that is not a number always counts as changed: an empty ring draws nothing.
    landscape.renderRadius(D3DXVECTOR2(300.0f, 200.0f), std::nanf(""), colour);
    EXPECT_EQ(QNL::radiusRingCount, 0u);
    EXPECT_EQ(d->getDrawCalls(), 3);
    QNL::radiusRing.clear();
    QNL::radiusRingCount = 0;
}
