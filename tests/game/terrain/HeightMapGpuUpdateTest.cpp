// The height map's textures and the per-frame work: the upload of changed heights, the
// distance field spread over frames with its flow pass, the staging transfers.
#include "HeightMapGpuTestSupport.h"

#include "tests/support/LogMessages.h"

#include <engine/render/DebugResourceNameHolder.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using hgputest::HeightMapGpuTest;
using testsupport::logHas;

// Water everywhere but a land rectangle x0..x1 x y0..y1 (inclusive).
void hgpuUpdateIsland(QNL::HeightMap& map, int x0, int y0, int x1, int y1) {
    const int n = map.getSize();
    std::vector<float>& heights = map.getHeights();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            heights[size_t(y) * n + x] = (x >= x0 && x <= x1 && y >= y0 && y <= y1) ? 3.0f : -2.0f;
}

// The settled 8-neighbour chamfer distance to the land (1 straight, sqrt 2 diagonal).
std::vector<float> hgpuUpdateChamfer(const QNL::HeightMap& map) {
    const int n = map.getSize();
    std::vector<float> d(size_t(n) * n);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = map.getHeights()[i] > 0.0f ? 0.0f : 1.0e6f;
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, n - 1), ny = std::clamp(y + dy, 0, n - 1);
                        const float step = (dx != 0 && dy != 0) ? 1.41421356f : 1.0f;
                        float& here = d[size_t(y) * n + x];
                        if (d[size_t(ny) * n + nx] + step < here - 1e-4f) {
                            here = d[size_t(ny) * n + nx] + step;
                            changed = true;
                        }
                    }
    }
    return d;
}

TEST_F(HeightMapGpuTest, theTexturesAreMadeOnceWithTheirNamesFormatsAndBindings) {
    QNL::HeightMap map(48, 0u, 0);
    const struct {
        QNL::RefPtr<QNL::Texture> (QNL::HeightMap::*make)();
        const char* name;
        DXGI_FORMAT format;
        D3D11_USAGE usage;
        UINT bind, cpu;
    } cases[] = {
        {&QNL::HeightMap::createHeightmapTexture, "Heightmap", DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
         D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0},
        {&QNL::HeightMap::createDistanceFieldTexture, "Distance Field", DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
         D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0},
        {&QNL::HeightMap::createFlowMapTexture, "Water FlowMap", DXGI_FORMAT_R8G8B8A8_SNORM, D3D11_USAGE_DEFAULT,
         D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0},
        {&QNL::HeightMap::createStagingTexture, "texTemp", DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_STAGING, 0,
         D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QNL::RefPtr<QNL::Texture> texture = (map.*c.make)();
        ASSERT_TRUE(texture);
        EXPECT_EQ((map.*c.make)().get(), texture.get());
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(texture->getResource()), c.name);
        D3D11_TEXTURE2D_DESC desc{};
        texture->getDesc(&desc);
        EXPECT_EQ(desc.Width, 48u);
        EXPECT_EQ(desc.Height, 48u);
        EXPECT_EQ(desc.MipLevels, 1u);
        // The engine makes 8-bit RGBA textures typeless and views them in the asked format.
        EXPECT_EQ(texture->getViewFormat() ? DXGI_FORMAT(texture->getViewFormat()) : desc.Format, c.format);
        EXPECT_EQ(desc.Usage, c.usage);
        EXPECT_EQ(desc.BindFlags, c.bind);
        EXPECT_EQ(desc.CPUAccessFlags, c.cpu);
        if (c.bind) {
            EXPECT_NE(texture->getUAV(), nullptr);
            EXPECT_NE(texture->getShaderView(), nullptr);
        }
    }
}

TEST_F(HeightMapGpuTest, aComputeTextureThatCannotBeMadeStopsTheProgram) {
    const struct {
        QNL::RefPtr<QNL::Texture> (QNL::HeightMap::*make)();
        const char* line;
    } cases[] = {{&QNL::HeightMap::createHeightmapTexture, "Heightmap UAV FAILED!"},
                 {&QNL::HeightMap::createDistanceFieldTexture, "DistField UAV FAILED!"},
                 {&QNL::HeightMap::createFlowMapTexture, "FlowMap UAV FAILED!"}};
    for (const auto& c : cases) {
        // A map of size 0 asks for an empty texture, which the device refuses.
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                QNL::HeightMap map(0, 0u, 0);
                (map.*c.make)();
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(logHas(c.line)) << c.line;
        EXPECT_FALSE(logHas("STOP"));
    }
    // The staging texture is only left empty, and a transfer through it fails softly.
    QNL::HeightMap map(0, 0u, 0);
    EXPECT_FALSE(map.createStagingTexture());
    EXPECT_FALSE(map.transferStaging(0, false, rd));
    EXPECT_TRUE(logHas("Heightmap copy FAILED!"));
    plat::testing::gfx::clearJournal();
}

