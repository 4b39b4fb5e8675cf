#include "tests/support/BufferReadback.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"
#include "tests/support/DamagedPacks.h"

#include <game/app/Brackenmoor.h>
#include <game/frame/LoadingBackground.h>
#include <game/terrain/HeightMap.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/BladeGrassRender.h>
#include <game/render/Landscape.h>
#include <game/render/RenderTargets.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Lightning.h>

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>
#include <engine/scene/SceneBuffers.h>
#include <engine/render/Texture.h>

#include <engine/core/FS.h>
#include <engine/material/ShadersAhead.h>
#include <plat/testing/shader.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace worldrenderertest {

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
    // With a device left by an earlier test the shaders are compiled: their file must be there.
    guitest::mountShaders();
    QNL::loadUIShaders();
    const std::vector<std::string> expected = {"vs_textured", "vs_color",   "ps_textured",
                                               "ps_color",    "ps_texture", "ps_outline"};
    EXPECT_EQ(QNL::worldRendererState().uiShaders, expected);
}

TEST(WorldRendererTest, UIShadersMakeTheScreenShadersThatTheLoadingScreenOnlyUses) {
    // The device is made here: an earlier test may have dropped the graphics with its device.
    QNL::Graphics::getInstance();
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

// The renderer's set-up reads its shaders and the ambient-occlusion and shadow settings.
class RendererData : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::mountShaders();
        testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"cfg.pak", L"cfg", checksum), TROVE_OK);
        QNL::Graphics::getInstance();
    }
    void TearDown() override {
        QNL::releaseRender();
        plat::testing::vfs::unmount("cfg.pak");
    }
};

TEST_F(RendererData, ReleaseRenderDropsTheRendererObjectsButNotTheView) {
    QNL::initRender();
    ASSERT_TRUE(QNL::rendererResources.frameConstants);
    QNL::RefPtr<QNL::RenderView> view = QNL::makeRef<QNL::RenderView>(nullptr, 8, 8);
    QNL::renderView = view;
    QNL::releaseRender();
    EXPECT_FALSE(QNL::rendererResources.frameConstants);
    EXPECT_EQ(QNL::renderView, view);
    QNL::renderView.reset();
}

