// The frame's render details: the one-time setup, the profiler stages and their reset, the
// present without a view, the camera shake and the seconds of the GUI pulse.
#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/render/WorldRenderer.h"

#include "tests/support/LogMessages.h"

#include <engine/render/Graphics.h>
#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/ProfilerStatistics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using testsupport::logMessages;

namespace {

struct ShakeCase {
    uint32_t ms;
    D3DXVECTOR3 phase;
    D3DXVECTOR3 expected;
};

TEST(RenderDetails, cameraShakeIsASmoothWaveOnEachAxis) {
    const ShakeCase cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}},
        {50, {0, 0, 0}, {0.5f, 1, 0.84375f}},
        {100, {0, 0, 0}, {1, 0, 0.5f}},
        {200, {0, 0, 0}, {0, 0, 1}},
        {0, {10, 0, 0}, {1, 0, 0}},
    };
    for (const ShakeCase& c : cases) {
        const D3DXVECTOR3 shake = computeCameraShake(c.ms, c.phase);
        EXPECT_NEAR(shake.x, c.expected.x, 1e-5f) << c.ms << " ms";
        EXPECT_NEAR(shake.y, c.expected.y, 1e-5f) << c.ms << " ms";
        EXPECT_NEAR(shake.z, c.expected.z, 1e-5f) << c.ms << " ms";
    }
    EXPECT_FLOAT_EQ(msToSeconds(1500), 1.5f);
    EXPECT_EQ(msToSeconds(0), 0.0f);
}

TEST(RenderDetails, presentWithoutAViewLogsAndStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            presentFrame(1);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(logMessages(), std::vector<std::string>{"View does not exists, present ERROR!"});
}

TEST(RenderDetails, setupRunsOnceAndTheResetSkipsTheFarawayShadows) {
    std::filesystem::create_directories("cfg");
    for (const char* name :
         {"bloomOff.cfg", "bloomLow.cfg", "bloomMedium.cfg", "bloomStrong.cfg", "ao.cfg", "shadows.cfg"})
        std::filesystem::copy_file(std::filesystem::path(BRK_SOURCE_DIR) / "data/cfg" / name,
                                   std::filesystem::path("cfg") / name,
                                   std::filesystem::copy_options::overwrite_existing);
    // The renderer's set-up compiles the world's shaders.
    std::filesystem::copy(std::filesystem::path(BRK_SOURCE_DIR) / "data/shaders", "shaders",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    g_postEffectBloom = new PostEffectBloom();

    initRenderDetails();
    PostEffectHDR* const hdr = g_postEffectHDR;
    ProfilerStatistics* const frame = profilerFrame;
    ASSERT_NE(hdr, nullptr);
    ASSERT_NE(frame, nullptr);
    initRenderDetails();
    EXPECT_EQ(g_postEffectHDR, hdr);
    EXPECT_EQ(profilerFrame, frame);
    EXPECT_EQ(ProfilerStatistics::liveCount(), 12);

    ProfilerStatistics* const stages[] = {
        profilerFrame,   profilerOccludeShadows, profilerNearShadows, profilerMiddleShadows,
        profilerFarShadows, profilerFarawayShadows, profilerScene,   profilerSpare,
        profilerSSAO,    profilerWater,          profilerBloom,       profilerFog,
    };
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    for (ProfilerStatistics* stage : stages) {
        EXPECT_TRUE(stage->hasQueries());
        stage->begin(device);
        stage->end(device);
        EXPECT_TRUE(stage->completed());
    }
    resetProfilerCounters();
    for (ProfilerStatistics* stage : stages)
        EXPECT_EQ(stage->completed(), stage == profilerFarawayShadows);

    deleteProfilerStages();
    EXPECT_EQ(profilerFog, nullptr);
    EXPECT_EQ(ProfilerStatistics::liveCount(), 0);
    delete g_postEffectHDR;
    g_postEffectHDR = nullptr;
    delete g_postEffectBloom;
    g_postEffectBloom = nullptr;
    releaseRender();
}

} // namespace
