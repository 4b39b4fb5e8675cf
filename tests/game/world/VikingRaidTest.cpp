// The viking raid: its timer against the year's raid table, the landing search on an island
// map, the script's ship, the game-log line, its save key and damaged raid tables.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/config/ConfigLoading.h>
#include <game/config/GenerationConfig.h>
#include <game/ui/WindowLogs.h>
#include <game/world/VikingRaid.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr uint16_t raidLand = 128;
constexpr uint64_t raidYearMs = 12000000;

// An island of radius 20 at height 5 in the middle of a sea of the given depth.
std::vector<float> raidIsland(float sea) {
    std::vector<float> heights(raidLand * raidLand, sea);
    for (uint32_t y = 0; y < raidLand; ++y)
        for (uint32_t x = 0; x < raidLand; ++x) {
            const float dx = x - 64.0f, dy = y - 64.0f;
            if (dx * dx + dy * dy <= 400.0f)
                heights[y * raidLand + x] = 5.0f;
        }
    return heights;
}

// The blocked ring of cells around the square 58..69 by 58..69 in the island's middle: the
// square becomes an island of its own.
std::vector<std::pair<int, int>> raidRingCells() {
    std::vector<std::pair<int, int>> ring;
    for (int y = 57; y <= 70; ++y)
        for (int x = 57; x <= 70; ++x)
            if (x == 57 || x == 70 || y == 57 || y == 70)
                ring.emplace_back(x, y);
    return ring;
}

class VikingRaidTest : public LiveWorldTest {
protected:
    VikingRaidTest() {
        raidLandWithNavigation(-5.0f);
        runScript(R"(
            ships = {}
            function GameMap:createVikingShip(start, target, count)
                ships[#ships + 1] = { sx = start.x, sy = start.y, tx = target.x, ty = target.y, n = count }
            end)");
        table = GameConfig::getInstance()->vikingRaidCfgs;
        saved = *table;
        *table = {{100.0f, 1000, 3, 3}, {0.0f, 2000, 1, 1}, {0.0f, 3000, 1, 1}};
        config.damageIgnore = false;
        GameTime::getInstance()->time = 0;
        Game::instance().getGameInfo().startGameInfo.disastersModeActive = true;
    }
    ~VikingRaidTest() override {
        *table = saved;
        Game::instance().getGameInfo().startGameInfo.disastersModeActive = true;
    }

    GameMap& map() { return *GameMap::getInstance(); }
    VikingRaid& raid() { return map().vikingRaid; }
    // The island in a sea of the given depth, with its navigation built.
    void raidLandWithNavigation(float sea) {
        testsupport::setLandHeights(raidLand, raidIsland(sea));
        testsupport::buildMapNavigation();
    }

    std::shared_ptr<Building> addTarget(float x, float y) {
        auto building = std::make_shared<Building>(&config);
        testsupport::placeBuildingAt(*building, x, 5.0f, y);
        building->setCurrentState(4);
        map().addBuilding(building);
        return building;
    }

    int ships() { return std::stoi(scriptNumber("#ships")); }
    std::string scriptNumber(const std::string& expression) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaL_dostring(L, ("return tostring(" + expression + ")").c_str());
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    float shipValue(const std::string& field) { return std::stof(scriptNumber("ships[#ships]." + field)); }

    VikingRaidCfgs* table = nullptr;
    VikingRaidCfgs saved;
    BuildingConfig config;
};

TEST_F(VikingRaidTest, TimerChecksTheYearsEntryAndTheShipLandsOffTheCoast) {
    addTarget(64.0f, 64.0f);
    WindowLogs logs;

    // A new map checks at once and then waits the timeout of year 0.
    raid().update(0);
    ASSERT_EQ(ships(), 1);
    EXPECT_EQ(scriptNumber("ships[1].n"), "3");
    EXPECT_EQ(raid().timeout, 1000u);
    const D3DXVECTOR2 start(shipValue("sx"), shipValue("sy"));
    const D3DXVECTOR2 target(shipValue("tx"), shipValue("ty"));
    // The start lies on the circle of radius sqrt(2) L around the centre, the target 7 cells
    // off the island toward the start.
    EXPECT_NEAR(std::hypot(start.x - 64.0f, start.y - 64.0f), std::sqrt(2.0f) * raidLand, 0.01f);
    const D3DXVECTOR2 toCentre = (D3DXVECTOR2(64.0f, 64.0f) - start) * (1.0f / std::hypot(64.0f - start.x, 64.0f - start.y));
    const D3DXVECTOR2 landing = target + toCentre * 7.0f;
    EXPECT_GT(map().getTerrainHeight(landing.x, landing.y), 0.0f);
    EXPECT_LE(map().getTerrainHeight(landing.x - toCentre.x, landing.y - toCentre.y), 0.0f);
    const std::vector<WindowLogs::Entry> entries = logs.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, LOG_DISASTER);
    EXPECT_EQ(entries[0].colour, LOG_COLOR_WARNING);
    ASSERT_TRUE(entries[0].position.has_value());
    EXPECT_FLOAT_EQ(entries[0].position->x, start.x);
    EXPECT_FLOAT_EQ(entries[0].position->y, start.y);

    // Plain game milliseconds count down; the check comes when they run out.
    raid().update(999);
    EXPECT_EQ(raid().timeout, 1u);
    EXPECT_EQ(ships(), 1);
    raid().update(5000);
    EXPECT_EQ(ships(), 2);
    EXPECT_EQ(raid().timeout, 1000u);

