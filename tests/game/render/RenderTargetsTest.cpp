// The world renderer's targets and settings: the log of a first and a repeated
// createRenderTargets, the level-of-detail scale, the tile textures, the ambient-occlusion
// configuration and the pass's dispatch sizes.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/app/Brackenmoor.h>
#include <game/app/UserSettings.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>

#include <engine/core/Log.h>
#include <engine/render/RenderView.h>
#include <engine/scene/ModelPrefab.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The messages of the log that are among `wanted`, in log order.
std::vector<std::string> messagesAmong(const std::vector<std::string>& wanted) {
    std::vector<std::string> found;
    for (const std::string& message : testsupport::logMessages())
        for (const std::string& w : wanted)
            if (message == w)
                found.push_back(message);
    return found;
}

class RenderTargetsTest : public rendertest::RenderTest {
protected:
    void TearDown() override {
        QNL::releaseRenderTargets();
        QNL::renderView.reset();
        QNL::lodDistanceScale = 1.0f;
        QNL::UserSettings::setValue("ShadowType", std::string());
        RenderTest::TearDown();
    }
    void makeView(int width, int height) {
        openWindow(width, height);
        device()->init();
        QNL::renderView = graphics().createView(window, width, height);
        ASSERT_TRUE(QNL::renderView);
    }
};

TEST_F(RenderTargetsTest, FirstCallMakesEverythingAndASecondAtTheSameSizeKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(makeView(1280, 720));
    QNL::createRenderTargets();
    const std::vector<std::string> first = {
        "Old RTs size[0x0]", "New view size[1280x720]", "Resolution is changed", "shadowMap size =1024",
        "Create shadow textures [size=1024]", "Shadow textures[1024x1024] created", "Create render targets [1280x720]",
        "Create occlude texture [size=256]", "Render targets created"};
    EXPECT_EQ(messagesAmong(first), first);
    EXPECT_FLOAT_EQ(QNL::lodDistanceScale, 0.8f + 0.2f * 1280.0f * 720.0f / 2073600.0f);
    EXPECT_NEAR(QNL::lodDistanceScale, 0.888889f, 1e-6f);

    const QNL::RenderTargetSet& t = QNL::renderTargets;
    ASSERT_TRUE(t.RTAlbedo && t.RTNormals && t.RTGlow && t.RTResult && t.RTSelection && t.RTAO);
    ASSERT_TRUE(t.DepthMinMax && t.TexLightsCount && t.TexLightsPos && t.LightsResult && t.RainOccludeTex);
    ASSERT_TRUE(QNL::shadowsNear && QNL::shadowsMiddle && QNL::shadowsFar && QNL::shadowsFaraway && t.OccludeMaskParams);
    struct Expected {
        const QNL::RefPtr<QNL::Texture>* texture;
        UINT width, height;
        DXGI_FORMAT format;
        UINT slices = 1;
    };
    const Expected sizes[] = {
        {&t.RTAlbedo, 1280, 720, DXGI_FORMAT_R16G16B16A16_FLOAT}, {&t.RTSelection, 1280, 720, DXGI_FORMAT_R8_UNORM},
        {&t.RTAO, 1280, 720, DXGI_FORMAT_R8_UNORM},                 {&t.DepthMinMax, 80, 45, DXGI_FORMAT_R32G32_FLOAT},
        {&t.TexLightsCount, 80, 45, DXGI_FORMAT_R32_UINT},          {&t.TexLightsPos, 64, 64, DXGI_FORMAT_R32G32B32A32_FLOAT},
        {&t.LightsResult, 1280, 720, DXGI_FORMAT_R11G11B10_FLOAT},  {&QNL::shadowsNear, 1024, 1024, DXGI_FORMAT_R32_TYPELESS, 4},
        {&t.RainOccludeTex, 256, 256, DXGI_FORMAT_R32_TYPELESS},
        {&QNL::shadowCascadeArray, 1024, 1024, DXGI_FORMAT_R32_TYPELESS, 4},
    };
    for (const Expected& e : sizes) {
        D3D11_TEXTURE2D_DESC description{};
        (*e.texture)->getDesc(&description);
        EXPECT_EQ(description.Width, e.width) << (*e.texture)->name();
        EXPECT_EQ(description.Height, e.height) << (*e.texture)->name();
        EXPECT_EQ(description.Format, e.format) << (*e.texture)->name();
        EXPECT_EQ(description.ArraySize, e.slices) << (*e.texture)->name();
    }
    EXPECT_EQ(t.RTAO->name(), "RT SSAO");
    EXPECT_EQ(t.TexLightsCount->name(), "Tile lights count");

    const QNL::Texture* albedo = t.RTAlbedo.get();
    const QNL::Texture* lightsPos = t.TexLightsPos.get();
    ASSERT_TRUE(QNL::openLogFile());
    QNL::createRenderTargets();
    const std::vector<std::string> second = {"Old RTs size[1280x720]", "New view size[1280x720]",
                                             "Resolution is NOT changed", "shadowMap size =1024",
                                             "Resolution not changed, using previously created render targets"};
    EXPECT_EQ(messagesAmong(second), second);
    EXPECT_FALSE(testsupport::logContains("Create "));
    EXPECT_EQ(t.RTAlbedo.get(), albedo);
    EXPECT_EQ(t.TexLightsPos.get(), lightsPos);
}