TEST_F(RendererData, LightningBuffersHoldABoltAndGoWithTheRelease) {
    QNL::openLogFile();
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
    EXPECT_EQ(QNL::landscapeIndexPool.name(), "landscape indices");
    EXPECT_EQ(QNL::particlesVB.name(), "particlesVB");
    EXPECT_EQ(QNL::instancedVB.name(), "instancedVB");
    EXPECT_EQ(QNL::getPreviewIconCount(), 0u);
    EXPECT_EQ(QNL::BladeGrassRender::userCount, 0);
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

TEST(WorldRendererTest, QuadIndicesMakeTwoTrianglesOfEachFourVertices) {
    const std::vector<uint16_t> indices = QNL::quadIndices(4096);
    ASSERT_EQ(indices.size(), 24576u);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    for (uint32_t q : {1u, 2047u, 4095u}) {
        EXPECT_EQ(indices[6 * q], 4 * q);
        EXPECT_EQ(indices[6 * q + 5], 4 * q + 3);
    }
}

uint32_t bytesOf(const QNL::RefPtr<QNL::DataBuffer>& buffer) {
    D3D11_BUFFER_DESC description{};
    buffer->get()->GetDesc(&description);
    return description.ByteWidth;
}

TEST_F(RendererData, InitRenderMakesTheWorldResourcesOnceAfterTheSettings) {
    QNL::ambientOcclusionParams = QNL::AmbientOcclusionParams{};
    QNL::initRender();
    const QNL::RendererResources& r = QNL::rendererResources;
    // The settings came first: cfg/ao.cfg filled the occlusion record.
    EXPECT_GT(QNL::ambientOcclusionParams.radius, 0.0f);
    EXPECT_GT(QNL::ambientOcclusionParams.blurRadius, 0);
    struct Stage {
        QNL::Shader* shader;
        const char* name;
        const char* entry;
    };
    const Stage stages[] = {
        {r.rainPS.get(), "Rain PS", "ps_rain"},          {r.rainGS.get(), "Rain GS", "gs_rain"},
        {r.rainVS.get(), "Rain VS", "vs_rain"},          {r.snowPS.get(), "Snow PS", "ps_snow"},
        {r.snowGS.get(), "Snow GS", "gs_snow"},          {r.snowVS.get(), "Snow VS", "vs_snow"},
        {r.lightningPS.get(), "Lightning PS", "ps_main"}, {r.lightningGS.get(), "Lightning GS", "gs_main"},
        {r.lightningVS.get(), "Lightning VS", "vs_main"}, {r.sunLightPS.get(), "SunLight PS", "ps_main"},
        {r.sunLightOmniNoSsaoPS.get(), "Sun/Point Light PS no SSAO", "ps_main"},
        {r.sunLightVS.get(), "SunLight VS", "vs_main"},  {r.skyCubePS.get(), "SunLight PS", "ps_skyCube"},
        {r.skyCubeVS.get(), "SunLight VS", "vs_skyCube"}, {r.colorDecalPS.get(), "ColorDecal PS", "ps_main"},
        {r.colorDecalGS.get(), "ColorDecal GS", "gs_main"}, {r.colorDecalVS.get(), "ColorDecal VS", "vs_main"},
        {QNL::csDepthReduction.get(), "csDepthReduction", "cs_main"},
    };
    for (const Stage& stage : stages) {
        ASSERT_NE(stage.shader, nullptr) << stage.name << " " << stage.entry;
        EXPECT_EQ(stage.shader->name, stage.name);
        EXPECT_EQ(stage.shader->entry, stage.entry);
    }
    ASSERT_TRUE(r.rainVB && r.decalsVB && r.quadIB && r.lightningConstID && r.sunParamsConstID && QNL::shadowsConstID);
    EXPECT_EQ(bytesOf(r.rainVB), QNL::rainDropCount * 20u);
    EXPECT_EQ(bytesOf(r.decalsVB), 512u * 144u);
    EXPECT_EQ(bytesOf(r.quadIB), 24576u * 2u);
    EXPECT_EQ(bytesOf(r.lightningConstID), 16u);
    EXPECT_EQ(bytesOf(r.sunParamsConstID), 160u);
    EXPECT_EQ(bytesOf(QNL::shadowsConstID), 256u);
    EXPECT_TRUE(r.markerTexture && r.alphaBillboardTexture && r.lightningTexture && r.buildGroundTexture &&
                r.windTexture && r.waterCausticsTexture && QNL::noiseTexture);
    // A second call keeps every object.
    const QNL::PixelShader* rain = r.rainPS.get();
    const QNL::DataBuffer* drops = r.rainVB.get();
    QNL::initRender();
    EXPECT_EQ(r.rainPS.get(), rain);
    EXPECT_EQ(r.rainVB.get(), drops);
    // The screen's targets go too, so that the graphics root can free them at shutdown.
    QNL::renderTargets.RTAlbedo = QNL::renderTargets.LightsResult = r.markerTexture;
    QNL::releaseRender();
    EXPECT_FALSE(r.rainPS || r.rainVB || r.quadIB || r.colorDecalVS || QNL::csDepthReduction || QNL::noiseTexture);
    EXPECT_FALSE(QNL::renderTargets.RTAlbedo || QNL::renderTargets.LightsResult);
}

// The renderer's shaders that a level thread starts ahead on the workers are the ones
// initRender asks for: it takes every one of them and compiles none on its own thread.
TEST_F(RendererData, InitRenderTakesEveryCompileStartedAheadAndCompilesNoneItself) {
    // Shaders an earlier set-up left in the registries would be found there, not compiled.
    QNL::Graphics::getInstance()->FreeUnusedResources();
    QNL::ShadersAhead ahead;
    QNL::startRendererShadersAhead(ahead);
    EXPECT_GT(ahead.pending(), 0u);
    const int before = plat::testing::shader::compilesOnThisThread();
    QNL::initRender();
    EXPECT_EQ(plat::testing::shader::compilesOnThisThread() - before, 0);
    EXPECT_EQ(ahead.pending(), 0u);
    ASSERT_TRUE(QNL::rendererResources.rainPS && QNL::rendererResources.sunLightVS);
    // A made renderer starts nothing.
    QNL::startRendererShadersAhead(ahead);
    EXPECT_EQ(ahead.pending(), 0u);
}

// A shader file of the data that lacks an entry of its group stops the set-up with the
// group's line.
TEST_F(RendererData, AShaderGroupThatDoesNotCompileStopsTheSetUp) {
    struct Case {
        const char* file;
        const char* from; // the entry renamed away ("" empties the file)
        const char* line;
    };
    const Case cases[] = {
        {"weather.hlsl", "gs_rain", "Rain shaders FAILED!"},
        {"sunLight.hlsl", "", "SunLight shaders FAILED!"},
        {"sunLight.hlsl", "ps_skyCube", "SkyCube shaders FAILED!"},
    };
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string source;
        if (*c.from) {
            source = QNL::FS::readFile(std::wstring(L"shaders/") + std::wstring(c.file, c.file + std::strlen(c.file)))
                         .toString();
            for (size_t at; (at = source.find(c.from)) != std::string::npos;)
                source.replace(at, std::strlen(c.from), "renamed");
        }
        EXPECT_STOPS_LOGGING(
            {
                plat::testing::vfs::writePack("broken-shaders.pak", {{c.file, source}});
                int checksum = 0;
                Trove::get()->AddFolder(L"broken-shaders.pak", L"shaders", checksum);
                QNL::initRender();
            },
            c.line);
    }
    ::testing::FLAGS_gtest_death_test_style = style;
}

