#include "GameLuaTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>
#include <game/map/GameMap.h>
#include <game/script/BuildingStatistic.h>
#include <game/ui/ChartsTexture.h>
#include <game/script/GameLuaObject.h>
#include <game/world/GameStatistics.h>
#include <game/world/GameTime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace QNL;

namespace {

class Mill : public GameLuaObject {
public:
    Mill() : GameLuaObject(0, "Mill") {}
};

class BuildingStatisticTest : public ::testing::Test {
protected:
    BuildingStatisticTest() {
        test::writeFile("scripts/main.lua", "Mill = regMeta('Mill', GameMap) "
                                            "function Mill:getFilterSequence() return {'wood', 'stone'} end "
                                            "function Mill:isConsume(name) return false end");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
        GameStatistics::destroyInstance();
        GameTime::getInstance()->time = 0;
    }
    ~BuildingStatisticTest() override { GameLuaMachine::destroyInstance(); }

    // The clock at the start of that day; a record of wood on a day of the mill's history.
    static void clockAt(uint64_t day) { GameTime::getInstance()->time = day * GameTime::dayMs; }
    static void recordWood(const Mill& mill, int32_t day, int32_t count) {
        GameStatistics* stats = GameStatistics::getInstance();
        stats->addRecord(mill.getUID(), stats->getResourceId("wood"), day, count, 0, 1);
    }
    // The mill as the scripts' global "mill", and with rendezvous the scripts' "rendezvous()".
    static void exposeToScripts(Mill& mill, bool rendezvous) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaPush(L, static_cast<const ILuaClass*>(&mill));
        lua_setglobal(L, "mill");
        if (rendezvous)
            lua_register(L, "rendezvous", test::ScriptRendezvous::call);
    }
};

void expectColour(const D3DXVECTOR3& c, float r, float g, float b) {
    EXPECT_NEAR(c.x, r, 1e-5);
    EXPECT_NEAR(c.y, g, 1e-5);
    EXPECT_NEAR(c.z, b, 1e-5);
}

} // namespace

TEST(ChartColours, HuesSpreadThenSaturationAndValueDrop) {
    expectColour(getChartColor(0, 1), 1, 0, 0);
    expectColour(getChartColor(1, 3), 0, 1, 0);
    expectColour(getChartColor(2, 3), 0, 0, 1);
    const D3DXVECTOR3 second = getChartColor(12, 13);
    expectColour(second, 1, 0.5f, 0.5f);
    expectColour(hsvToRgb(300, 100, 100), 1, 0, 1);
    EXPECT_THROW(hsvToRgb(-60, 100, 100), std::runtime_error);
    // Hues that are no number or beyond the int range; no series at all (a script's count of 0).
    for (const float hue : {NAN, INFINITY, -INFINITY, 3e9f})
        EXPECT_THROW(hsvToRgb(hue, 100, 100), std::runtime_error) << hue;
    expectColour(getChartColor(0, 0), 1, 1, 1);
    expectColour(getChartColor(5, 0), 1, 1, 1);
}

TEST(ChartGrid, SpacingKeepsAtLeastFourIntervals) {
    EXPECT_FLOAT_EQ(chartGridSpacing(2.2f), 1.f);
    EXPECT_FLOAT_EQ(chartGridSpacing(21.f), 5.f);
    EXPECT_FLOAT_EQ(chartGridSpacing(105.f), 30.f);
    EXPECT_FLOAT_EQ(chartGridSpacing(1050.f), 300.f);
}

TEST_F(BuildingStatisticTest, EmptyChartGivesTheDefaultRangeAndGrid) {
    Mill mill;
    initBuildingStatistic(&mill);
    const std::vector<float> grid = drawBuildingStatistic(&mill, 10, "resources", "", false);
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_NEAR(grid[0], -0.1f, 1e-5);
    EXPECT_FLOAT_EQ(grid[1], 0.f);
    EXPECT_FLOAT_EQ(grid[2], 1.f);
    EXPECT_FLOAT_EQ(grid[3], 2.f);
    EXPECT_NEAR(grid[4], 2.1f, 1e-5);
    ChartsTexture* atlas = ChartsTexture::getInstance();
    const int y = static_cast<int>((1.f - grid[0]) / (grid[4] - grid[0]) * 109);
    EXPECT_EQ(atlas->pixel(1, y)[3], 128);
    EXPECT_EQ(atlas->pixel(2, y)[3], 0);
    deinitBuildingStatistic(&mill);
    EXPECT_EQ(atlas->findZone(std::to_string(mill.getUID())), -1);
}