    // Year 1 has its own entry; a year past the table's end takes the last one.
    GameTime::getInstance()->time = raidYearMs;
    raid().update(1000);
    EXPECT_EQ(ships(), 2);
    EXPECT_EQ(raid().timeout, 2000u);
    GameTime::getInstance()->time = 7 * raidYearMs;
    raid().update(2000);
    EXPECT_EQ(raid().timeout, 3000u);
}

TEST_F(VikingRaidTest, CrewSizeComesFromTheTableAndDisastersOffOnlyDrawTheTimeout) {
    addTarget(64.0f, 64.0f);
    struct RaidCrewCase {
        int32_t minCount, maxCount;
        uint32_t low, high;
    };
    // A table with maxCount below minCount sends minCount.
    for (const RaidCrewCase& c : {RaidCrewCase{2, 2, 2, 2}, RaidCrewCase{2, 5, 2, 5}, RaidCrewCase{4, 1, 4, 4}}) {
        (*table)[0] = {100.0f, 500, c.minCount, c.maxCount};
        for (int i = 0; i < 20; ++i) {
            raid().timeout = 0;
            raid().update(10);
            const uint32_t n = static_cast<uint32_t>(shipValue("n"));
            EXPECT_GE(n, c.low) << c.minCount << ".." << c.maxCount;
            EXPECT_LE(n, c.high) << c.minCount << ".." << c.maxCount;
        }
    }
    const int before = ships();
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    raid().timeout = 0;
    raid().update(0);
    EXPECT_EQ(ships(), before);
    EXPECT_EQ(raid().timeout, 500u);
}

TEST_F(VikingRaidTest, NoRaidWithoutATargetBuildingOpenSeaOrAWayToTheBuilding) {
    struct RaidRefusal {
        const char* what;
        float sea;
        bool building;
        bool ignoresDamage;
        bool ownIsland;
    };
    const std::string line = "Can't find place to viking landing";
    int lines = 0;
    for (const RaidRefusal& c : {RaidRefusal{"no building", -5.0f, false, false, false},
                                 RaidRefusal{"only a damage-ignoring building", -5.0f, true, true, false},
                                 RaidRefusal{"shallow water", -0.1f, true, false, false},
                                 RaidRefusal{"building on another island", -5.0f, true, false, true}}) {
        raidLandWithNavigation(c.sea);
        config.damageIgnore = c.ignoresDamage;
        // The building stands on an island of its own inside the coast.
        if (c.ownIsland)
            testsupport::setNavigationCells(raidRingCells(), false);
        std::shared_ptr<Building> building;
        if (c.building)
            building = addTarget(64.0f, 64.0f);
        raid().createVikingShip(2);
        EXPECT_EQ(ships(), 0) << c.what;
        const std::vector<std::string> messages = testsupport::logMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), line), ++lines) << c.what;
        if (building)
            map().removeBuilding(building.get());
    }
    // The same map with a building on the island gets its ship.
    config.damageIgnore = false;
    raidLandWithNavigation(-5.0f);
    addTarget(64.0f, 64.0f);
    raid().createVikingShip(2);
    EXPECT_EQ(ships(), 1);
}

TEST_F(VikingRaidTest, ShippedScriptBringsTheCrewAshoreAsStrangers) {
    addTarget(64.0f, 64.0f);
    test::useShippedBuildingScripts();
    runScript("dofile('" + std::string(BRK_SOURCE_DIR) + "/data/scripts/main.lua')");
    const size_t before = map().pendingLiveObjectCount();
    raid().createVikingShip(3);
    EXPECT_EQ(map().pendingLiveObjectCount(), before + 3);
    EXPECT_FALSE(testsupport::logContains("Can't find place to viking landing"));
}

TEST_F(VikingRaidTest, TimeoutIsSavedOnTheLevelAndTheReleaseStartsAgain) {
    raid().timeout = 4321;
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(map(), saved);
    EXPECT_STREQ(saved.main().attribute("raid_timeout").value(), "4321");
    raid().timeout = 7;
    testsupport::loadSavedSections(map(), saved);
    EXPECT_EQ(raid().timeout, 4321u);
    saved.main().remove_attribute("raid_timeout");
    testsupport::loadSavedSections(map(), saved);
    EXPECT_EQ(raid().timeout, 0u);
    raid().timeout = 99;
    map().releaseMap();
    EXPECT_EQ(raid().timeout, 0u);
}

TEST_F(VikingRaidTest, DamagedRaidTablesGetAClearLineAndNoCrash) {
    // An empty table: the check is skipped with one line, whatever the number of checks.
    table->clear();
    raid().update(0);
    raid().update(0);
    EXPECT_EQ(ships(), 0);
    EXPECT_EQ(raid().timeout, 0u);
    EXPECT_TRUE(testsupport::logHas("Error! No viking raid table (vikingRaidConfig): no raids"));

    // Missing keys read as 0 and are named; maxCount below minCount is raised to it.
    runScript(R"(vikingRaidConfig = {
        { chance = 5, timeout = 100, minCount = 1, maxCount = 2 },
        { chance = 5, minCount = 4 },
    })");
    std::vector<VikingRaidConfig> list;
    ASSERT_TRUE(loadVikingRaidConfig(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].timeout, 0);
    EXPECT_EQ(list[1].maxCount, 4);
    EXPECT_TRUE(testsupport::logHas("Error! vikingRaidConfig entry 2 has no timeout, 0 is used"));
    EXPECT_TRUE(testsupport::logHas("Error! vikingRaidConfig entry 2 has no maxCount, 0 is used"));
    EXPECT_TRUE(testsupport::logHas("Error! vikingRaidConfig entry 2 has maxCount 0 below minCount 4, minCount is used"));
    EXPECT_FALSE(testsupport::logContains("vikingRaidConfig entry 1"));
}

} // namespace
