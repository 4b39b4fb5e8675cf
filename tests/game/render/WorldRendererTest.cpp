#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/app/Brackenmoor.h>
#include <game/frame/LoadingBackground.h>
#include <game/terrain/HeightMap.h>
#include <game/render/Landscape.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Lightning.h>

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>
#include <engine/scene/SceneBuffers.h>
#include <engine/render/Texture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WorldRendererTest, StatesAreMadeOnlyByTheFirstCallAndGoWithTheRelease) {
    QNL::Graphics::getInstance();
    QNL::createRenderStates();
    const QNL::RefPtr<QNL::BlendState> blend = QNL::BlendOpaque;
    const QNL::RefPtr<QNL::DepthStencilState> depth = QNL::DepthDisabledStencilNotEqual;
    const QNL::RefPtr<QNL::RasterState> raster = QNL::RasterWireframe;
    ASSERT_TRUE(blend && depth && raster);
    QNL::createRenderStates();
    EXPECT_EQ(QNL::BlendOpaque, blend);
    EXPECT_EQ(QNL::DepthDisabledStencilNotEqual, depth);
    EXPECT_EQ(QNL::RasterWireframe, raster);
    QNL::releaseRender();
    EXPECT_FALSE(QNL::BlendOpaque);
    EXPECT_FALSE(QNL::DepthDisabledStencilNotEqual);
    EXPECT_FALSE(QNL::RasterWireframe);
}

TEST(WorldRendererTest, OverlayShadersAreTheSixEntryPoints) {
    QNL::loadUIShaders();
    const std::vector<std::string> expected = {"vs_textured", "vs_color",   "ps_textured",
                                               "ps_color",    "ps_texture", "ps_outline"};
    EXPECT_EQ(QNL::worldRendererState().uiShaders, expected);
}

TEST(WorldRendererTest, UIShadersMakeTheScreenShadersThatTheLoadingScreenOnlyUses) {
    guitest::mountShaders();
    QNL::loadUIShaders();
    const QNL::RendererResources& made = QNL::rendererResources;
    ASSERT_TRUE(made.colorFillVS && made.colorFillPS && made.texturePS);
    EXPECT_EQ(made.colorFillVS->entry, "vs_color");
    EXPECT_EQ(made.colorFillPS->entry, "ps_color");
    EXPECT_EQ(made.texturePS->entry, "ps_texture");
    EXPECT_EQ(made.texturePS->name, "Texture PS");
    // The loading screen draws with these; dropping its picture keeps them.
    EXPECT_EQ(QNL::texturePixelShader().get(), made.texturePS.get());
    QNL::releaseLoadingBackground();
    EXPECT_EQ(QNL::texturePixelShader().get(), made.texturePS.get());
    QNL::releaseRender();
    EXPECT_FALSE(made.colorFillVS || made.colorFillPS || made.texturePS);
    EXPECT_FALSE(QNL::texturePixelShader());
}

TEST(WorldRendererTest, ReleaseRenderDropsTheRendererObjectsButNotTheView) {
    QNL::Graphics::getInstance();
    QNL::initRender();
    ASSERT_TRUE(QNL::rendererResources.frameConstants);
    QNL::RefPtr<QNL::RenderView> view = QNL::makeRef<QNL::RenderView>(nullptr, 8, 8);
    QNL::renderView = view;
    QNL::releaseRender();
    EXPECT_FALSE(QNL::rendererResources.frameConstants);
    EXPECT_EQ(QNL::renderView, view);
    QNL::renderView.reset();
}

