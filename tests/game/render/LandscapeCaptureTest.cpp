// A generated land drawn headless through the landscape's passes and captured as the presented
// picture: the pigment map, the terrain (layers by slope, height and roads), the overlay, the
// water with its shore, the grass, the undergrowth and the fog. Until the frame driver calls
// them, the harness below calls the passes in the frame's order.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/GuiTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/render/Landscape.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/SplatRule.h>
#include <game/render/UndergrowthLayer.h>
#include <game/render/WorldRenderer.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/WindowOptions.h>
#include <game/world/GameTime.h>

#include <engine/jobs/AsyncJob.h>
#include <engine/material/DomainShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/HullShader.h>
#include <engine/material/ShadersAhead.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/render/Texture.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/Sky.h>

#include <plat/d3dxmath.h>
#include <plat/testing/config.h>
#include <plat/testing/gfx.h>
#include <plat/testing/shader.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace landcapture {

constexpr int viewWidth = 320, viewHeight = 240;
constexpr uint16_t landSize = 128;

// Sea below row 24, a shore up to row 32, a meadow of low hills, a cliff from column 90 up to
// a plateau at 40.
float groundHeight(int x, int y) {
    const float meadow = 2.5f + 0.8f * std::sin(x * 0.2f) * std::cos(y * 0.15f);
    float h = y < 24 ? -4.0f : y < 32 ? -4.0f + (meadow + 4.0f) * float(y - 24) / 8.0f : meadow;
    if (x >= 90)
        h = std::min(40.0f, h + float(x - 90) * 4.0f);
    return h;
}

struct Rgb {
    int r, g, b;
};
Rgb rgbOf(uint32_t pixel) { return {int(pixel & 0xFF), int((pixel >> 8) & 0xFF), int((pixel >> 16) & 0xFF)}; }
int difference(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The pixels that differ between two pictures; pictures of different sizes differ wholly.
size_t differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i];
    return differing;
}

