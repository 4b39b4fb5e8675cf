// The map's side of the statistics and the clock: the heat map of a resource and its bytes,
// the statistics save block, the sun height the clock reads from the map, the start of a new
// level and the release's debug step.
#include "WorldTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"

#include <game/buildings/Building.h>
#include <game/map/FindProfessionCitizenTask.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/save/AsyncSave.h>
#include <game/world/DebugInfo.h>
#include <game/world/GameStatistics.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

using namespace QNL;

namespace {

constexpr uint64_t heatMapDayMs = 600000;
constexpr uint16_t heatMapLand = 16;

// A built building whose consumed resources the test names.
class HeatMapBuilding : public Building {
public:
    bool isConsume(const std::string& name) override { return consumedResources.count(name) != 0; }
    std::set<std::string> consumedResources;
};

std::shared_ptr<HeatMapBuilding> heatMapBuilding(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto building = std::make_shared<HeatMapBuilding>();
    building->setCurrentState(BUILDING_BUILT);
    building->area = BuildingArea::fromCells(x0, y0, x1, y1);
    GameMap::getInstance()->addBuilding(building);
    return building;
}

uint8_t heatMapByte(const std::vector<uint8_t>& bytes, int x, int y) {
    return bytes[static_cast<size_t>(x) + static_cast<size_t>(y) * heatMapLand];
}

// ASCII text of UTF-16 little-endian bytes.
std::string heatMapAscii(const unsigned char* bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char>(bytes[i]);
    return text;
}

// A map with a small landscape, a fresh statistics store and the clock on day 3.
class MapStatisticsTest : public ::testing::Test {
protected:
    // Models for the prefabs a new level places; they outlive the map's release.
    testsupport::CodeMadePrefabs scenePrefabs;

    MapStatisticsTest() {
        worldtest::useTestConfig();
        GameStatistics::destroyInstance();
        testsupport::setLandHeights(heatMapLand, {});
        GameTime::getInstance()->time = 3 * heatMapDayMs + 5;
    }
    ~MapStatisticsTest() override {
        GameMap::getInstance()->releaseMap();
        GameStatistics::destroyInstance();
    }
};

} // namespace

TEST_F(MapStatisticsTest, TheHeatMapTurnsProducersUpAndConsumersDownIntoTextureBytes) {
    const std::shared_ptr<Building> mill = heatMapBuilding(2, 3, 3, 4);
    mill->deposit({{"wood", 5}});
    const std::shared_ptr<HeatMapBuilding> kiln = heatMapBuilding(10, 10, 11, 11);
    kiln->consumedResources = {"wood", "stone"};
    kiln->deposit({{"wood", 6}, {"stone", 4}});
    ASSERT_TRUE(kiln->retrieveResource("wood", 4));
    ASSERT_TRUE(kiln->retrieveResource("stone", 3));

    GameMap::getInstance()->refreshStatisticHeatMap(4, "wood");
    uint16_t size = 0;
    const std::vector<uint8_t> bytes = heatMapValues(size);
    ASSERT_EQ(size, heatMapLand);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(heatMapLand) * heatMapLand);
    // The producer's 5 added is the top, the consumer's 4 removed the bottom.
    EXPECT_EQ(heatMapByte(bytes, 2, 3), 255);
    EXPECT_EQ(heatMapByte(bytes, 3, 4), 255);
    EXPECT_EQ(heatMapByte(bytes, 10, 10), 0);
    EXPECT_EQ(heatMapByte(bytes, 11, 11), 0);
    // A cell beside the consumer takes its value in the blur; a far one stays at the middle.
    EXPECT_EQ(heatMapByte(bytes, 12, 11), 0);
    EXPECT_EQ(heatMapByte(bytes, 15, 0), 127);

    // Only consumers: the whole grid lies in -1..0.
    std::vector<float> grid;
    GameStatistics::getInstance()->fillHeatMap(0, 3, grid, heatMapLand, "stone");
    EXPECT_FLOAT_EQ(*std::min_element(grid.begin(), grid.end()), -1.0f);
    EXPECT_FLOAT_EQ(*std::max_element(grid.begin(), grid.end()), 0.0f);

    // Days after the records, asked by a script: nothing, every byte in the middle.
    GameTime::getInstance()->time = 20 * heatMapDayMs;
    worldtest::scriptedMap("getGameMap():refreshStatisticHeatMap('wood', 2)");
    const std::vector<uint8_t> empty = heatMapValues(size);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](uint8_t b) { return b == 127; }));
}