TEST(WorldRendererTest, LightningBuffersHoldABoltAndGoWithTheRelease) {
    QNL::openLogFile();
    QNL::Graphics::getInstance();
    QNL::initRender();
    ASSERT_TRUE(QNL::rendererResources.lightningVB);
    ASSERT_TRUE(QNL::rendererResources.lightningIB);
    D3D11_BUFFER_DESC vertices{}, indices{};
    QNL::rendererResources.lightningVB->get()->GetDesc(&vertices);
    QNL::rendererResources.lightningIB->get()->GetDesc(&indices);
    EXPECT_EQ(vertices.ByteWidth, 16384u * sizeof(QNL::LightningVertex));
    EXPECT_EQ(sizeof(QNL::LightningVertex), 32u);
    EXPECT_EQ(indices.ByteWidth, 32768u * 4u);
    EXPECT_EQ(vertices.BindFlags, static_cast<UINT>(D3D11_BIND_VERTEX_BUFFER));
    EXPECT_EQ(indices.BindFlags, static_cast<UINT>(D3D11_BIND_INDEX_BUFFER));
    // A bolt is uploaded into them and counted.
    QNL::buildLightningMesh(10.0f, 60.0f, 10.0f);
    EXPECT_GT(QNL::lightningIndexCount.load(), 0u);
    EXPECT_FALSE(testsupport::logContains("Update FAILED!"));
    QNL::releaseRender();
    EXPECT_FALSE(QNL::rendererResources.lightningVB);
    EXPECT_FALSE(QNL::rendererResources.lightningIB);
}

TEST(WorldRendererTest, SeaFishGeneratorIsSeededWith5489) {
    boost::random::mt19937 fresh;
    EXPECT_EQ(fresh(), 3499211612u);
    // The process-wide generator runs the same sequence; the sea fish that earlier tests of
    // this program made may have drawn from it, so its next values lie further along.
    boost::random::mt19937 copy = QNL::seaFishRandom;
    const uint32_t next[3] = {copy(), copy(), copy()};
    boost::random::mt19937 reference;
    uint32_t a = reference(), b = reference(), c = reference();
    bool found = false;
    for (int draws = 0; draws < 4000000 && !found; ++draws) {
        found = a == next[0] && b == next[1] && c == next[2];
        a = b;
        b = c;
        c = reference();
    }
    EXPECT_TRUE(found);
    for (int i = 0; i < 1000; ++i) {
        const float phase = QNL::seaFishPhase();
        ASSERT_GE(phase, 0.0f);
        ASSERT_LT(phase, 1.0f);
        ASSERT_EQ(phase * 256.0f, static_cast<float>(static_cast<int>(phase * 256.0f)));
    }
}

TEST(WorldRendererTest, PoolsCarryTheirNames) {
    EXPECT_EQ(QNL::overlaysPool.name(), "Overlays");
    EXPECT_EQ(QNL::landscapeIndicesPool.name(), "landscape indices");
    EXPECT_EQ(QNL::particlesVB.name(), "particlesVB");
    EXPECT_EQ(QNL::instancedVB.name(), "instancedVB");
    EXPECT_EQ(QNL::getPreviewIconCount(), 0u);
    EXPECT_EQ(QNL::grassBladeUsers, 0);
    EXPECT_FALSE(QNL::texPerlinPerm);
    EXPECT_FALSE(QNL::texPerlinGrad);
}

TEST(LandscapeTest, ReleasingTheSixTexturesEmptiesThemInOrder) {
    // Each texture writes its name down when it is deleted.
    std::vector<std::string> order;
    struct Recording : QNL::Texture {
        Recording(const std::string& name, std::vector<std::string>& log) : QNL::Texture(nullptr, 0), log_(log) {
            setName(std::wstring(name.begin(), name.end()));
        }
        ~Recording() override { log_.push_back(std::string(getName().begin(), getName().end())); }
        std::vector<std::string>& log_;
    };
    QNL::landscapeAlbedo = new Recording("Landscape Albedo", order);
    QNL::landscapeNormals = new Recording("Landscape normals", order);
    QNL::landscapeIce = new Recording("textures/Ice-diff.DDS", order);
    QNL::landscapeNoise = new Recording("textures/RGBNoise.png", order);
    QNL::landscapeWaterFoam = new Recording("textures/WaterFoam-diff.DDS", order);
    QNL::landscapeWaterNormal = new Recording("textures/water-nma.DDS", order);
    QNL::releaseLandscapeTextures();
    const std::vector<std::string> expected = {
        "Landscape Albedo",      "Landscape normals",           "textures/Ice-diff.DDS",
        "textures/RGBNoise.png", "textures/WaterFoam-diff.DDS", "textures/water-nma.DDS"};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(QNL::landscapeWaterNormal);
}

} // namespace