class LandscapeCapture : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        testsupport::startCaptures("captures");
        openWindow(viewWidth, viewHeight);
        device()->init();
        view = graphics().createView(window, viewWidth, viewHeight);
        ASSERT_TRUE(view);
        QNL::renderView = view;
        QNL::createRenderStates();
        guitest::mountShaders();
        guitest::mountTextures();
        madeCfg = std::filesystem::create_directory("cfg");
        madeSplat = std::filesystem::copy_file(std::string(BRK_SOURCE_DIR) + "/data/cfg/splat.xml", "cfg/splat.xml",
                                               std::filesystem::copy_options::skip_existing);
        QNL::grassQuality = 0;
        land = std::make_unique<QNL::Landscape>(landSize, 11, 0);
        std::vector<float>& heights = land->getHeightMap().getHeights();
        for (int y = 0; y < landSize; ++y)
            for (int x = 0; x < landSize; ++x)
                heights[size_t(x) + size_t(y) * landSize] = groundHeight(x, y);
        for (int x = 20; x < 60; ++x)
            land->setRoadType(x, 60, 1);
        const int compilesBefore = plat::testing::shader::compilesOnThisThread();
        land->initNew();
        initNewCompilesHere = plat::testing::shader::compilesOnThisThread() - compilesBefore;
        land->generateSplatting();
        // The whole sky record; its fog fields stay zero (the clear day's fog) unless a test
        // fills them.
        sun = graphics().CreateConstantBuffer(sizeof(QNL::SunParams));
        ASSERT_TRUE(sun);
        sky.sunDir = D3DXVECTOR4(0.3f, 0.8f, 0.2f, 0.0f);
        sky.sunColor = D3DXVECTOR4(1.0f, 0.95f, 0.9f, 1.0f);
        device()->updateBuffer(sun, &sky, 1);
        camera = view->getCamera();
        lookFrom(D3DXVECTOR3(64.0f, 45.0f, -25.0f), D3DXVECTOR3(64.0f, 0.0f, 55.0f));
    }
    void TearDown() override {
        QNL::grassQuality = savedGrassQuality;
        QNL::grassRefreshTime = 0;
        QNL::GameTime::destroyInstance();
        land.reset();
        sun.reset();
        QNL::Sky::destroyInstance();
        // The pigment pass made the process-wide noise textures.
        QNL::texPerlinPerm.reset();
        QNL::texPerlinGrad.reset();
        QNL::releaseLandscapeTextures();
        QNL::Landscape::splatRules.clear();
        QNL::renderView.reset();
        view.reset();
        QNL::releaseRenderStates();
        plat::testing::resetConfig();
        std::filesystem::remove_all("captures");
        if (madeCfg)
            std::filesystem::remove_all("cfg");
        else if (madeSplat)
            std::filesystem::remove("cfg/splat.xml");
        RenderTest::TearDown();
    }

    // A frame whose water is drawn without its depth test, which it takes only while the
    // read-only depth state exists.
    std::vector<uint32_t> frameWithoutWaterDepthTest(int index) {
        const QNL::RefPtr<QNL::DepthStencilState> readOnly = std::move(QNL::DepthLessEqualRead);
        std::vector<uint32_t> picture = frame(index);
        QNL::DepthLessEqualRead = readOnly;
        return picture;
    }

    void lookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        camera->lookAt(eye, at, D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(60.0f, float(viewWidth) / viewHeight, 0.5f);
    }

    // One frame in the frame driver's order; the presented picture as RGBA words.
    std::vector<uint32_t> frame(int index, bool overlay = false) {
        const std::vector<uint8_t> grassMap(size_t(landSize) * landSize, 255);
        const boost::shared_ptr<QNL::RenderDevice>& rd = device();
        {
            QNL::HeightMap& heights = land->getHeightMap();
            heights.createHeightmapTexture();
            const std::unique_lock<std::mutex> edits = land->lockEdits();
            heights.updateGPU(rd);
        }
        land->renderPigmentMap(rd);
        view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        // The main pass (pass 0 is the shadow cascades').
        rd->setRenderPass(1);
        view->applyCamera(rd, camera);
        rd->setDepthStencilState(QNL::DepthLessWrite, 0);
        rd->setBlendState(QNL::BlendOpaque);
        land->render(*camera, 1, true);
        land->renderGrass(rd, camera, &grassMap);
        // The frame's later G-buffer steps bind their own stages.
        rd->setGeometryShader(QNL::RefPtr<QNL::GeometryShader>());
        // Undergrowth takes part while "GrassType" is above "Low": one update job per layer
        // (run here in place), then the small-objects pass draws the layers without alpha
        // clipping and, after it, the frame draws those with.
        if (QNL::grassQuality > 1) {
            for (const auto& layer : QNL::undergrowthLayers)
                layer->updateJob(camera)->Run();
            rd->setHullShader(QNL::RefPtr<QNL::HullShader>());
            rd->setDomainShader(QNL::RefPtr<QNL::DomainShader>());
            rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            rd->setRasterState(QNL::RasterCullBack);
            rd->setDepthStencilState(QNL::DepthLessWrite, 0);
            rd->setBlendState(QNL::BlendOpaque);
            for (bool clipped : {false, true})
                for (const auto& layer : QNL::undergrowthLayers)
                    if (layer->getBatch().hasAlphaClip() == clipped)
                        layer->render(rd.get(), *camera);
        }
        if (overlay) {
            // The overlay lies on the drawn terrain: equal depths pass.
            rd->setDepthStencilState(QNL::DepthLessEqualWrite, 0);
            land->drawHeatMap(*camera, false);
        }
        // The post steps draw into the colour target and read the scene depth.
        {
            QNL::ResourceLock lock(rd.get());
            ID3D11RenderTargetView* target = view->backBufferView();
            rd->getContext()->OMSetRenderTargets(1, &target, nullptr);
        }
        rd->setRasterState(QNL::RasterNoCull);
        rd->setDepthStencilState(QNL::DepthDisabled, 0);
        rd->setBlendState(QNL::BlendMultiply);
        rd->DSBindConstants(4, sun);
        rd->PSBindConstants(4, sun);
        land->renderWater();
        rd->setDepthStencilState(QNL::DepthDisabled, 0);
        rd->setBlendState(QNL::BlendAlpha);
        land->renderFog();
        rd->setBlendState(QNL::BlendOpaque);
        EXPECT_EQ(view->present(0), S_OK);
        const testsupport::CapturedFrame captured = testsupport::readCapturedFrame("captures", index);
        EXPECT_EQ(captured.width, viewWidth);
        return captured.pixels;
    }

    // The picture's colour where the camera sees a map point (x, y) on the ground (or at the
    // water level over the sea).
    Rgb at(const std::vector<uint32_t>& pixels, float x, float y) const {
        const float h = std::max(groundHeight(int(x), int(y)), 0.0f);
        D3DXVECTOR3 clip;
        const D3DXVECTOR3 world(x, h, y);
        D3DXVec3TransformCoord(&clip, &world, &camera->viewProjection);
        const int px = int((clip.x * 0.5f + 0.5f) * viewWidth), py = int((0.5f - clip.y * 0.5f) * viewHeight);
        EXPECT_TRUE(px >= 0 && py >= 0 && px < viewWidth && py < viewHeight) << x << "," << y;
        return rgbOf(pixels.at(size_t(std::clamp(py, 0, viewHeight - 1)) * viewWidth + std::clamp(px, 0, viewWidth - 1)));
    }

    QNL::RefPtr<QNL::RenderView> view;
    QNL::Camera* camera = nullptr;
    std::unique_ptr<QNL::Landscape> land;
    // The shaders initNew compiled on its own thread.
    int initNewCompilesHere = -1;
    QNL::RefPtr<QNL::DataBuffer> sun;
    QNL::SunParams sky{};
    bool madeCfg = false, madeSplat = false;
    const int savedGrassQuality = QNL::grassQuality;
};

TEST_F(LandscapeCapture, aGeneratedLandShowsLayersWaterShoreAndFog) {
    ASSERT_TRUE(QNL::Landscape::albedoArray);
    // The set-up worked the water's distance field out: the first frame's water has all of it.
    EXPECT_TRUE(land->getHeightMap().hasPreparedDistanceField());
    const std::vector<uint32_t> pixels = frame(0);
    ASSERT_EQ(pixels.size(), size_t(viewWidth) * viewHeight);
    EXPECT_FALSE(land->pigmentMapDirty);
    EXPECT_EQ(land->getHeightMap().getDistancePasses(), landSize);
    EXPECT_FALSE(land->getHeightMap().hasPreparedDistanceField());

    // The sea is bluish, the meadow greenish.
    for (float x : {40.0f, 64.0f, 80.0f}) {
        const Rgb sea = at(pixels, x, 10.0f);
        EXPECT_GT(sea.b, sea.r) << "sea at " << x;
        const Rgb meadow = at(pixels, x, 45.0f);
        EXPECT_GT(meadow.g, meadow.b) << "meadow at " << x;
        EXPECT_GT(meadow.g + meadow.r, 60) << "meadow at " << x;
    }
    // The cliff's face and the road are layers of their own.
    const Rgb meadow = at(pixels, 70.0f, 50.0f), cliff = at(pixels, 93.0f, 50.0f), road = at(pixels, 40.5f, 60.5f);
    EXPECT_GT(difference(cliff, meadow), 40);
    EXPECT_GT(difference(road, at(pixels, 40.5f, 64.5f)), 30);
    EXPECT_EQ(land->getLayer(40, 60), 17);

    // Fog greys the horizon above the land, where the picture was cleared to black.
    const Rgb horizon = rgbOf(pixels.at(size_t(2) * viewWidth + viewWidth / 2));
    EXPECT_GT(horizon.b, 40);
}

