// The landscape's GPU side on the device: the terrain shader's entry points through the
// shader compiler, the pigment target's typeless texture with sRGB views, the layer texture,
// the generated layer arrays of textures.pak, and the water patches a view draws.
#include "tests/engine/render/DeviceTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/render/Landscape.h>
#include <game/render/WaterPlane.h>

#include <engine/material/GeometryShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>
#include <engine/scene/Camera.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

class LandscapeGpuTest : public devicetest::DeviceTest {
protected:
    // A landscape on a device loads the layer arrays, the grass blades and their shaders.
    void SetUp() override {
        DeviceTest::SetUp();
        guitest::mountShaders();
        guitest::mountTextures();
    }
    void TearDown() override {
        QNL::releaseLandscapeTextures();
        DeviceTest::TearDown();
    }
};

// Without the packs' files the set-up of a landscape on a device stops with the line that
// names what is missing.
class LandscapeDataMissing : public devicetest::DeviceTest {};

class LandscapeIndicesPool : public rendertest::RenderTest {
protected:
    void TearDown() override {
        QNL::releaseLandscapeTextures();
        RenderTest::TearDown();
    }
};

// The patches' index buffers outlive the graphics that made them: once the graphics are
// made again, the pool lends a buffer of the new device, never one of the device before.
TEST_F(LandscapeIndicesPool, aBufferHandedBackBeforeTheGraphicsWereMadeAgainIsNotLent) {
    QNL::RefPtr<QNL::DataBuffer> lent = QNL::landscapeIndexPool.allocate(96, 4);
    ASSERT_TRUE(lent && lent->get());
    QNL::landscapeIndexPool.release(lent);
    QNL::Graphics::destroyInstance();
    QNL::RefPtr<QNL::DataBuffer> again = QNL::landscapeIndexPool.allocate(96, 4);
    ASSERT_TRUE(again && again->get());
    ID3D11Device* owner = nullptr;
    again->get()->GetDevice(&owner);
    EXPECT_EQ(owner, graphics().getD3DDevice());
    if (owner)
        owner->Release();
    QNL::landscapeIndexPool.release(again);
}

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
        // The whole chain of the 128 x 128 layers, down to 1 x 1: far ground is filtered.
        EXPECT_EQ(description.MipLevels, 8u);
    }
    // A second landscape's call loads no array again.
    const QNL::Texture* albedo = QNL::Landscape::albedoArray.get();
    QNL::Landscape::loadTerrainMaterials();
    EXPECT_EQ(QNL::Landscape::albedoArray.get(), albedo);
}

TEST_F(LandscapeDataMissing, aLandscapeStopsWithoutItsLayerImagesBladeImagesOrBladeShader) {
    const struct {
        const char* missing;
        bool shaders, textures;
        const char* line;
    } cases[] = {
        {"layer images", true, false, "ERROR! Texture[textures/landscape/ground_sand_04-diff.DDS] have a bad file size"},
        {"blade images", true, false, "ERROR! Texture[textures/foliage/grassBlade0-diff.dds] have a bad file size"},
        {"blade shader", false, true, "blade grass VS FAILED!"},
    };
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        EXPECT_STOPS_LOGGING(
            {
                if (c.shaders)
                    guitest::mountShaders();
                if (c.textures)
                    guitest::mountTextures();
                // Arrays made already: the landscape goes on to its grass blades.
                if (std::strcmp(c.missing, "blade images") == 0)
                    QNL::Landscape::albedoArray = QNL::Landscape::normalArray =
                        graphics().CreateRenderTarget(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
                QNL::Landscape land(64, 1, 0);
            },
            c.line);
    }
    ::testing::FLAGS_gtest_death_test_style = style;
}

// The water's index runs hold every patch whose box meets the view's frustum, each patch
// once and in the buffer's order, and few others; a view that sees no water draws none.
TEST(WaterPlane, theRunsHoldThePatchesInTheFrustumInBufferOrder) {
    namespace wp = QNL::waterplane;
    const struct {
        const char* what;
        D3DXVECTOR3 eye, target;
        bool seesWater;
    } cases[] = {
        {"down over the land", {32.0f, 30.0f, 10.0f}, {32.0f, 0.0f, 32.0f}, true},
        {"low towards the horizon", {32.0f, 9.0f, 25.0f}, {32.0f, 1.0f, 32.0f}, true},
        {"up into the sky", {32.0f, 30.0f, 10.0f}, {32.0f, 60.0f, 12.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::Camera camera;
        camera.lookAt(c.eye, c.target, D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(60.0f, 4.0f / 3.0f, 0.5f);
        std::set<uint32_t> drawn;
        uint32_t end = 0;
        for (const wp::IndexRun& run : wp::visibleRuns(camera.frustum)) {
            EXPECT_TRUE(end == 0 || run.first > end) << "runs in order, apart";
            EXPECT_EQ(run.first % 4, 0u);
            EXPECT_EQ(run.count % 4, 0u);
            for (uint32_t index = run.first; index < run.first + run.count; index += 4)
                drawn.insert(index / 4);
            end = run.first + run.count;
        }
        EXPECT_LE(end, wp::patchesPerRow * wp::patchesPerRow * 4);
        size_t meeting = 0;
        for (uint32_t patch = 0; patch < wp::patchesPerRow * wp::patchesPerRow; ++patch) {
            const float x = (float(patch % wp::patchesPerRow) + wp::origin) * wp::step,
                        z = (float(patch / wp::patchesPerRow) + wp::origin) * wp::step;
            if (!QNL::Frustum::intersectsBox(camera.frustum, D3DXVECTOR3(x, -wp::waveReach, z),
                                             D3DXVECTOR3(x + wp::step, wp::waveReach, z + wp::step)))
                continue;
            ++meeting;
            EXPECT_EQ(drawn.count(patch), 1u) << "patch " << patch;
        }
        EXPECT_EQ(meeting > 0, c.seesWater);
        EXPECT_LE(drawn.size(), meeting * 2 + wp::patchesPerRow) << "a view draws a small part of the plane";
    }
}

} // namespace