TEST_F(HeightMapGpuTest, theDistanceFieldRunsSixteenPassesAFrameUntilItReachesTheWidth) {
    // All land: the passes have nothing to spread, which keeps them quick.
    QNL::HeightMap map(512, 0u, 0);
    hgpuUpdateIsland(map, 0, 0, 511, 511);
    map.createHeightmapTexture();
    probe->calls.clear();
    map.updateGPU(rd);
    // Upload, seeding pass, 16 propagation passes and one flow pass.
    EXPECT_EQ(probe->count("UpdateSubresource("), 1u);
    EXPECT_EQ(probe->count("Dispatch(32,32,1)"), 18u);
    EXPECT_EQ(map.getDistancePasses(), 16);
    EXPECT_FALSE(map.heightsChanged);
    EXPECT_FALSE(map.restartDistanceField);
    for (int frame = 1; frame < 32; ++frame) {
        probe->calls.clear();
        map.updateGPU(rd);
        ASSERT_EQ(probe->count("Dispatch("), 17u) << frame;
        EXPECT_EQ(probe->count("UpdateSubresource("), 0u);
    }
    EXPECT_EQ(map.getDistancePasses(), 512);
    // Complete and clean: nothing.
    probe->calls.clear();
    map.updateGPU(rd);
    EXPECT_EQ(probe->count("Dispatch("), 0u);
    EXPECT_EQ(probe->count("UpdateSubresource("), 0u);
    // Changed heights alone are uploaded without passes.
    map.heightsChanged = true;
    probe->calls.clear();
    map.updateGPU(rd);
    EXPECT_EQ(probe->count("UpdateSubresource("), 1u);
    EXPECT_EQ(probe->count("Dispatch("), 0u);

    // A restart in the middle of the propagation seeds again and counts from 0.
    map.restartDistanceField = true;
    for (int frame = 0; frame < 13; ++frame)
        map.updateGPU(rd);
    EXPECT_EQ(map.getDistancePasses(), 208);
    map.restartDistanceField = true;
    probe->calls.clear();
    map.updateGPU(rd);
    EXPECT_EQ(probe->count("Dispatch("), 18u);
    EXPECT_EQ(map.getDistancePasses(), 16);

    // No water renderer made the flow map: its pass ran on an empty view.
    const std::vector<std::string> journal = plat::testing::gfx::journal();
    EXPECT_TRUE(std::all_of(journal.begin(), journal.end(), [](const std::string& entry) {
        return entry.find("(flowMap) is not bound") != std::string::npos;
    }));
    plat::testing::gfx::clearJournal();
    EXPECT_FALSE(map.getFlowMapTexture());
}

TEST_F(HeightMapGpuTest, theWatersUpdateAfterTheFramesUploadsButAdvancesTheFieldOnlyWithoutIt) {
    // 16 passes a frame, 64 in all.
    QNL::HeightMap map(64, 0u, 0);
    hgpuUpdateIsland(map, 0, 0, 63, 63);
    map.createHeightmapTexture();
    // One frame: its update, an edit, a restart asked for, then the water's update.
    const struct {
        bool frameUpdate, edit, restart;
        size_t waterUploads, waterDispatches;
        int32_t passesAfter;
    } frames[] = {
        {true, false, false, 0, 0, 16},  // the first frame seeds and runs its 16 passes once
        {true, true, false, 1, 0, 32},   // an edit in between reaches the water's texture
        {true, false, true, 0, 0, 48},   // a restart waits for the next frame's update
        {true, false, false, 0, 0, 16},  // which seeds again
        {false, false, false, 0, 17, 32} // without the frame's update the water's advances
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.passesAfter);
        if (f.frameUpdate)
            map.updateGPUForFrame(rd);
        map.heightsChanged = f.edit;
        map.restartDistanceField = map.restartDistanceField || f.restart;
        probe->calls.clear();
        map.updateGPUAgain(rd);
        EXPECT_EQ(probe->count("UpdateSubresource("), f.waterUploads);
        EXPECT_EQ(probe->count("Dispatch("), f.waterDispatches);
        EXPECT_EQ(map.getDistancePasses(), f.passesAfter);
        EXPECT_FALSE(map.heightsChanged);
    }
    plat::testing::gfx::clearJournal();
}