// The fog takes its colours and density from the sky record: a night's dark blue fog leaves
// the horizon dark, and a thick grey fog covers the distant land with its own grey.
TEST_F(LandscapeCapture, fogTakesItsColourAndDensityFromTheSkyRecord) {
    const Rgb day = rgbOf(frame(0).at(size_t(2) * viewWidth + viewWidth / 2));
    sky.fogParams = D3DXVECTOR4(0.0011f, 28.0f, 0.7f, 0.0f);
    sky.fogColorSun = D3DXVECTOR4(0.05f, 0.06f, 0.10f, 1.0f);
    sky.fogColorOppositeSun = D3DXVECTOR4(0.03f, 0.04f, 0.08f, 1.0f);
    device()->updateBuffer(sun, &sky, 1);
    const std::vector<uint32_t> night = frame(1);
    ASSERT_EQ(night.size(), size_t(viewWidth) * viewHeight);
    const Rgb horizon = rgbOf(night.at(size_t(2) * viewWidth + viewWidth / 2));
    EXPECT_LT(2 * (horizon.r + horizon.g + horizon.b), day.r + day.g + day.b);
    EXPECT_GT(horizon.b, horizon.r);

    // Towards the sun and away from it: two colours on the two halves of the horizon band.
    sky.sunDir = D3DXVECTOR4(-1.0f, 0.0f, 0.0f, 0.0f); // the light travels to -x: the sun is at +x
    sky.fogColorSun = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
    sky.fogColorOppositeSun = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 1.0f);
    device()->updateBuffer(sun, &sky, 1);
    const std::vector<uint32_t> sides = frame(2);
    const Rgb left = rgbOf(sides.at(size_t(2) * viewWidth + 5)), right = rgbOf(sides.at(size_t(2) * viewWidth + viewWidth - 6));
    EXPECT_GT(right.r - right.b, left.r - left.b);

    // A thick fog: the far meadow takes the fog's grey (0.5, 188 in the picture's sRGB).
    sky.fogParams = D3DXVECTOR4(0.5f, 28.0f, 0.7f, 0.0f);
    sky.fogColorSun = sky.fogColorOppositeSun = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f);
    device()->updateBuffer(sun, &sky, 1);
    const std::vector<uint32_t> thick = frame(3);
    const Rgb far = at(thick, 64.0f, 80.0f);
    EXPECT_NEAR(far.r, 188, 4);
    EXPECT_NEAR(far.g, 188, 4);
    EXPECT_NEAR(far.b, 188, 4);
}

// The sea and its foam take the light of the sun and the sky: by night, with no sun and a
// dim sky, they are dark, as the land they lie beside, not as bright as by day.
TEST_F(LandscapeCapture, theSeaAndItsFoamDimWithTheLightAtNight) {
    const auto seaBrightness = [this](const std::vector<uint32_t>& pixels) {
        std::vector<int> sums;
        for (float y = 8.0f; y <= 23.0f; y += 1.0f)
            for (float x = 30.0f; x <= 80.0f; x += 2.0f) {
                const Rgb c = at(pixels, x, y);
                sums.push_back(c.r + c.g + c.b);
            }
        std::sort(sums.begin(), sums.end());
        return std::pair{sums.front(), sums.back()};
    };
    // The night's dark blue fog, so that only the water's own light differs.
    sky.fogParams = D3DXVECTOR4(0.0011f, 28.0f, 0.35f, 0.0f);
    sky.fogColorSun = D3DXVECTOR4(0.05f, 0.06f, 0.10f, 1.0f);
    sky.fogColorOppositeSun = D3DXVECTOR4(0.03f, 0.04f, 0.08f, 1.0f);
    sky.sunDir = D3DXVECTOR4(-0.3f, -0.8f, -0.2f, 0.0f); // the sun high over the land
    sky.ambientColor = D3DXVECTOR4(0.1f, 0.12f, 0.15f, 1.0f);
    device()->updateBuffer(sun, &sky, 1);
    const auto [dayDarkest, dayBrightest] = seaBrightness(frame(0));
    sky.sunDir = D3DXVECTOR4(0.3f, 0.8f, 0.2f, 0.0f); // below the horizon
    sky.sunColor = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    sky.ambientColor = D3DXVECTOR4(0.003f, 0.004f, 0.008f, 1.0f);
    device()->updateBuffer(sun, &sky, 1);
    const auto [nightDarkest, nightBrightest] = seaBrightness(frame(1));
    EXPECT_GT(dayBrightest, 3 * 120) << "the day's foam";
    EXPECT_LT(nightBrightest, dayDarkest) << "the night's foam against the day's open sea";
    EXPECT_LT(nightDarkest, dayDarkest / 2) << "the night's open sea";
}

// The water after some 45 days of play, a whole number of all its patterns' periods (waves
// 62.832 s, ripples 1000 s, foam 4 s), moves as in its first minute: two frames 50 ms apart
// show the same pictures as then, waves, ripples and foam alike, not ones made of a time that
// has lost its milliseconds or foam stretched along the turning flow.
TEST_F(LandscapeCapture, theWaterMovesAfterDaysOfPlayAsInItsFirstMinute) {
    constexpr uint32_t periods = 3927000000u; // 62832 x 62500 = 1000000 x 3927 = 4000 x 981750
    const auto frameAt = [this](int index, uint32_t ms) {
        float bits = 0.0f;
        std::memcpy(&bits, &ms, sizeof bits);
        device()->SetEngineParams(0, D3DXVECTOR4(bits, 0.0f, 0.0f, 0.0f));
        return frame(index);
    };
    const std::vector<uint32_t> early = frameAt(0, 20000), earlyNext = frameAt(1, 20050);
    const std::vector<uint32_t> late = frameAt(2, periods + 20000), lateNext = frameAt(3, periods + 20050);
    ASSERT_EQ(early.size(), size_t(viewWidth) * viewHeight);
    EXPECT_GT(differingPixels(early, earlyNext), early.size() / 200) << "the water moves";
    EXPECT_EQ(differingPixels(early, late), 0u);
    EXPECT_EQ(differingPixels(earlyNext, lateNext), 0u);
}