TEST_F(BuildingStatisticTest, SeriesAreGroupedAndColouredByTheFilterSequence) {
    Mill mill;
    initBuildingStatistic(&mill);
    GameTime::getInstance()->time = 200ull * 600000;
    // Stocks 1 and 2 on days 180 and 181 (nothing added), 9 "other:wood" all along.
    GameStatistics* stats = GameStatistics::getInstance();
    const uint32_t wood = stats->getResourceId("wood");
    stats->addRecord(mill.getUID(), wood, 180, 1, 0, 1);
    stats->addRecord(mill.getUID(), wood, 181, 2, 0, 1);
    stats->addRecord(mill.getUID(), wood, 182, 0, 0, 2);
    stats->addRecord(mill.getUID(), stats->getResourceId("other:wood"), 0, 9, 0, 1);
    const std::vector<float> grid = drawBuildingStatistic(&mill, 101, "resources", "", false);
    // 20-day groups: the group holding 1 and 2 averages (1 + 2) / 20 in whole numbers.
    EXPECT_NEAR(grid.back(), 2.1f, 1e-5);
    EXPECT_EQ(getSignificantResStats(&mill), (std::vector<std::string>{"wood"}));
    EXPECT_TRUE(getSignificantResStats(&mill, true).empty());
    // The same through the script functions.
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    luaPush(L, static_cast<const ILuaClass*>(&mill));
    lua_setglobal(L, "mill");
    GameLuaMachine::getInstance()->doString(
        "return #drawBuildingStatistic(mill, 101, 'resources', '', false) .. getSignificantResStats(mill, false)[1] .. "
        "getChartColor(0, 1).x");
    EXPECT_STREQ(lua_tostring(L, -1), "5wood1");
    lua_settop(L, 0);
    deinitBuildingStatistic(&mill);
}

// A period longer than the game's history draws the history there is: the same chart as a
// period of exactly the days played so far, with nothing reserved for days before the start.
TEST_F(BuildingStatisticTest, AHugePeriodChartsTheHistoryThatExists) {
    Mill mill;
    initBuildingStatistic(&mill);
    const uint64_t today = 200000;
    clockAt(today);
    recordWood(mill, 100, 4);
    recordWood(mill, today - 10, 7);
    ChartsTexture* atlas = ChartsTexture::getInstance();
    auto canvas = [&] {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < ChartsTexture::height; ++y)
            for (int x = 0; x < ChartsTexture::width; ++x)
                pixels.insert(pixels.end(), atlas->pixel(x, y), atlas->pixel(x, y) + 4);
        return pixels;
    };
    const std::vector<float> history = drawBuildingStatistic(&mill, static_cast<int>(today), "resources", "", false);
    const std::vector<uint8_t> historyPixels = canvas();
    for (int period : {1000000000, 2147483647}) {
        SCOPED_TRACE(period);
        EXPECT_EQ(drawBuildingStatistic(&mill, period, "resources", "", false), history);
        EXPECT_EQ(canvas(), historyPixels);
    }
    deinitBuildingStatistic(&mill);
}

// A negative period charts no day, however far below 0: the first day asked for passed the int
// range and wrapped round to a request of some two thousand million days.
TEST_F(BuildingStatisticTest, ANegativePeriodChartsNoDay) {
    Mill mill;
    initBuildingStatistic(&mill);
    clockAt(200000);
    recordWood(mill, 200000 - 3, 9);
    const std::vector<float> none = drawBuildingStatistic(&mill, -1, "resources", "", false);
    EXPECT_EQ(none.front(), -0.1f);
    EXPECT_EQ(none.back(), 2.1f);
    for (int period : {-2147283648, INT_MIN}) {
        SCOPED_TRACE(period);
        EXPECT_EQ(drawBuildingStatistic(&mill, period, "resources", "", false), none);
    }
    deinitBuildingStatistic(&mill);
}

namespace {


} // namespace