// Each cascade map is a view of its slice of the array the lit passes read: a cascade drawn
// (here cleared) lands in that slice alone, with no copy.
TEST_F(RenderTargetsTest, TheCascadeMapsAreTheSlicesOfTheArray) {
    ASSERT_NO_FATAL_FAILURE(makeView(64, 48));
    QNL::createRenderTargets();
    const QNL::RefPtr<QNL::Texture>* maps[4] = {&QNL::shadowsNear, &QNL::shadowsMiddle, &QNL::shadowsFar,
                                                &QNL::shadowsFaraway};
    const char* const names[4] = {"shadowsNear", "shadowsMiddle", "shadowsFar", "shadowsFaraway"};
    ASSERT_TRUE(QNL::shadowCascadeArray);
    for (UINT slice = 0; slice < 4; ++slice) {
        const QNL::Texture& map = **maps[slice];
        EXPECT_EQ(map.getResource(), QNL::shadowCascadeArray->getResource());
        EXPECT_EQ(map.getArraySlice(), int32_t(slice));
        EXPECT_EQ(map.name(), names[slice]);
        ASSERT_TRUE(map.getDepthStencilView() && map.getShaderView());
        D3D11_DEPTH_STENCIL_VIEW_DESC depth{};
        map.getDepthStencilView()->GetDesc(&depth);
        EXPECT_EQ(depth.Format, DXGI_FORMAT_D32_FLOAT);
        EXPECT_EQ(depth.Texture2DArray.FirstArraySlice, slice);
        EXPECT_EQ(depth.Texture2DArray.ArraySize, 1u);
        D3D11_SHADER_RESOURCE_VIEW_DESC shader{};
        map.getShaderView()->GetDesc(&shader);
        EXPECT_EQ(shader.Format, DXGI_FORMAT_R32_FLOAT);
        EXPECT_EQ(shader.Texture2DArray.FirstArraySlice, slice);
        EXPECT_EQ(shader.Texture2DArray.ArraySize, 1u);
    }

    ID3D11DeviceContext* context = device()->getContext();
    context->ClearDepthStencilView(QNL::shadowsFar->getDepthStencilView(), D3D11_CLEAR_DEPTH, 0.25f, 0);
    D3D11_TEXTURE2D_DESC description{};
    QNL::shadowCascadeArray->getDesc(&description);
    description.BindFlags = 0;
    description.Usage = D3D11_USAGE_STAGING;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    ASSERT_EQ(graphics().d3dDevice->CreateTexture2D(&description, nullptr, &staging), S_OK);
    context->CopyResource(staging, QNL::shadowCascadeArray->getResource());
    for (UINT slice = 0; slice < 4; ++slice) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, slice, D3D11_MAP_READ, 0, &mapped), S_OK);
        const auto* texels = static_cast<const float*>(mapped.pData);
        // Made cleared to far; the far cascade's clear reaches its slice only.
        EXPECT_EQ(texels[0], slice == 2 ? 0.25f : 1.0f) << slice;
        EXPECT_EQ(texels[63 * mapped.RowPitch / 4 + 63], slice == 2 ? 0.25f : 1.0f) << slice;
        context->Unmap(staging, slice);
    }
    staging->Release();
}

TEST_F(RenderTargetsTest, AHighShadowSettingRemakesOnlyTheShadowMaps) {
    ASSERT_NO_FATAL_FAILURE(makeView(64, 48));
    QNL::createRenderTargets();
    const QNL::Texture* albedo = QNL::renderTargets.RTAlbedo.get();
    QNL::UserSettings::setValue("ShadowType", std::string("High"));
    ASSERT_TRUE(QNL::openLogFile());
    QNL::createRenderTargets();
    EXPECT_TRUE(testsupport::logHas("Shadow textures[2048x2048] created"));
    EXPECT_EQ(QNL::shadowMapSize, 2048);
    EXPECT_EQ(QNL::renderTargets.RTAlbedo.get(), albedo);
    D3D11_TEXTURE2D_DESC description{};
    QNL::shadowsFaraway->getDesc(&description);
    EXPECT_EQ(description.Width, 2048u);
    // The lit passes read the cascades from the array: it follows the maps' size.
    QNL::shadowCascadeArray->getDesc(&description);
    EXPECT_EQ(description.Width, 2048u);
}