// The open sea past the land's edge, where no ground wrote the depth, is fogged by its
// distance as the sea inside the edge: no step of fog at the edge. A red fog shows its share.
TEST_F(LandscapeCapture, theSeaPastTheLandsEdgeTakesTheFogOfTheSeaInside) {
    sky.fogParams = D3DXVECTOR4(0.0011f, 28.0f, 0.7f, 0.0f);
    sky.fogColorSun = sky.fogColorOppositeSun = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
    device()->updateBuffer(sun, &sky, 1);
    lookFrom(D3DXVECTOR3(64.0f, 40.0f, -40.0f), D3DXVECTOR3(64.0f, 0.0f, 0.0f));
    const std::vector<uint32_t> pixels = frame(0);
    ASSERT_EQ(pixels.size(), size_t(viewWidth) * viewHeight);
    // The seabed at the edge shows through the water to about 4 past it.
    for (float x : {44.0f, 64.0f, 84.0f}) {
        const Rgb inside = at(pixels, x, 2.0f), beyond = at(pixels, x, -8.0f);
        EXPECT_LT(inside.r, 110) << "a thin fog over the sea at " << x;
        EXPECT_NEAR(beyond.r, inside.r, 12) << "the sea past the edge at " << x;
    }
}

// The terrain's pixel shader samples each distinct corner layer of a cell once; the picture
// is the one of sampling all four corners apart and blending them, on cells of every mix.
TEST_F(LandscapeCapture, cellsOfMixedLayersLookAsTheirFourCornersBlendedApart) {
    for (int y = 30; y < 90; ++y)
        for (int x = 20; x < 110; ++x)
            land->setLayerRect(x, y, x, y, uint8_t((x * 7 + y * 13 + (x / 3) * (y / 2)) % 5 + 2 * (x % 2)));
    const std::vector<uint32_t> shaded = frame(0);
    // The reference reads the corners' layers from the layer map itself.
    const std::string reference = land->landSource(L"shaders/land-splat.hlsl") + R"(
GBufferOut ps_reference(LandOut input)
{
    float2 uv = input.world.xz * layerTiling;
    float4 weights = float4((1 - input.corner.x) * (1 - input.corner.y), input.corner.x * (1 - input.corner.y),
                            (1 - input.corner.x) * input.corner.y, input.corner.x * input.corner.y);
    uint2 cell = uint2(round(input.world.xz - input.corner));
    float3 colour = 0;
    float3 bump = 0;
    for (uint k = 0; k < 4; ++k)
    {
        uint2 at = min(cell + uint2(k & 1, k >> 1), uint2(LAND_WIDTH - 1, LAND_WIDTH - 1));
        uint layer = texSlpatting.Load(int3(at, 0));
        colour += weights[k] * texDiffuse.Sample(samLinear, float3(uv, layer)).rgb;
        bump += weights[k] * (texNormal.Sample(samLinear, float3(uv, layer)).xyz * 2.0 - 1.0);
    }
    float3 normal = normalize(terrainNormal(input.world) + float3(bump.x, 0, bump.y) * 0.5);
    GBufferOut output;
    output.color = float4(colour, 1);
    output.normal = float4(normal * 0.5 + 0.5, 0);
    output.material = float4(0.1, 8, 0, 1);
    return output;
}
)";
    land->landPS = graphics().CreatePixelShader(reference, "LandPS reference", "ps_reference", "ps_5_0");
    ASSERT_TRUE(land->landPS);
    const UINT layerSlot = land->landPS->getResourceSlot("texSlpatting").BindPoint;
    ASSERT_NE(layerSlot, UINT(-1));
    device()->bindPSTexture(layerSlot, land->getLayerTexture());
    const std::vector<uint32_t> blended = frame(1);
    EXPECT_EQ(differingPixels(shaded, blended), 0u);
}

// The water's depth test against the scene drops only what the water shader's own depth clip
// drops: over the sea, along the waterline, at the cliff's foot and where the plane lies
// under the land, the picture is the one of the water drawn without the test (which it does
// without the read-only depth state).
TEST_F(LandscapeCapture, theWatersDepthTestKeepsThePictureOfItsShadersDepthClip) {
    const struct {
        D3DXVECTOR3 eye, at;
    } views[] = {{{64.0f, 45.0f, -25.0f}, {64.0f, 0.0f, 55.0f}},
                 {{40.0f, 1.5f, 8.0f}, {60.0f, 0.5f, 40.0f}},
                 {{70.0f, 14.0f, 22.0f}, {70.0f, 0.0f, 29.0f}},
                 {{104.0f, 10.0f, 4.0f}, {88.0f, 0.0f, 18.0f}}};
    int index = 0;
    for (const auto& view : views) {
        lookFrom(view.eye, view.at);
        const std::vector<uint32_t> tested = frame(index++);
        const std::vector<uint32_t> untested = frameWithoutWaterDepthTest(index++);
        EXPECT_EQ(differingPixels(tested, untested), 0u) << "view " << index / 2;
    }
}