// Without the text of "shaders/simple.hlsl" no screen shader compiles: the set-up stops at the
// first check.
TEST_F(RendererData, AMissingOrEmptyScreenShaderFileStopsTheSetUp) {
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        EXPECT_STOPS_LOGGING(
            {
                if (missing) {
                    plat::testing::vfs::unmount("shaders.pak");
                } else {
                    plat::testing::vfs::writePack("empty-shaders.pak", {{"simple.hlsl", ""}});
                    int checksum = 0;
                    Trove::get()->AddFolder(L"empty-shaders.pak", L"shaders", checksum);
                }
                QNL::loadUIShaders();
            },
            "Overlay shaders FAILED!");
    }
    ::testing::FLAGS_gtest_death_test_style = style;
}

TEST(WorldRendererTest, TheTexturesTheOverlaysAndTheRendererNameLoad) {
    QNL::openLogFile();
    testsupport::copyBuiltPack("textures.pak", "renderer-textures.pak");
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"renderer-textures.pak", L"textures", checksum), TROVE_OK);
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    for (const wchar_t* name :
         {L"textures/grid-diffa.dds", L"textures/BuildIcons-diffa.dds", L"textures/marker-diffa.DDS",
          L"textures/RGBNoise.png", L"textures/AlphaBillboard-diffa.DDS", L"textures/Lightning-diffa.DDS",
          L"textures/landscape/buildGround-diff.dds", L"textures/wind-nma.dds", L"textures/waterCaustics-diffa.DDS"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        QNL::RefPtr<QNL::Texture> texture = graphics->LoadTexture(name, false);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getState(), QNL::TextureReady);
        EXPECT_TRUE(texture->getShaderView());
    }
    graphics->FreeUnusedResources();
    plat::testing::vfs::unmount("renderer-textures.pak");
}

// The rain shaders read each drop's fourth float as a draw of 0 to 32767 and its packed word
// as four bytes of which the upper two are zero, whatever the C library's range.
TEST_F(RendererData, RainDropsKeepTheDrawRangesTheRainShadersRead) {
    QNL::initRender();
    const std::vector<float> words = testsupport::readBufferFloats(QNL::rendererResources.rainVB);
    ASSERT_EQ(words.size(), size_t(QNL::rainDropCount) * 5);
    uint32_t badPosition = 0, badFourth = 0, badPacked = 0;
    for (size_t drop = 0; drop < QNL::rainDropCount; ++drop) {
        const float* d = &words[drop * 5];
        for (int axis = 0; axis < 3; ++axis) {
            const float steps = d[axis] * 4096.0f;
            if (!(d[axis] >= 0.0f && steps <= 4095.0f && steps == std::floor(steps)))
                ++badPosition;
        }
        if (!(d[3] >= 0.0f && d[3] <= 32767.0f && d[3] == std::floor(d[3])))
            ++badFourth;
        uint32_t packed = 0;
        std::memcpy(&packed, &d[4], sizeof packed);
        if (packed > 0xFFFFu)
            ++badPacked;
    }
    EXPECT_EQ(badPosition, 0u);
    EXPECT_EQ(badFourth, 0u);
    EXPECT_EQ(badPacked, 0u);
}

} // namespace