// Two script threads: one reads a building's statistics, whose consumption script runs while
// they are held; the other's caller holds the state lock over a whole call (as the game's
// updates do) whose script reads statistics as well. The reader holds the state lock before the
// statistics, so the other waits for it and both finish.
TEST_F(BuildingStatisticTest, AStatisticsReaderAndAScriptHoldingTheStateLockBothFinish) {
    Mill mill;
    recordWood(mill, 1, 1);
    exposeToScripts(mill, true);
    ASSERT_EQ(test::scriptResultText("function Mill:isConsume(name) rendezvous() return false end"), "");
    // A reading and its result: no consumption is significant; the chart's grid of five values.
    const std::pair<const char*, const char*> readings[] = {
        {"return #getSignificantResStats(mill, true)", "0"},
        {"return #drawBuildingStatistic(mill, 10, 'resources', '', true)", "5"},
    };
    for (const auto& entry : readings) {
        const char* reading = entry.first;
        SCOPED_TRACE(reading);
        initBuildingStatistic(&mill);
        std::promise<void> holderReady, inside, tried, readerDone, holderDone;
        std::future<void> holderReadySeen = holderReady.get_future(), insideSeen = inside.get_future(),
                          readerFinished = readerDone.get_future(), holderFinished = holderDone.get_future();
        test::ScriptRendezvous::tried = tried.get_future().share();
        test::ScriptRendezvous::inside = &inside;
        std::string read, held;
        std::thread reader([&] {
            // A worker's script call: the library lets the state lock go while a native runs.
            lua_State* own = GameLuaMachine::getInstance()->getCurrentState();
            holderReadySeen.wait();
            read = luaL_dostring(own, reading) == 0 ? lua_tostring(own, -1) : "error";
            lua_settop(own, 0);
            readerDone.set_value();
        });
        std::thread holder([&] {
            // Its script thread is made first: that takes the state lock.
            lua_State* own = GameLuaMachine::getInstance()->getCurrentState();
            holderReady.set_value();
            insideSeen.wait();
            // The state lock for the whole call; tried first, so that the reader goes on once
            // it is known whether the reader holds it.
            held = test::scriptResultUnderStateLock("return #getSignificantResStats(mill, false)", own, tried);
            holderDone.set_value();
        });
        test::expectBothFinish(readerFinished, holderFinished);
        reader.join();
        holder.join();
        EXPECT_EQ(read, entry.second);
        EXPECT_EQ(held, "1");
        deinitBuildingStatistic(&mill);
    }
}