// While the water tests against the scene's depth it reads a copy of that depth, taken at
// each frame and made anew when the one it holds no longer fits: with no copy yet, with a
// copy of another size or format left from before, and after a frame from elsewhere, the
// picture is the one of the water reading the depth itself (drawn without the test).
TEST_F(LandscapeCapture, theWaterReadsACopyOfTheSceneDepthTakenAtEachFrame) {
    auto texture = [&](UINT width, UINT height, DXGI_FORMAT format) {
        const D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, format, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, 0};
        return graphics().CreateTexture(desc, nullptr);
    };
    // A frame from elsewhere first leaves the copy of another view's depth.
    const struct {
        const char* name;
        QNL::RefPtr<QNL::Texture> before;
        bool fromElsewhereFirst;
    } cases[] = {{"no copy", {}, false},
                 {"another size", texture(viewWidth / 2, viewHeight, DXGI_FORMAT_R24G8_TYPELESS), false},
                 {"another format", texture(viewWidth, viewHeight, DXGI_FORMAT_R32_TYPELESS), false},
                 {"a copy from elsewhere", {}, true}};
    const QNL::RefPtr<QNL::Texture> depth = QNL::renderView->getDepthStencil();
    ASSERT_TRUE(depth && cases[1].before && cases[2].before);
    D3D11_TEXTURE2D_DESC depthDesc{};
    depth->getDesc(&depthDesc);
    int index = 0;
    for (const auto& c : cases) {
        if (c.fromElsewhereFirst) {
            lookFrom(D3DXVECTOR3(104.0f, 10.0f, 4.0f), D3DXVECTOR3(88.0f, 0.0f, 18.0f));
            frame(index++);
        } else {
            land->waterDepthCopy = c.before;
        }
        lookFrom(D3DXVECTOR3(40.0f, 1.5f, 8.0f), D3DXVECTOR3(60.0f, 0.5f, 40.0f));
        const std::vector<uint32_t> copied = frame(index++);
        ASSERT_TRUE(land->waterDepthCopy) << c.name;
        D3D11_TEXTURE2D_DESC copyDesc{};
        land->waterDepthCopy->getDesc(&copyDesc);
        EXPECT_EQ(copyDesc.Width, depthDesc.Width) << c.name;
        EXPECT_EQ(copyDesc.Height, depthDesc.Height) << c.name;
        EXPECT_EQ(copyDesc.Format, depthDesc.Format) << c.name;
        const std::vector<uint32_t> direct = frameWithoutWaterDepthTest(index++);
        EXPECT_EQ(differingPixels(copied, direct), 0u) << c.name;
    }
}

// The water patches under the meadow that a view leaves out would have shown no pixel: from
// above and at a slant; none from far off, nor from beside the land's edge below the meadow's
// top, where rays pass under the edge (no terrain closes the land's sides) to the water
// under the meadow.
TEST_F(LandscapeCapture, theWaterPatchesTheLandHidesWouldHaveShownNoPixel) {
    const struct {
        D3DXVECTOR3 eye, at;
        bool leavesSomeOut;
    } views[] = {{{48.0f, 40.0f, 66.0f}, {50.0f, 0.0f, 80.0f}, true},
                 {{40.0f, 35.0f, 60.0f}, {60.0f, 0.0f, 90.0f}, true},
                 {{64.0f, 45.0f, -25.0f}, {64.0f, 0.0f, 55.0f}, false},
                 {{-10.0f, 1.0f, 60.0f}, {40.0f, 0.2f, 60.0f}, false}};
    int index = 0;
    for (const auto& view : views) {
        SCOPED_TRACE(index / 2);
        lookFrom(view.eye, view.at);
        const std::vector<uint32_t> culled = frame(index++);
        EXPECT_EQ(land->hiddenWaterPatches > 0, view.leavesSomeOut) << land->hiddenWaterPatches;
        land->cullHiddenWater = false;
        const std::vector<uint32_t> all = frame(index++);
        land->cullHiddenWater = true;
        EXPECT_EQ(land->hiddenWaterPatches, 0u);
        EXPECT_EQ(differingPixels(culled, all), 0u);
    }
}

// A pond dug into the meadow: the patch over it comes out of the land and is drawn again, and
// the picture is the one of the whole water.
TEST_F(LandscapeCapture, aWaterPatchTheLandLeavesAfterAnEditIsDrawnAgain) {
    lookFrom(D3DXVECTOR3(48.0f, 40.0f, 66.0f), D3DXVECTOR3(50.0f, 0.0f, 80.0f));
    const std::vector<uint32_t> before = frame(0);
    const uint32_t hiddenBefore = land->hiddenWaterPatches;
    ASSERT_GT(hiddenBefore, 0u);
    const int32_t x0 = 50, z0 = 74, x1 = 58, z1 = 82;
    land->setHeightRect(x0, z0, x1, z1, std::vector<float>(size_t(x1 - x0 + 1) * (z1 - z0 + 1), -2.0f));
    const std::vector<uint32_t> dug = frame(1);
    EXPECT_LT(land->hiddenWaterPatches, hiddenBefore);
    land->cullHiddenWater = false;
    const std::vector<uint32_t> all = frame(2);
    land->cullHiddenWater = true;
    EXPECT_EQ(differingPixels(dug, all), 0u);
    // The pond shows the water where the meadow was.
    EXPECT_GT(difference(at(before, 54.0f, 78.0f), at(dug, 54.0f, 78.0f)), 30);
}