TEST_F(HeightMapGpuTest, largerMapsRunFewerPassesAFrameForTheSameTexels) {
    const struct {
        uint32_t width;
        int32_t passes;
    } cases[] = {{0, 16}, {40, 16}, {512, 16}, {600, 11}, {1024, 4}, {2048, 1}, {4096, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(QNL::HeightMap::distancePassesPerFrame(c.width), c.passes) << c.width;

    QNL::HeightMap map(1024, 0u, 0);
    hgpuUpdateIsland(map, 0, 0, 1023, 1023);
    map.createHeightmapTexture();
    probe->calls.clear();
    map.updateGPU(rd);
    // Seeding pass, 4 propagation passes and one flow pass.
    EXPECT_EQ(probe->count("Dispatch(64,64,1)"), 6u);
    EXPECT_EQ(map.getDistancePasses(), 4);
    plat::testing::gfx::clearJournal();
}

TEST_F(HeightMapGpuTest, theSettledFieldIsTheDistanceToLandAndTheFlowPointsAwayFromIt) {
    // 40 is no multiple of 16: three groups a side, the threads beyond the texture idle.
    QNL::HeightMap map(40, 0u, 0);
    hgpuUpdateIsland(map, 10, 12, 17, 20);
    map.createHeightmapTexture();
    map.createFlowMapTexture();
    probe->calls.clear();
    for (int frame = 0; frame < 3; ++frame)
        map.updateGPU(rd);
    EXPECT_EQ(map.getDistancePasses(), 40);
    EXPECT_EQ(probe->count("Dispatch(3,3,1)"), 1u + 40u + 3u);
    EXPECT_EQ(probe->count("Dispatch("), probe->count("Dispatch(3,3,1)"));

    const std::vector<float> expected = hgpuUpdateChamfer(map);
    const std::vector<float> field = readFloats(map.getDistanceTexture());
    ASSERT_EQ(field.size(), expected.size());
    for (size_t i = 0; i < field.size(); ++i)
        ASSERT_NEAR(field[i], expected[i], 1e-3f) << i % 40 << "," << i / 40;

    // Flow: x right of the land points right (+x), above it up (-y); w tells water from land.
    const std::vector<uint32_t> flow = readBack(map.getFlowMapTexture());
    auto channel = [&](int x, int y, int c) { return int(int8_t(flow[size_t(y) * 40 + x] >> (8 * c))); };
    EXPECT_GT(channel(25, 16, 0), 100);
    EXPECT_EQ(channel(25, 16, 1), 0);
    EXPECT_LT(channel(13, 5, 1), -100);
    EXPECT_EQ(channel(25, 16, 3), 127);
    EXPECT_EQ(channel(13, 16, 3), -127);
}

TEST_F(HeightMapGpuTest, heightsGoThroughTheStagingTextureBothWaysAndAFailedMapKeepsThem) {
    QNL::HeightMap map(32, 0u, 0);
    std::vector<float>& heights = map.getHeights();
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = float(i) * 0.25f - 7.0f;
    const std::vector<float> written = heights;
    ASSERT_TRUE(map.transferStaging(32, true, rd));
    QNL::copyTextureRegion(map.createHeightmapTexture(), map.createStagingTexture(), 32, rd);
    EXPECT_EQ(readFloats(map.getHeightTexture()), written);

    std::fill(heights.begin(), heights.end(), 0.0f);
    QNL::copyTextureRegion(map.createStagingTexture(), map.getHeightTexture(), 32, rd);
    ASSERT_TRUE(map.transferStaging(32, false, rd));
    EXPECT_EQ(heights, written);

    std::fill(heights.begin(), heights.end(), 1.0f);
    plat::testing::gfx::removeDevice(DXGI_ERROR_DEVICE_HUNG);
    const bool moved = map.transferStaging(32, false, rd);
    plat::testing::gfx::removeDevice(S_OK);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(logHas("Heightmap copy FAILED!"));
    EXPECT_EQ(heights, std::vector<float>(heights.size(), 1.0f));
}

} // namespace
