// The game clock: the frame step and its speed stages, the new-day event and the seasonal
// autosave, the calendar, the weather with its caches, the sun colour, the wetness, the
// script methods and the saved values.
#include "LiveWorldTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/LevelDocuments.h"

#include "game/frame/GameFlow.h"

#include <pugixml.hpp>

#include <algorithm>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class GameTimeTest : public LiveWorldTest {
protected:
    GameTimeTest() {
        clock().resetForNewLevel();
        clock().scriptWeather = false;
        clock().climatType = 0;
        GameTime::emptyCaches();
        EventSystem::getInstance()->takeAll();
    }

    static GameTime& clock() { return *GameTime::getInstance(); }

    static void setIntParam(const char* name, int32_t value) {
        const auto& names = GameParams::intNames;
        const auto index = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        GameConfig::getInstance()->params.intValues[index] = value;
    }

    static std::vector<GameEvent> gameTimeEvents() {
        const std::deque<GameEvent> all = EventSystem::getInstance()->takeAll();
        return std::vector<GameEvent>(all.begin(), all.end());
    }

    // A climate whose answers count the calls: temperature = seconds, rainfall = `rain`.
    void gameTimeClimate(float rain) {
        runScript("calls = calls or {}\n"
                  "calls.temp = 0; calls.rain = 0\n"
                  "function GameMap:calculateTemperature(s) calls.temp = calls.temp + 1; return s end\n"
                  "function GameMap:calculateRainFall(s) calls.rain = calls.rain + 1; return " +
                  std::to_string(rain) + " end\n");
    }
};

TEST_F(GameTimeTest, theFrameStepIsTheFrameTimeTimesTheStagesMultiplier) {
    const struct {
        int32_t stage;
        bool pause;
        uint64_t ms;
        uint64_t step;
    } cases[] = {
        {0, false, 100, 0}, {1, false, 100, 100}, {2, false, 100, 200},
        {3, false, 7, 35},  {4, false, 100, 1000}, {4, true, 100, 0},
    };
    for (const auto& c : cases) {
        clock().speedStage = c.stage;
        clock().pause = c.pause;
        clock().frameStep = 77;
        const uint64_t before = clock().time;
        clock().advanceGameTime(c.ms);
        EXPECT_EQ(clock().getFrameStep(), c.step) << "stage " << c.stage << " pause " << c.pause;
        EXPECT_EQ(clock().time - before, c.step) << "stage " << c.stage << " pause " << c.pause;
    }
    EXPECT_TRUE(gameTimeEvents().empty());
}

TEST_F(GameTimeTest, aNewDayPostsEvent37WithTheDayNumber) {
    clock().time = 599999;
    clock().advanceGameTime(0);
    clock().advanceGameTime(1);
    clock().advanceGameTime(599999); // 1,199,999: the same day
    clock().speedStage = 4;
    clock().advanceGameTime(120001); // 2,400,009: day 4, one event for the jump
    const std::vector<GameEvent> events = gameTimeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, 37);
    EXPECT_EQ(events[0].text, "1");
    EXPECT_EQ(events[1].text, "4");
}

TEST_F(GameTimeTest, theAutosaveIsRequestedOnceAMinuteIntoEachSeason) {
    GameMap& map = *GameMap::getInstance();
    GameInfo& info = Game::instance().getGameInfo();
    info.saveName = "mine";
    info.autosave = false;
    // The map takes requests in the game state, one at a time: the frame's preview hands
    // each on.
    const int stateBefore = getGameState();
    setGameState(GAME_STATE_GAME);
    const auto handOn = [&map] {
        map.takePreview();
        setGameState(GAME_STATE_GAME);
    };
    clock().time = 2999999;
    clock().advanceGameTime(1); // 3,000,000: the season starts, no save yet
    EXPECT_EQ(map.saveRequestCount(), 0);
    clock().time = 3059999;
    clock().advanceGameTime(1);
    EXPECT_EQ(map.saveRequestCount(), 1);
    EXPECT_EQ(info.saveName, "");
    EXPECT_TRUE(info.autosave);
    EXPECT_EQ(clock().autosaveStamp, 3060000u);
    handOn();
    clock().advanceGameTime(2999999); // still within the same season's window
    EXPECT_EQ(map.saveRequestCount(), 1);
    clock().advanceGameTime(1); // 6,060,000
    EXPECT_EQ(map.saveRequestCount(), 2);
    handOn();
    setGameState(stateBefore);
}