// A meadow cell dug under the water but for one corner (x, y + 1) raised high: the heights
// differ more across (x + 1, y)-(x, y + 1), so the cell splits along (x, y)-(x + 1, y + 1), as a
// building's ground laid over it does, and its half away from the raised corner lies flat
// under the water. Seen from straight above, a point of that half shows the water as a point
// that both splits put under it does, not the meadow.
TEST_F(LandscapeCapture, aCellSplitsAlongTheDiagonalItsOrientationBitNames) {
    const int x = 50, y = 70;
    land->setHeightRect(x, y, x + 1, y + 1, {-1.0f, -1.0f, 7.0f, -1.0f});
    ASSERT_TRUE(land->getQuadOrientation(x, y));
    const D3DXVECTOR3 flatHalf(x + 0.75f, 0.0f, y + 0.5f);
    camera->lookAt(flatHalf + D3DXVECTOR3(0.0f, 10.0f, 0.0f), flatHalf, D3DXVECTOR3(0, 0, 1));
    camera->setPerspective(60.0f, float(viewWidth) / viewHeight, 0.5f);
    const std::vector<uint32_t> picture = frame(0);
    const auto seen = [&](const D3DXVECTOR3& world) {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &camera->viewProjection);
        const int px = int((clip.x * 0.5f + 0.5f) * viewWidth), py = int((0.5f - clip.y * 0.5f) * viewHeight);
        return rgbOf(picture.at(size_t(std::clamp(py, 0, viewHeight - 1)) * viewWidth + std::clamp(px, 0, viewWidth - 1)));
    };
    // Under the water with either diagonal (0.6 below it with the other one), and the meadow.
    const Rgb water = seen(D3DXVECTOR3(x + 0.9f, 0.0f, y + 0.05f));
    const Rgb meadow = seen(D3DXVECTOR3(x + 3.5f, groundHeight(x + 3, y), y + 0.5f));
    ASSERT_GT(difference(water, meadow), 30);
    // With the other diagonal this point would lie 1 above the water.
    const Rgb centre = seen(flatHalf);
    EXPECT_LT(difference(centre, water), difference(centre, meadow));
}

TEST_F(LandscapeCapture, theCellsTheTerrainLeavesOutWouldHaveCoveredNoPixel) {
    // The geometry shader that emits every cell it is given.
    const QNL::RefPtr<QNL::GeometryShader> culling = land->landGS;
    const QNL::RefPtr<QNL::GeometryShader> everyCell = graphics().CreateGeometryShader(
        "#define GS\n#define LAND_EMIT_ALL\n" + land->landSource(L"shaders/land-splat.hlsl"), "LandGS every cell",
        "gs_main", "gs_5_0");
    ASSERT_TRUE(culling && everyCell);
    // Low along the land, where far cells are thinner than a pixel; from above the shore
    // with patches half beside the view; from within the cliff, cells behind the eye.
    const struct {
        D3DXVECTOR3 eye, at;
    } views[] = {{{64.0f, 4.0f, -20.0f}, {64.0f, 2.0f, 127.0f}},
                 {{10.0f, 30.0f, 20.0f}, {40.0f, 0.0f, 40.0f}},
                 {{95.0f, 20.0f, 64.0f}, {60.0f, 3.0f, 70.0f}}};
    int index = 0;
    for (const auto& view : views) {
        lookFrom(view.eye, view.at);
        land->landGS = culling;
        const std::vector<uint32_t> culled = frame(index++);
        land->landGS = everyCell;
        const std::vector<uint32_t> all = frame(index++);
        EXPECT_EQ(differingPixels(culled, all), 0u) << "view " << index / 2;
    }
    land->landGS = culling;
}

TEST_F(LandscapeCapture, theTerrainsShadersCompileOnTheWorkersWhileTheLandIsWorkedOut) {
    EXPECT_EQ(initNewCompilesHere, 0);
    EXPECT_TRUE(land->landPS && land->landGS && land->waterDS && land->fogVS && land->groundTiledPS);
}

TEST_F(LandscapeCapture, theHeightAndPatchShadersStartedAheadAreTheOnesTheLandAsksFor) {
    QNL::ShadersAhead ahead;
    QNL::HeightMap::startShadersAhead(ahead, landSize);
    QNL::Landscape::startPatchShadersAhead(ahead);
    EXPECT_EQ(ahead.pending(), 7u);
    const int before = plat::testing::shader::compilesOnThisThread();
    land->getHeightMap().createHeightShader();
    EXPECT_TRUE(land->getHeightMap().createShaders());
    EXPECT_TRUE(land->loadPatchShaders());
    EXPECT_EQ(plat::testing::shader::compilesOnThisThread() - before, 0);
    EXPECT_EQ(ahead.pending(), 0u);
}

TEST_F(LandscapeCapture, farGroundTakesThePigmentMapAndTheOverlayTintsTheTerrain) {
    const std::vector<uint32_t> near = frame(0);
    const Rgb nearMeadow = at(near, 64.0f, 60.0f);
    std::vector<uint8_t> zeros(size_t(landSize) * landSize, 0);
    land->updateHeatMapTexture(zeros.data());
    const Rgb tinted = at(frame(1, true), 64.0f, 60.0f);
    EXPECT_GT(tinted.r - tinted.g, nearMeadow.r - nearMeadow.g + 40) << "value 0 is shown red";

    // From 450 cells away every patch is far: the meadow keeps a green colour from the map.
    lookFrom(D3DXVECTOR3(64.0f, 300.0f, -330.0f), D3DXVECTOR3(64.0f, 0.0f, 64.0f));
    const Rgb far = at(frame(2), 64.0f, 60.0f);
    EXPECT_GT(far.g, far.b);
    EXPECT_GT(far.g + far.r, 60);
}

} // namespace landcapture