TEST_F(MapStatisticsTest, TheStatisticsBlockIsCompactedUtf16XmlThatTheLoadReadsBack) {
    // Year 3: the days of year 0 merge per season, year 2 stays per day.
    GameTime::getInstance()->time = 3ull * 12000 * 1000;
    GameStatistics* stats = GameStatistics::getInstance();
    stats->addRecord(7, 9, 0, 4, 4, 0);
    stats->addRecord(7, 9, 1, 2, 0, 2);
    stats->addRecord(7, 9, 40, 3, 1, 0);
    stats->addRecord(7, 9, 41, 5, 2, 0);

    xml_memory_writer writer;
    AsyncSave::writeStatistics(writer);
    ASSERT_GT(writer.written, 2u);
    EXPECT_EQ(writer.written % 2, 0u);
    EXPECT_EQ(writer.buffer[writer.written], 0);
    EXPECT_EQ(heatMapAscii(writer.buffer, writer.written),
              "<?xml version=\"1.0\"?>\n<STATS>\n\t<b u=\"7\">\n\t\t<r u=\"9\">0 4 4 2 28 3 1 0 29 5 2 0</r>\n"
              "\t</b>\n</STATS>\n");

    GameStatistics::destroyInstance();
    ASSERT_TRUE(GameStatistics::getInstance()->load(writer.buffer, writer.written));
    const GameStatistics::Records records = GameStatistics::getInstance()->getRecords(7, 9);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].day, 0);
    EXPECT_EQ(records[0].added, 4);
    EXPECT_EQ(records[0].removed, 2);
    EXPECT_EQ(records[2].day, 41);

    // A broken block is logged; the level goes on without it.
    const char broken[] = {'<', 0, 'S', 0, 'T', 0};
    EXPECT_FALSE(GameStatistics::getInstance()->load(broken, sizeof broken));
    EXPECT_EQ(GameStatistics::getInstance()->getRecords(7, 9).size(), 3u);
}

TEST_F(MapStatisticsTest, TheSunColourFollowsTheHeightOfTheMapsSunDirection) {
    GameTime& clock = *GameTime::getInstance();
    clock.scriptWeather = true;
    clock.scriptRainFall = 15;
    for (const float height : {0.1f, 0.3f, 0.6f, 0.9f}) {
        GameMap::getInstance()->setSunDir(D3DXVECTOR3(0.3f, height, -0.2f));
        EXPECT_EQ(clock.getSunColor(), clock.getSunColor(height)) << height;
        EXPECT_EQ(clock.getSunColorRain(), clock.getSunColorRain(height)) << height;
    }
    EXPECT_GT(clock.getSunColor()[0], 0.0f);
    clock.scriptWeather = false;

    worldtest::scriptedMap("getGameMap():setSunDir(D3DXVECTOR3(1, 0.25, 2))");
    EXPECT_FLOAT_EQ(GameMap::getInstance()->getSunDir().y, 0.25f);
    EXPECT_EQ(worldtest::scriptGlobal("getGameMap():getSunDir().z"), "2");
}

TEST_F(MapStatisticsTest, ANewLevelRestartsTheClock) {
    GameTime& clock = *GameTime::getInstance();
    clock.time = 99999999;
    clock.autosaveStamp = 5;
    clock.speedStage = 4;
    clock.pause = true;
    clock.scriptWeather = true;
    clock.tempScale = 3.0f;
    StartGameInfo start;
    start.customMapPath = "heatmap_level.raw";
    testsupport::writeFlatMap(start.customMapPath, 32, 3.0f, start.customMapInfo);
    Game::instance().getGameInfo().setStartGameInfo(start);
    // The creation's script session runs a main script of the shipped configuration.
    test::writeFile("scripts/main.lua", "");
    test::addShippedConfigToMainScript();
    EXPECT_TRUE(testsupport::createLevelServed());
    Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    EXPECT_EQ(clock.time, GameTime::newLevelTime);
    EXPECT_EQ(clock.autosaveStamp, GameTime::newLevelTime);
    EXPECT_EQ(clock.speedStage, 1);
    EXPECT_FALSE(clock.pause);
    EXPECT_FALSE(clock.scriptWeather);
    EXPECT_FLOAT_EQ(clock.tempScale, 3.0f);
}

TEST_F(MapStatisticsTest, TheReleaseWritesThePathRecordsAndTheRemovalsUnderWay) {
    openLogFile();
    DebugInfo::resetPathTaskInfo();
    const std::shared_ptr<Building> work = heatMapBuilding(1, 1, 2, 2);
    FindProfessionCitizenTask task(work.get());
    task.start();
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_FIND_PROFESSION_CITIZEN].started);
    GameMap::getInstance()->releaseMap();
    DebugInfo::resetPathTaskInfo();

    const std::vector<std::string> messages = testsupport::logMessages();
    const auto general = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("\nGENERAL INFO:", 0) == 0;
    });
    ASSERT_NE(general, messages.end());
    EXPECT_NE(general->find("\n\tpaths task 3: start status: 1 path count: 0"), std::string::npos) << *general;
    EXPECT_NE(general->find("\n\tpaths task 2: start status: 0 path count: 0"), std::string::npos) << *general;
    // The dump before it holds the removals under way.
    const auto dump = std::find_if(messages.begin(), general, [](const std::string& m) {
        return m.rfind("OBJECTS COUNTERS:", 0) == 0;
    });
    ASSERT_NE(dump, general);
    EXPECT_NE(dump->find("\n\tbld remove:0"), std::string::npos) << *dump;
}
