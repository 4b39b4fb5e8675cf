// Script calls at the edges of their arguments' ranges: they answer as for the nearest sound
// value instead of reading or allocating without bound.
#include "GameLuaTestSupport.h"

#include <game/script/BuildingStatistic.h>
#include <game/script/GameLuaObject.h>
#include <game/world/GameStatistics.h>
#include <game/world/GameTime.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <cstdint>
#include <vector>

using namespace QNL;

namespace {

class Barn : public GameLuaObject {
public:
    Barn() : GameLuaObject(0, "Barn") {}
};

class BindingEdgeCasesTest : public ::testing::Test {
protected:
    BindingEdgeCasesTest() {
        test::writeFile("scripts/main.lua", "Barn = regMeta('Barn', GameMap) "
                                            "function Barn:getFilterSequence() return {'wood'} end");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
        GameStatistics::destroyInstance();
    }
    ~BindingEdgeCasesTest() override {
        GameTime::getInstance()->time = 0;
        GameLuaMachine::destroyInstance();
    }
};

} // namespace

// A negative period charts no day, however far below 0: the first day asked for passed the int
// range and wrapped round to a request of some two thousand million days.
TEST_F(BindingEdgeCasesTest, ANegativeChartPeriodChartsNoDay) {
    Barn barn;
    initBuildingStatistic(&barn);
    const uint64_t today = 200000;
    GameTime::getInstance()->time = today * GameTime::dayMs;
    GameStatistics* stats = GameStatistics::getInstance();
    stats->addRecord(barn.getUID(), stats->getResourceId("wood"), today - 3, 9, 0, 1);
    const std::vector<float> none = drawBuildingStatistic(&barn, -1, "resources", "", false);
    EXPECT_EQ(none.front(), -0.1f);
    EXPECT_EQ(none.back(), 2.1f);
    for (int period : {-2147283648, INT_MIN}) {
        SCOPED_TRACE(period);
        EXPECT_EQ(drawBuildingStatistic(&barn, period, "resources", "", false), none);
    }
    deinitBuildingStatistic(&barn);
}

// The middle of a rectangle that spans the whole int range: the width was counted in int and
// overflowed.
TEST_F(BindingEdgeCasesTest, ARectangleOfAnyWidthHasItsMiddle) {
    const std::pair<const char*, const char*> cases[] = {
        {"0, 0, 0, 0", "0.5,0.5"},
        {"-2147483648, 0, 2147483647, 1", "0,1"},
        {"2147483647, -2147483648, 2147483647, 2147483647", "2147483648,0"},
    };
    for (const auto& [corners, middle] : cases) {
        SCOPED_TRACE(corners);
        EXPECT_EQ(test::scriptResultText(std::string("local c = Rect2Dint(") + corners +
                                         "):center() return string.format('%.14g,%.14g', c.x, c.y)"),
                  middle);
    }
}