namespace landcapture {

TEST_F(LandscapeCapture, grassGrowsNearTheCameraOnlyWhenItsQualityIsOn) {
    ASSERT_EQ(land->grassRenders.size(), 3u);
    // From a little above the meadow: blades fade out where they would be thinner than a
    // pixel, a few metres off in this small view.
    lookFrom(D3DXVECTOR3(64.0f, 4.0f, 40.0f), D3DXVECTOR3(64.0f, 2.5f, 48.0f));
    const std::vector<uint32_t> bare = frame(0);
    QNL::grassQuality = 1;
    const std::vector<uint32_t> grown = frame(1);
    ASSERT_EQ(bare.size(), grown.size());
    // The lower half of the picture is the near meadow: many of its pixels change, and the
    // blades are green.
    size_t changed = 0, green = 0;
    for (size_t i = bare.size() / 2; i < bare.size(); ++i)
        if (difference(rgbOf(bare[i]), rgbOf(grown[i])) > 24) {
            ++changed;
            const Rgb blade = rgbOf(grown[i]);
            green += blade.g > blade.b && blade.g >= blade.r;
        }
    EXPECT_GT(changed, bare.size() / 20);
    EXPECT_GT(green, changed * 3 / 4);
}

TEST_F(LandscapeCapture, grassBladesStandUpFromTheGround) {
    // Level, 0.4 above the plateau's flat top: the ground lies wholly below the picture's
    // middle row, so what grass adds above it stands taller than the eye.
    lookFrom(D3DXVECTOR3(112.0f, 40.4f, 60.0f), D3DXVECTOR3(112.0f, 40.4f, 70.0f));
    const std::vector<uint32_t> bare = frame(0);
    QNL::grassQuality = 1;
    const std::vector<uint32_t> grown = frame(1);
    ASSERT_EQ(bare.size(), grown.size());
    const size_t upperHalf = bare.size() / 2;
    size_t raised = 0;
    for (size_t i = 0; i < upperHalf; ++i)
        raised += difference(rgbOf(bare[i]), rgbOf(grown[i])) > 24;
    EXPECT_GT(raised, upperHalf / 50);
}

TEST_F(LandscapeCapture, theCoarsestGrassRingFadesOutBeforeItsEdge) {
    // A narrow view along the diagonal from 30 above the meadow; the share of the ground
    // points `reach` cells away (across the middle of the view) whose pixel the grass changes.
    // High grass draws its 16-cell blocks out to 112 cells.
    int index = 0;
    const D3DXVECTOR3 eye(8.0f, 32.5f, 8.0f);
    const auto changedAt = [&](float reach) {
        const float along = 8.0f + reach / std::sqrt(2.0f);
        lookFrom(eye, D3DXVECTOR3(along, groundHeight(int(along), int(along)), along));
        camera->setPerspective(15.0f, float(viewWidth) / viewHeight, 0.5f);
        QNL::grassQuality = 0;
        const std::vector<uint32_t> bare = frame(index++);
        QNL::grassQuality = 3;
        const std::vector<uint32_t> grown = frame(index++);
        int changed = 0, all = 0;
        for (float turn = -0.05f; turn <= 0.05f; turn += 0.002f, ++all) {
            const float angle = 0.78539816f + turn;
            const float x = eye.x + reach * std::cos(angle), y = eye.z + reach * std::sin(angle);
            changed += difference(at(bare, x, y), at(grown, x, y)) > 24;
        }
        return double(changed) / double(all);
    };
    EXPECT_GT(changedAt(50.0f), 0.3);
    EXPECT_LT(changedAt(105.0f), 0.05);
}

TEST_F(LandscapeCapture, theGrassBendsWithTheWorldRenderersWindTexture) {
    lookFrom(D3DXVECTOR3(64.0f, 4.0f, 40.0f), D3DXVECTOR3(64.0f, 2.5f, 48.0f));
    QNL::grassQuality = 1;
    const QNL::RefPtr<QNL::Texture> saved = QNL::rendererResources.windTexture;
    QNL::rendererResources.windTexture = graphics().LoadTexture(L"textures/wind-nma.dds", true);
    ASSERT_TRUE(QNL::rendererResources.windTexture);
    plat::testing::gfx::clearJournal();
    const std::vector<uint32_t> shipped = frame(0);
    for (const std::string& line : plat::testing::gfx::journal())
        EXPECT_EQ(line.find("windNormal"), std::string::npos) << line;
    // Another wind, another lean of the blades.
    QNL::rendererResources.windTexture = graphics().LoadTexture(L"textures/RGBNoise.png", true);
    ASSERT_TRUE(QNL::rendererResources.windTexture);
    const std::vector<uint32_t> other = frame(1);
    QNL::rendererResources.windTexture = saved;
    EXPECT_GT(differingPixels(shipped, other), shipped.size() / 100);
}

} // namespace landcapture

namespace landcapture {

// The shipped undergrowth table over the land, with the built models and their materials.
class UndergrowthCapture : public LandscapeCapture {
protected:
    void SetUp() override {
        LandscapeCapture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* folder : {"models", "materials", "msm"}) {
            const std::string pack = std::string(folder) + ".pak";
            std::filesystem::copy_file(std::string(BRK_PACKS_DIR) + "/" + pack, pack,
                                       std::filesystem::copy_options::overwrite_existing);
            int checksum = 0;
            ASSERT_EQ(Trove::get()->AddFolder(std::wstring(pack.begin(), pack.end()),
                                              std::wstring(folder, folder + std::strlen(folder)), checksum),
                      TROVE_OK);
            mounted.push_back(pack);
        }
        std::filesystem::copy_file(std::string(BRK_SOURCE_DIR) + "/data/cfg/undergrowth.csv", "cfg/undergrowth.csv",
                                   std::filesystem::copy_options::overwrite_existing);
        QNL::loadUndergrowthConfig();
        QNL::UndergrowthGround ground;
        ground.size = landSize;
        const QNL::Landscape* l = land.get();
        ground.height = [l](float x, float y) { return l->getHeightMap().getHeight(x, y); };
        ground.slope = [l](float x, float y) { return l->getSlope(x, y); };
        ground.ao = [l](float x, float y) { return static_cast<int8_t>(l->getAO(x, y)); };
        ground.built = [](int32_t, int32_t) { return false; };
        for (const auto& layer : QNL::undergrowthLayers)
            layer->setGround(ground);
    }
    void TearDown() override {
        QNL::releaseUndergrowth();
        QNL::PrefabManager::getInstance()->releasePrefabs();
        QNL::Graphics::getInstance()->FreeUnusedResources();
        for (const std::string& pack : mounted)
            plat::testing::vfs::unmount(pack);
        std::filesystem::remove("cfg/undergrowth.csv");
        LandscapeCapture::TearDown();
    }

    std::vector<std::string> mounted;
};