TEST(RenderTargetTiles, TilesCoverTheViewInSixteenPixelSteps) {
    EXPECT_EQ(QNL::tilesFor(1921), 121u);
    EXPECT_EQ(QNL::tilesFor(1081), 68u);
    EXPECT_EQ(QNL::tilesFor(1280), 80u);
    EXPECT_EQ(QNL::tilesFor(1), 1u);
}

TEST(AmbientOcclusionDispatch, HalfResolutionAt1920x1080RunsTheLinePassesOnTheHalfGrid) {
    struct Case {
        uint32_t width, height;
        bool full;
        uint32_t aoW, aoH, rows[3], columns[3], rowBlur[3], columnBlur[3];
    };
    const Case cases[] = {
        {1920, 1080, false, 960, 540, {3, 540, 1}, {2, 960, 1}, {6, 1080, 1}, {4, 1920, 1}},
        {1920, 1080, true, 1920, 1080, {6, 1080, 1}, {4, 1920, 1}, {6, 1080, 1}, {4, 1920, 1}},
        {641, 321, false, 320, 160, {1, 160, 1}, {1, 320, 1}, {3, 321, 1}, {2, 641, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.full ? " full" : " half"));
        const QNL::AmbientOcclusionPass::Dispatches d =
            QNL::AmbientOcclusionPass::dispatchSizes(c.width, c.height, c.full);
        EXPECT_EQ(d.aoWidth, c.aoW);
        EXPECT_EQ(d.aoHeight, c.aoH);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d.rows[i], c.rows[i]);
            EXPECT_EQ(d.columns[i], c.columns[i]);
            EXPECT_EQ(d.rowBlur[i], c.rowBlur[i]);
            EXPECT_EQ(d.columnBlur[i], c.columnBlur[i]);
        }
    }
}

TEST(AmbientOcclusionParameters, StepAndBlurVariantsAndTheirConstants) {
    struct Case {
        int32_t stepSize;
        uint32_t blurRadius;
        float radius;
        int stepIndex, blurIndex;
    };
    const Case cases[] = {{1, 16, 1.0f, 0, 8}, {8, 5, 2.0f, 7, 2}, {0, 0, 0.0f, 7, 0}, {12, 40, 1.0f, 7, 8}};
    for (const Case& c : cases) {
        QNL::AmbientOcclusionPass::AOParameters p;
        p.stepSize = c.stepSize;
        p.blurRadius = c.blurRadius;
        p.radius = c.radius;
        QNL::AmbientOcclusionPass::setParameters(p);
        EXPECT_EQ(QNL::AmbientOcclusionPass::stepIndex(), c.stepIndex) << c.stepSize;
        EXPECT_EQ(QNL::AmbientOcclusionPass::blurIndex(), c.blurIndex) << c.blurRadius;
        const float sigma = (float(c.blurRadius) + 1.0f) * 0.5f;
        EXPECT_FLOAT_EQ(QNL::AmbientOcclusionPass::constants().blurFalloff, 1.442695f / (2.0f * sigma * sigma));
    }
    QNL::AmbientOcclusionPass::setDefaults();
    EXPECT_EQ(QNL::AmbientOcclusionPass::stepIndex(), 3);
    EXPECT_TRUE(QNL::AmbientOcclusionPass::fullResolution());
}

class AmbientOcclusionConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        std::filesystem::create_directories("cfg");
    }
    void TearDown() override {
        std::filesystem::remove("cfg/ao.cfg");
        QNL::UserSettings::setValue("SSAOType", std::string());
        QNL::ambientOcclusionParams = QNL::AmbientOcclusionParams{};
        QNL::ssaoEnabled = 1;
        QNL::AmbientOcclusionPass::setDefaults();
    }
    static void write(const std::string& text) {
        std::ofstream("cfg/ao.cfg", std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(AmbientOcclusionConfig, MissingKeysTakeTheirDefaultsAndBlendReadsTheFirstWord) {
    struct Case {
        const char* text;
        float radius;
        int32_t blend;
    };
    const Case cases[] = {
        {"<radius>2</radius>", 2.0f, 1},
        {"<radius>2</radius><blend>true and more</blend>", 2.0f, 1},
        {"<blend>false</blend>", 1.3f, 0},
        {"<blend>TRUE</blend>", 1.3f, 0},
        {"<radius>x</radius><blend></blend>", 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(std::string("<?xml version=\"1.0\"?>") + c.text);
        QNL::loadAOConfig();
        const QNL::AmbientOcclusionParams& p = QNL::ambientOcclusionParams;
        EXPECT_FLOAT_EQ(p.radius, c.radius);
        EXPECT_EQ(p.blend, c.blend);
        EXPECT_EQ(p.stepSize, 1);
        EXPECT_FLOAT_EQ(p.angleBias, 10.0f);
        EXPECT_FLOAT_EQ(p.strength, 3.0f);
        EXPECT_FLOAT_EQ(p.powerExponent, 3.0f);
        EXPECT_EQ(p.blurRadius, 16);
        EXPECT_FLOAT_EQ(p.blurSharpness, 3.0f);
        EXPECT_EQ(p.variant, 0);
        // No "SSAOType": half resolution, switched on.
        EXPECT_EQ(p.highQuality, 0);
        EXPECT_EQ(QNL::ssaoEnabled, 1);
        EXPECT_FALSE(QNL::AmbientOcclusionPass::fullResolution());
        EXPECT_EQ(QNL::AmbientOcclusionPass::blend(), c.blend != 0);
    }
}

TEST_F(AmbientOcclusionConfig, TheSettingChoosesResolutionAndOffStillHandsTheParameters) {
    write("<stepSize>5</stepSize>");
    QNL::UserSettings::setValue("SSAOType", std::string("High"));
    QNL::loadAOConfig();
    EXPECT_EQ(QNL::ambientOcclusionParams.highQuality, 1);
    EXPECT_TRUE(QNL::AmbientOcclusionPass::fullResolution());
    EXPECT_EQ(QNL::AmbientOcclusionPass::stepIndex(), 4);
    QNL::AmbientOcclusionPass::setParameters(QNL::AmbientOcclusionPass::AOParameters{});
    QNL::applySSAOType("Off");
    EXPECT_EQ(QNL::ssaoEnabled, 0);
    EXPECT_FALSE(QNL::AmbientOcclusionPass::fullResolution());
    EXPECT_EQ(QNL::AmbientOcclusionPass::stepIndex(), 4);
}

class ShadowConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        std::filesystem::create_directories("cfg");
    }
    void TearDown() override {
        std::filesystem::remove("cfg/shadows.cfg");
        QNL::shadowLambda = 0.8f;
        QNL::shadowScale = 0.1f;
    }
    static void write(const std::string& text) {
        std::ofstream("cfg/shadows.cfg", std::ios::binary | std::ios::trunc) << text;
    }
};

// A weight outside 0..1 or a depth part that is not above 0 and at most 1 (a word, 0, a
// negative or a huge number) takes the default with a line, instead of cascades of no finite size.
TEST_F(ShadowConfig, ValuesOutOfTheirRangeTakeTheDefaults) {
    struct Case {
        const char* text;
        float lambda, scale;
        const char* line;
    };
    const Case cases[] = {
        {"<lambda>0.7</lambda><scale>0.2</scale>", 0.7f, 0.2f, nullptr},
        {"<lambda>1</lambda><scale>1</scale>", 1.0f, 1.0f, nullptr},
        {"<lambda>0</lambda>", 0.0f, 0.1f, nullptr},
        {"<scale>0</scale>", 0.5f, 0.1f, "config [cfg/shadows.cfg] scale 0 out of range (0..1], 0.1 taken"},
        {"<scale>one</scale>", 0.5f, 0.1f, "config [cfg/shadows.cfg] scale 0 out of range (0..1], 0.1 taken"},
        {"<scale>-1</scale>", 0.5f, 0.1f, "config [cfg/shadows.cfg] scale -1 out of range (0..1], 0.1 taken"},
        {"<scale>5</scale>", 0.5f, 0.1f, "config [cfg/shadows.cfg] scale 5 out of range (0..1], 0.1 taken"},
        {"<lambda>2</lambda>", 0.5f, 0.1f, "config [cfg/shadows.cfg] lambda 2 out of range [0..1], 0.5 taken"},
        {"<lambda>-0.5</lambda>", 0.5f, 0.1f, "config [cfg/shadows.cfg] lambda -0.5 out of range [0..1], 0.5 taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(QNL::openLogFile());
        write(std::string("<?xml version=\"1.0\"?>") + c.text);
        QNL::loadShadowConfig();
        EXPECT_FLOAT_EQ(QNL::shadowLambda, c.lambda);
        EXPECT_FLOAT_EQ(QNL::shadowScale, c.scale);
        if (c.line)
            EXPECT_TRUE(testsupport::logHas(c.line));
        else
            EXPECT_FALSE(testsupport::logContains("config [cfg/shadows.cfg]"));
    }
}

TEST(AmbientOcclusionConfigDeath, AFileThatDoesNotParseStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            std::filesystem::create_directories("cfg-death");
            std::filesystem::current_path("cfg-death");
            QNL::loadShadowConfig();
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("parsing config [cfg/shadows.cfg] FAILED!"));
    std::filesystem::remove_all("cfg-death");
}

} // namespace
