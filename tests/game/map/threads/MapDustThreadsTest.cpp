// The dust emitter used from three threads at once, as in a frame: the build tools burst on
// the main thread while the simulation bursts over disaster areas and moves the dust, and a
// reader totals the bursts. Every burst lands whole and nothing is touched unlocked.
#include <engine/core/Log.h>
#include <engine/scene/Emitter.h>
#include <game/map/GameMap.h>

#include <gtest/gtest.h>

#include <thread>

using namespace QNL;

namespace {

TEST(MapDustThreads, burstsAndTheDustsMotionShareTheEmitter) {
    ASSERT_TRUE(openLogFile());
    GameMap::destroyInstance();
    GameMap& map = *GameMap::getInstance();
    constexpr int rounds = 300;
    std::thread tools([&map] {
        for (int i = 0; i < rounds; ++i)
            map.emitBuildDust(1.0f, 2.0f, 0.1f * float(i), 3.0f, 4.0f);
    });
    std::thread simulation([&map] {
        for (int i = 0; i < rounds; ++i) {
            map.emitAreaDust(0, 0, 1, 0, 1.0f);
            map.updateBuildSmokeEmitter(0.01f);
        }
    });
    uint64_t seen = 0;
    for (int i = 0; i < rounds; ++i)
        seen = std::max(seen, map.getDustParticleCount());
    tools.join();
    simulation.join();
    EXPECT_EQ(map.getDustEmissionCount(), uint64_t(rounds));
    EXPECT_EQ(map.getDustParticleCount(), uint64_t(rounds) * 4);
    EXPECT_LE(seen, uint64_t(rounds) * 4);
    // The last area bursts came just before the last motion step.
    EXPECT_GT(map.getDustEmitter()->getParticleCount(), 0u);
    GameMap::destroyInstance();
}

} // namespace