TEST_F(UndergrowthCapture, undergrowthStandsNearTheCameraOnlyWhenGrassIsAboveLow) {
    // Every row of the shipped table names a built model: four prefabs, four layers.
    ASSERT_EQ(QNL::undergrowthLayers.size(), 4u);
    // From a little above the meadow: the stalk plants shrink away where their stalks would be
    // thinner than a pixel, some ten metres off in this small view.
    const D3DXVECTOR3 eye(64.0f, 4.5f, 46.0f);
    lookFrom(eye, D3DXVECTOR3(64.0f, 2.5f, 60.0f));
    std::vector<uint32_t> plain[3], drawn[3];
    // The first frame of a land differs from the next ones.
    frame(0);
    int index = 1;
    for (int quality : {0, 1, 2}) {
        QNL::grassQuality = quality;
        const std::vector<std::shared_ptr<QNL::UndergrowthLayer>> layers = QNL::undergrowthLayers;
        QNL::undergrowthLayers.clear();
        plain[quality] = frame(index++);
        QNL::undergrowthLayers = layers;
        drawn[quality] = frame(index++);
        // "Off" and "Low": no layer is updated or drawn.
        if (quality < 2) {
            EXPECT_TRUE(plain[quality] == drawn[quality]) << "quality " << quality;
            for (const auto& layer : layers)
                EXPECT_TRUE(layer->patches.empty() && layer->getBatch().instances.empty()) << layer->prefabName;
        }
    }

    // Above "Low" the window's patches are generated and the solid models (bushes and rocks)
    // stand where the instances are: a point half a metre above each base (inside the model,
    // above the grass blades about it) well inside the layer's radius is covered (farther ones
    // can stand behind a rise of the land).
    size_t solid = 0, covered = 0;
    for (const auto& layer : QNL::undergrowthLayers) {
        EXPECT_FALSE(layer->patches.empty()) << layer->prefabName;
        const bool isSolid = layer->prefabName.find("berry_bush") != std::string::npos ||
                             layer->prefabName.find("rock_a") != std::string::npos;
        for (const QNL::InstanceRecord& record : layer->getBatch().instances) {
            const float x = record.translation[0], h = record.translation[1], z = record.translation[2];
            if (!isSolid || std::hypot(x - 64.0f, z - 40.0f) > 24.0f)
                continue;
            D3DXVECTOR3 clip;
            const D3DXVECTOR3 world(x, h + 0.5f, z);
            D3DXVec3TransformCoord(&clip, &world, &camera->viewProjection);
            const int px = int((clip.x * 0.5f + 0.5f) * viewWidth), py = int((0.5f - clip.y * 0.5f) * viewHeight);
            if (clip.z < 0.0f || clip.z > 1.0f || px < 0 || py < 0 || px >= viewWidth || py >= viewHeight)
                continue;
            const size_t at = size_t(py) * viewWidth + px;
            ++solid;
            covered += difference(rgbOf(plain[2][at]), rgbOf(drawn[2][at])) > 12;
        }
    }
    EXPECT_GE(solid, 1u);
    EXPECT_GE(covered * 10, solid * 8);
    // Instances change the near ground, and nothing above the horizon.
    size_t changed = 0, inSky = 0;
    for (size_t i = 0; i < plain[2].size(); ++i)
        if (difference(rgbOf(plain[2][i]), rgbOf(drawn[2][i])) > 24) {
            ++changed;
            inSky += i < size_t(viewWidth) * 20;
        }
    EXPECT_GT(changed, plain[2].size() / 100);
    EXPECT_EQ(inSky, 0u);
}

} // namespace landcapture

namespace landcapture {

TEST_F(UndergrowthCapture, stalkPlantsShrinkAwayWhereTheirStalksWouldBeThinnerThanAPixel) {
    QNL::grassQuality = 2;
    lookFrom(D3DXVECTOR3(64.0f, 5.5f, 30.0f), D3DXVECTOR3(64.0f, 2.5f, 55.0f));
    // The window's patches are made in the first frame; with the camera still, the next
    // frames keep the instances set here.
    frame(0);
    const auto grass = std::find_if(QNL::undergrowthLayers.begin(), QNL::undergrowthLayers.end(),
                                    [](const auto& layer) { return layer->prefabName == "models/plants/grass.prefab"; });
    ASSERT_NE(grass, QNL::undergrowthLayers.end());
    const std::vector<std::shared_ptr<QNL::UndergrowthLayer>> layers = QNL::undergrowthLayers;
    D3DXMATRIX unit;
    D3DXMatrixScaling(&unit, 1.0f, 1.0f, 1.0f);
    // A row of grass tufts across the meadow at a distance z from the camera, their stalks
    // (0.06 wide) about 12.5 / distance pixels wide in this view.
    const auto pictureOfRowAt = [&](float z, int index) {
        std::vector<QNL::InstanceRecord>& instances = (*grass)->getBatch().instances;
        instances.clear();
        for (float x = 44.0f; x <= 84.0f; x += 1.25f)
            instances.emplace_back(unit, D3DXVECTOR3(x, land->getHeightMap().getHeight(x, z), z),
                                   D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
        QNL::undergrowthLayers = {*grass};
        return frame(index);
    };
    QNL::undergrowthLayers.clear();
    const std::vector<uint32_t> plain = frame(1);
    const std::vector<uint32_t> near = pictureOfRowAt(36.0f, 2), far = pictureOfRowAt(80.0f, 3);
    QNL::undergrowthLayers = layers;
    size_t nearChanged = 0, farChanged = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        nearChanged += plain[i] != near[i];
        farChanged += plain[i] != far[i];
    }
    // About 7 m off the stalks are nearly 2 pixels wide and stand; about 50 m off they would
    // be a quarter of a pixel and leave the ground as it was.
    EXPECT_GT(nearChanged, 500u);
    EXPECT_EQ(farChanged, 0u);
}

} // namespace landcapture