TEST_F(GameTimeTest, theCalendarNamesTheSeasonByItsDay) {
    const struct {
        uint64_t time;
        uint32_t season;
        uint32_t year;
        const char* name;
    } cases[] = {
        {0, 0, 0, "@earlyspring@"},
        {GameTime::newLevelTime, 0, 0, "@spring@"},
        {3 * 600000 + 599999, 0, 0, "@spring@"},
        {4 * 600000, 0, 0, "@latespring@"},
        {3000000, 1, 0, "@earlysummer@"},
        {6000000 + 4 * 600000, 2, 0, "@latefall@"},
        {9000000 + 600000, 3, 0, "@winter@"},
        {5 * 12000000ull + 9000000, 3, 5, "@earlywinter@"},
        {12000000, 0, 1, "@earlyspring@"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clock().getSeasonIndex(c.time), c.season) << c.time;
        EXPECT_EQ(clock().getYear(c.time), c.year) << c.time;
        EXPECT_EQ(clock().getSeasonName(c.time), c.name) << c.time;
    }
    // Now is the new level's time: day 2, an eighth into it.
    EXPECT_EQ(clock().getSeasonName(), "@spring@");
    EXPECT_EQ(clock().getCurrentDay(), 2u);
    EXPECT_FLOAT_EQ(clock().getDayTime(), 0.125f);
    clock().time = 3000000 + 6000000 + 123; // three quarters of a year
    EXPECT_FLOAT_EQ(clock().getYearTime(), 0.75f);
    EXPECT_EQ(clock().getTotalSecs(), 9000u);
}

TEST_F(GameTimeTest, theScriptMethodsKeepTheStageInRangeAndTogglePause) {
    runScript("local t = getGameTime(); t:speedDown(); stageA = t:getSpeedStage()\n"
              "t:setSpeedStage(7); stageB = t:getSpeedStage(); speedB = t:getSpeed()\n"
              "t:speedUp(); stageC = t:getSpeedStage()\n"
              "t:setSpeedStage(-2); stageD = t:getSpeedStage(); t:speedDown(); stageE = t:getSpeedStage()\n"
              "t:setSpeedStage(2.9); stageF = t:getSpeedStage()\n"
              "t:togglePause(); paused = t:isPause()\n");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    const struct {
        const char* name;
        int value;
    } globals[] = {{"stageA", 1}, {"stageB", 4}, {"speedB", 10}, {"stageC", 4},
                   {"stageD", 0}, {"stageE", 1}, {"stageF", 2}};
    for (const auto& g : globals) {
        lua_getglobal(L, g.name);
        EXPECT_EQ(lua_tointeger(L, -1), g.value) << g.name;
        lua_pop(L, 1);
    }
    EXPECT_TRUE(clock().isPause());
    const std::vector<GameEvent> events = gameTimeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 29);
    EXPECT_EQ(events[0].text, "true");
}

TEST_F(GameTimeTest, weatherComesFromTheScriptOncePerTimeOrFromForcedValues) {
    gameTimeClimate(3.75f);
    clock().time = 42000;
    EXPECT_FLOAT_EQ(clock().getTemperature(), 42.0f);
    EXPECT_FLOAT_EQ(clock().getTemperature(), 42.0f);
    EXPECT_EQ(calls("temp"), 1);
    clock().time = 43000;
    EXPECT_FLOAT_EQ(clock().getTemperature(), 43.0f);
    EXPECT_EQ(calls("temp"), 2);
    GameTime::emptyTemperatureCache();
    clock().getTemperature();
    EXPECT_EQ(calls("temp"), 3);

    EXPECT_FLOAT_EQ(clock().getRainFall(), 3.75f);
    EXPECT_EQ(clock().getRainFallPositive(1000), 3);
    clock().getRainFall(1000);
    EXPECT_EQ(calls("rain"), 2);

    clock().scriptWeather = true;
    clock().scriptTemperature = -4.5f;
    clock().scriptRainFall = -3;
    EXPECT_FLOAT_EQ(clock().getTemperature(), -4.5f);
    EXPECT_FLOAT_EQ(clock().getRainFall(), -3.0f);
    EXPECT_EQ(clock().getRainFallPositive(), 0);
    EXPECT_EQ(calls("temp"), 3);
    EXPECT_EQ(calls("rain"), 2);
}