// Two script threads open charts on an atlas full of the zones of buildings gone (a session
// ended with the charts open): both sweep the same zones, each zone is given back once, a
// standing building's zone stays, and both charts get a zone. Each thread takes its snapshot
// of the full atlas and then waits at its first look at the map, whose building list a third
// thread holds until both have started.
TEST_F(BuildingStatisticTest, TwoThreadsOpeningChartsOnAFullAtlasGiveEachGoneZoneBackOnce) {
    auto standing = std::make_shared<livetest::LiveTestBuilding>();
    GameMap::getInstance()->addBuilding(standing);
    ChartsTexture* atlas = ChartsTexture::getInstance();
    const std::string standingZone = std::to_string(standing->getUID());
    atlas->createZone(standingZone);
    for (uint32_t uid = 4000000000u; atlas->getZoneNames().size() < size_t(ChartsTexture::zoneCount); ++uid)
        atlas->createZone(std::to_string(uid));
    Mill first, second;
    ASSERT_NE(first.getUID(), second.getUID());
    std::promise<void> holding, release;
    std::future<void> held = holding.get_future();
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        GameMap::getInstance()->forEachBuildingLocked([&](const Building&) {
            holding.set_value();
            released.wait();
        });
    });
    held.wait();
    std::thread opener1([&] { initBuildingStatistic(&first); });
    std::thread opener2([&] { initBuildingStatistic(&second); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release.set_value();
    for (std::thread* thread : {&holder, &opener1, &opener2})
        thread->join();
    const std::map<int, std::string> zones = atlas->getZoneNames();
    EXPECT_EQ(zones.size(), 3u);
    EXPECT_GE(atlas->findZone(standingZone), 0);
    EXPECT_GE(atlas->findZone(std::to_string(first.getUID())), 0);
    EXPECT_GE(atlas->findZone(std::to_string(second.getUID())), 0);
    GameMap::getInstance()->removeBuilding(standing.get());
    GameMap::destroyInstance();
    ChartsTexture::destroyInstance();
}

// A modder's script draws a building's chart on one script thread while another closes it:
// the close comes after the draw's check of the chart (the draw waits in the building's
// "getFilterSequence"), so the draw finds its chart closed at its update and skips it with a
// line; the game goes on.
TEST_F(BuildingStatisticTest, AChartClosedByAnotherThreadWhileItIsDrawnIsSkipped) {
    openLogFile();
    Mill mill;
    const std::string zone = std::to_string(mill.getUID());
    exposeToScripts(mill, true);
    ASSERT_EQ(test::scriptResultText("function Mill:getFilterSequence() rendezvous() return {'wood'} end"), "");
    initBuildingStatistic(&mill);
    ChartsTexture* atlas = ChartsTexture::getInstance();
    ASSERT_GE(atlas->findZone(zone), 0);
    std::promise<void> inside, closed, drawerDone, closerDone;
    std::future<void> insideSeen = inside.get_future(), drawerFinished = drawerDone.get_future(),
                      closerFinished = closerDone.get_future();
    test::ScriptRendezvous::tried = closed.get_future().share();
    test::ScriptRendezvous::inside = &inside;
    std::string drawn;
    std::thread drawer([&] {
        lua_State* own = GameLuaMachine::getInstance()->getCurrentState();
        drawn = luaL_dostring(own, "return #drawBuildingStatistic(mill, 10, 'resources', '', false)") == 0
                    ? lua_tostring(own, -1)
                    : std::string("error: ") + lua_tostring(own, -1);
        lua_settop(own, 0);
        drawerDone.set_value();
    });
    std::thread closer([&] {
        insideSeen.wait();
        deinitBuildingStatistic(&mill);
        closed.set_value();
        closerDone.set_value();
    });
    test::expectBothFinish(drawerFinished, closerFinished);
    drawer.join();
    closer.join();
    EXPECT_EQ(drawn, "5");
    EXPECT_EQ(atlas->findZone(zone), -1);
    EXPECT_EQ(atlas->pendingCount(), 0u);
    EXPECT_TRUE(testsupport::logHas("Chart " + zone + " is closed: update skipped"));
    // Reopened, the chart is drawn again.
    initBuildingStatistic(&mill);
    EXPECT_EQ(test::scriptResultText("return #drawBuildingStatistic(mill, 10, 'resources', '', false)"), "5");
    EXPECT_EQ(atlas->pendingPixels(atlas->findZone(zone)).size(), size_t(ChartsTexture::width * ChartsTexture::height * 4));
    deinitBuildingStatistic(&mill);
}

// A script's draw of a chart that has no zone: one never opened is an error; one closed, or
// refused a zone by the full atlas, is skipped with a line, as a draw that a close overtook.
TEST_F(BuildingStatisticTest, AScriptDrawOfAChartWithoutAZoneIsAnErrorOrSkipped) {
    openLogFile();
    ChartsTexture* atlas = ChartsTexture::getInstance();
    Mill mill;
    const std::string zone = std::to_string(mill.getUID());
    exposeToScripts(mill, false);
    const char* const draw = "return #drawBuildingStatistic(mill, 10, 'resources', '', false)";
    EXPECT_EQ(test::scriptResultText(draw).rfind("error: ", 0), 0u);
    EXPECT_NE(test::scriptResultText(draw).find("No zone! Update failed!"), std::string::npos);
    initBuildingStatistic(&mill);
    deinitBuildingStatistic(&mill);
    EXPECT_EQ(test::scriptResultText(draw), "5");
    EXPECT_TRUE(testsupport::logHas("Chart " + zone + " is closed: update skipped"));
    // Zones that are no building's: the opening sweeps none of them away.
    for (int i = 0; atlas->getZoneNames().size() < size_t(ChartsTexture::zoneCount); ++i)
        atlas->createZone("held" + std::to_string(i));
    initBuildingStatistic(&mill);
    ASSERT_EQ(atlas->findZone(zone), -1);
    const auto lines = [] {
        const std::vector<std::string> messages = testsupport::logMessages();
        return std::count(messages.begin(), messages.end(), std::string("No zone! Update failed!"));
    };
    const auto before = lines();
    EXPECT_EQ(test::scriptResultText(draw), "5");
    EXPECT_EQ(lines(), before + 1);
    ChartsTexture::destroyInstance();
}

TEST(BuildingStatisticDeath, DrawingWithoutAZoneStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            test::writeFile("scripts/main.lua", "Mill = regMeta('Mill', GameMap) "
                                                "function Mill:getFilterSequence() return {} end");
            GameLuaMachine::processorCountOverride = 1;
            test::startSession(*GameLuaMachine::getInstance());
            Mill mill;
            drawBuildingStatistic(&mill, 10, "resources", "", false);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tNo zone! Update failed!\t["), std::string::npos);
}
