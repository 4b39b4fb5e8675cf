// The small resources' growth asks the climate script for the temperature while a script on
// another thread clears an area of them (a building placed over them): both finish, as the two
// take the script lock and the growing list's lock in one order.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <engine/lua/LuaMachine.h>
#include <game/actions/BuildingArea.h>
#include <game/map/GameMap.h>
#include <game/world/GameTime.h>

#include <thread>

using namespace QNL;
using namespace QNL::restest;

namespace {

using GrowingResourcesThreadsTest = ResourceMapTest;

TEST_F(GrowingResourcesThreadsTest, growthAskingTheClimateAndAScriptClearingAnAreaBothFinish) {
    runScript("function GameMap:calculateTemperature(s) return 20 end");
    GameTime* clock = GameTime::getInstance();
    clock->scriptWeather = false;
    constexpr int rounds = 50;
    for (int i = 0; i < 2 * rounds; ++i)
        map().addNewResource(D3DXVECTOR2(4.5f + static_cast<float>(i % 50), 4.5f + static_cast<float>(i / 50) * 30.0f),
                             "bush", 0, 0.0f);
    map().addNewGrowingResources();
    ASSERT_EQ(map().getGrowingResourceCount(), static_cast<size_t>(2 * rounds));
    std::thread grower([this, clock] {
        // A time of its own each round: the temperature is asked of the script, not of its cache.
        for (int round = 0; round < rounds; ++round) {
            clock->time += 1;
            map().updateGrowingResources(10);
        }
    });
    for (int round = 0; round < rounds; ++round) {
        LuaMutexGuard lock(map());
        map().deleteGrowingResources(BuildingArea::fromCells(4 + round, 34, 4 + round, 34));
    }
    grower.join();
    map().updateGrowingResources(1000);
    EXPECT_EQ(map().getGrowingResourceCount(), 0u) << "each grown or cleared";
    EXPECT_EQ(map().getNewResourceSourceCount(), static_cast<size_t>(rounds));
}

} // namespace