TEST_F(GameTimeTest, theWetnessWeighsRecentRainUpToTenAndSaturatesAtOne) {
    const struct {
        float rain;
        uint64_t time;
        float wet;
    } cases[] = {
        {0.0f, 1000000, 0.0f},
        {5.0f, 1000000, 0.50016f},  // 4,876,560 weighted samples of 5
        {40.0f, 1000000, 1.0f},      // clamped to 10, then at most 1
        {5.0f, 0, 0.50016f},         // samples before the start read time 0
    };
    for (const auto& c : cases) {
        gameTimeClimate(c.rain);
        GameTime::emptyCaches();
        clock().time = c.time;
        EXPECT_NEAR(clock().getGlobalWet(), c.wet, 1e-5f) << c.rain;
    }
    EXPECT_EQ(calls("rain"), 1); // every sample read time 0 through the cache
}

TEST_F(GameTimeTest, theSunRisesTowardsTheLowColourAndBlendsIntoTheHighOne) {
    clock().time = 0; // year phase 0: the season scale is 0.6
    const std::array<float, 4> night = clock().getSunColor(0.2f);
    for (float c : night)
        EXPECT_FLOAT_EQ(c, 0.0f);
    const std::array<float, 4> low = clock().getSunColor(0.45f);
    const float lowExpected[] = {1.2f, 0.5912987f, 0.1665513f, 1.2f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(low[i], lowExpected[i], 1e-5f) << i;
    clock().time = 6000000; // half a year: the scale is 1
    const std::array<float, 4> high = clock().getSunColor(0.7f);
    const float highExpected[] = {2.7773438f, 2.5898438f, 2.4726562f, 0.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(high[i], highExpected[i], 1e-4f) << i;

    gameTimeClimate(15.0f); // x = 0.5: dimmed by a quarter
    const std::array<float, 4> rainy = clock().getSunColorRain(0.7f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rainy[i], highExpected[i] * 0.75f, 1e-4f) << i;
}

TEST_F(GameTimeTest, theTemperatureOffsetFollowsTheClimate) {
    setIntParam("climatSoftOffset", 3);
    setIntParam("climatColdOffset", -7);
    const struct {
        int32_t climate;
        int32_t offset;
    } cases[] = {{0, 3}, {1, -7}, {2, 3}};
    for (const auto& c : cases) {
        clock().climatType = c.climate;
        EXPECT_EQ(clock().getTemperatureOffset(), c.offset) << c.climate;
    }
}

// The shipped climate takes the climate's offset: a cold game is colder all year round.
TEST_F(GameTimeTest, theShippedTemperatureIsShiftedByTheClimatesOffset) {
    test::useShippedBuildingScripts();
    runScript("dofile('" + std::string(BRK_SOURCE_DIR) + "/data/scripts/main.lua')");
    setIntParam("climatSoftOffset", 2);
    setIntParam("climatColdOffset", -10);
    GameMap& map = *GameMap::getInstance();
    // Mid-summer, the mild start and mid-winter of the shipped year.
    for (const float seconds : {4500.0f, 1500.0f, 10500.0f}) {
        clock().climatType = CLIMAT_SOFT;
        const float soft = map.calculateTemperature(seconds);
        clock().climatType = CLIMAT_COLD;
        EXPECT_FLOAT_EQ(map.calculateTemperature(seconds), soft - 12.0f) << seconds;
    }
    clock().climatType = CLIMAT_SOFT;
    EXPECT_FLOAT_EQ(map.calculateTemperature(4500.0f), 24.0f);
}

TEST_F(GameTimeTest, theClockIsSavedWithTheLevelAndLoadedBack) {
    clock().speedStage = 3;
    clock().pause = true;
    clock().tempScale = 0.123456789f;
    clock().tempOffset = -2.5f;
    clock().time = 98765432109ull;
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(*GameMap::getInstance(), saved);
    pugi::xml_node level = saved.main();
    EXPECT_STREQ(level.attribute("pause").value(), "true");
    EXPECT_STREQ(saved.info.child("info").attribute("time").value(), "98765432109");
    EXPECT_STREQ(level.attribute("temp_scale").value(), "0.123456791");

    clock().resetForNewLevel();
    clock().tempScale = 1.0f;
    clock().tempOffset = 0.0f;
    EventSystem::getInstance()->takeAll();
    // A tornado still counting down: no start check (and no climate script) on the load.
    level.attribute("tornado_timeout") = 1000;
    testsupport::loadSavedSections(*GameMap::getInstance(), saved);
    EXPECT_EQ(clock().speedStage, 3);
    EXPECT_TRUE(clock().pause);
    EXPECT_FLOAT_EQ(clock().tempScale, 0.123456789f);
    EXPECT_FLOAT_EQ(clock().tempOffset, -2.5f);
    EXPECT_EQ(clock().time, 98765432109ull);
    EXPECT_EQ(clock().autosaveStamp, 98765432109ull);
    std::vector<GameEvent> events = gameTimeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].id, 29);
    EXPECT_EQ(events[0].text, "true");
}

TEST_F(GameTimeTest, missingOrUnreadableValuesLoadAsDefaults) {
    const struct {
        const char* pause;
        const char* time;
        bool paused;
        uint64_t loaded;
    } cases[] = {
        {nullptr, nullptr, false, GameTime::newLevelTime},
        {"Yes", "abc", true, GameTime::newLevelTime},
        {"0", "12x", false, GameTime::newLevelTime},
        {"1", "99999999999999999999999", true, GameTime::newLevelTime},
        {"no", "0", false, 0},
    };
    for (const auto& c : cases) {
        pugi::xml_document document;
        pugi::xml_node main = document.append_child("main");
        pugi::xml_node info = document.append_child("info");
        if (c.pause)
            main.append_attribute("pause") = c.pause;
        if (c.time)
            info.append_attribute("time") = c.time;
        clock().speedStage = 2;
        clock().tempScale = 5.0f;
        clock().load(main, info);
        EXPECT_EQ(clock().speedStage, 0);
        EXPECT_FLOAT_EQ(clock().tempScale, 0.0f);
        EXPECT_EQ(clock().pause, c.paused) << (c.pause ? c.pause : "-");
        EXPECT_EQ(clock().time, c.loaded) << (c.time ? c.time : "-");
    }
    // A stage out of range from a save stays harmless.
    clock().speedStage = 2147483647;
    clock().speedUp();
    EXPECT_EQ(clock().speedStage, 4);
    EXPECT_EQ(GameTime::speedMultiplier(-2147483647 - 1), 1u);
    clock().speedStage = -2147483647 - 1;
    clock().speedDown();
    EXPECT_EQ(clock().speedStage, 1);
}

TEST_F(GameTimeTest, aNewLevelResetsTheClockButKeepsTheClimateAndScales) {
    clock().scriptWeather = true;
    clock().pause = true;
    clock().time = 5;
    clock().autosaveStamp = 6;
    clock().speedStage = 4;
    clock().frameStep = 9;
    clock().climatType = 1;
    clock().tempScale = 2.0f;
    clock().resetForNewLevel();
    EXPECT_FALSE(clock().scriptWeather);
    EXPECT_FALSE(clock().pause);
    EXPECT_EQ(clock().time, GameTime::newLevelTime);
    EXPECT_EQ(clock().autosaveStamp, GameTime::newLevelTime);
    EXPECT_EQ(clock().speedStage, 1);
    EXPECT_EQ(clock().frameStep, 0u);
    EXPECT_EQ(clock().climatType, 1);
    EXPECT_FLOAT_EQ(clock().tempScale, 2.0f);
}

} // namespace
