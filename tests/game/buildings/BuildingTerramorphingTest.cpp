// Terramorphing: the work estimates, the cell list with its volumes and work shares, and the
// step that turns construction work into height changes and ends a foundation or an area.
#include "game/buildings/Building.h"
#include "game/buildings/ResourceGroup.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/GameParams.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/HeighTransform.h"
#include "game/terrain/HeightMap.h"

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaStackValue.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// Every vertex asked about takes one height.
class TerraLevelTransform : public HeighTransform {
public:
    explicit TerraLevelTransform(float height) : HeighTransform(CellRect{}, height, 0, false) {}
    float apply(int32_t, int32_t, float) override { return amount; }
};

constexpr uint32_t terraLand = 8;

class TerramorphingTest : public ::testing::Test {
protected:
    TerramorphingTest() : savedParams(terraConfig().params) {
        // P x H = 10: a step of height 2 per 10 work.
        terraSetFactors(5.0f, 10.0f, 2.0f);
        testsupport::defineNoPavements();
        testsupport::setLandHeights(terraLand, std::vector<float>(terraLand * terraLand, 1.0f));
        EventSystem::getInstance()->takeAll();
    }
    ~TerramorphingTest() override {
        GameConfig::getInstance()->params = savedParams;
        testsupport::setLandHeights(0, {});
    }

    // The game configuration over the shipped cfg tables.
    static GameConfig& terraConfig() {
        test::useShippedConfig();
        return *GameConfig::getInstance();
    }

    static void terraSetFactors(float p, float u, float h) {
        GameParams& params = GameConfig::getInstance()->params;
        const auto set = [&](const char* name, float value) {
            const auto at = std::find(GameParams::floatNames.begin(), GameParams::floatNames.end(), name);
            ASSERT_NE(at, GameParams::floatNames.end()) << name;
            params.floatValues[static_cast<size_t>(at - GameParams::floatNames.begin())] = value;
        };
        set("terramorphingWorkPerMeter", p);
        set("terramorphingWorkUnderwaterPerMeter", u);
        set("terramorphingHeightPerUpdate", h);
    }
    static float terraHeight(int x, int y) { return GameMap::getInstance()->getCellHeight(x, y); }
    static void terraSetHeight(int x, int y, float h) {
        GameMap::getInstance()->getHeightMap().getHeights()[static_cast<size_t>(x) + y * terraLand] = h;
    }

    // A building in state 2 over the cells (2, 2)..(3, 3), so the vertices (2, 2)..(4, 4).
    template <class Site = Building>
    std::shared_ptr<Site> terraSite(const BuildingConfig* config, std::vector<TerramorphingCell> cells) {
        auto building = std::make_shared<Site>(config, D3DXVECTOR2(3.0f, 3.0f), 0, 2, 2, 0.0f);
        building->area = BuildingArea::fromCells(2, 2, 3, 3);
        building->terramorphingCells = std::move(cells);
        building->setCurrentState(BUILDING_TERRAMORPHING);
        return building;
    }

    // A kind of pavement, 2 by 2 cells, with a script class.
    static BuildingConfig terraPavementKind(const char* luaClass) {
        BuildingConfig config;
        config.setType(Pavement);
        config.luaClass = luaClass;
        config.width = 2;
        config.length = 2;
        config.durability = 1;
        return config;
    }

    GameParams savedParams;
};

TEST_F(TerramorphingTest, settingTheCellsStoresTheVolumesAndSharesTheWork) {
    terraSetFactors(1.0f, 3.0f, 1.0f);
    Building building;
    building.setCurrentState(BUILDING_CONSTRUCTION);
    const std::vector<TerramorphingCell> cells = {{2.0f, -1.0f, 0.0f, 1, 1}, {3.0f, 1.0f, 0.0f, 2, 1}};
    building.setTerramorphing(&cells);
    EXPECT_EQ(building.getState(), BUILDING_PLACED);
    EXPECT_EQ(building.getWorkMode("terr_u_th"), "1");
    EXPECT_EQ(building.getWorkMode("terr_th"), "4");
    ASSERT_EQ(building.terramorphingCells.size(), 2u);
    // Work 1 x 4 + 3 x 1 = 7: the first cell has 2 above and 1 under water (5), the second 2.
    EXPECT_NEAR(building.terramorphingCells[0].weight, 5.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(building.terramorphingCells[1].weight, 2.0f / 7.0f, 1e-6f);

    // A null list only resets the state; the cells stay.
    building.setCurrentState(BUILDING_CONSTRUCTION);
    building.setTerramorphing(nullptr);
    EXPECT_EQ(building.getState(), BUILDING_PLACED);
    EXPECT_EQ(building.terramorphingCells.size(), 2u);

    // Cells that change nothing keep the weights they came with.
    const std::vector<TerramorphingCell> flat = {{1.0f, 1.0f, 0.25f, 0, 0}};
    building.setTerramorphing(&flat);
    EXPECT_FLOAT_EQ(building.terramorphingCells[0].weight, 0.25f);
    EXPECT_EQ(building.getWorkMode("terr_th"), "0");
}

TEST_F(TerramorphingTest, theVolumeIsSplitAtTheWaterLevel) {
    const struct {
        float from, to, under, above;
    } cases[] = {
        {-1.0f, 2.0f, 1.0f, 2.0f}, {2.0f, -1.0f, 1.0f, 2.0f}, {-3.0f, -1.0f, 2.0f, 0.0f},
        {-2.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 3.0f, 0.0f, 3.0f},  {4.0f, 1.0f, 0.0f, 3.0f},
    };
    for (const auto& c : cases) {
        TerramorphingVolume volume;
        volume.add(c.from, c.to);
        EXPECT_FLOAT_EQ(volume.underWater, c.under) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(volume.aboveWater, c.above) << c.from << " -> " << c.to;
    }
}

TEST_F(TerramorphingTest, theEstimatesListChangedVerticesAndCountSharedOnesByTheList) {
    TerraLevelTransform level(3.0f);
    // Two neighbouring cells: 6 distinct corners, 8 corner visits; each changes by 2 (P = 5).
    const BuildingArea pair = BuildingArea::fromCells(2, 2, 3, 2);
    EXPECT_EQ(calcTerramorphingWorkArea(pair, &level, nullptr), 8u * 2u * 5u);
    std::vector<TerramorphingCell> listed;
    EXPECT_EQ(calcTerramorphingWorkArea(pair, &level, &listed), 6u * 2u * 5u);
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_FLOAT_EQ(listed[0].targetHeight, 3.0f);
    EXPECT_FLOAT_EQ(listed[0].startHeight, 1.0f);
    EXPECT_FLOAT_EQ(listed[0].weight, 0.0f);

    // The rectangle walks x0..x1 + 1, y0..y1 + 1; outside the land a vertex reads -10 and its
    // change lies mostly under water (U = 10): 4 vertices inside, 2 outside.
    std::vector<TerramorphingCell> rect;
    EXPECT_EQ(calcTerramorphingWorkRect(6, 0, 7, 0, &level, &rect), 4u * 2u * 5u + 2u * (10u * 10u + 3u * 5u));
    ASSERT_EQ(rect.size(), 6u);
    EXPECT_FLOAT_EQ(rect[2].startHeight, -10.0f);

    // Unchanged vertices and a missing transform list nothing.
    TerraLevelTransform same(1.0f);
    std::vector<TerramorphingCell> none;
    EXPECT_EQ(calcTerramorphingWorkRect(0, 0, 2, 2, &same, &none), 0u);
    EXPECT_EQ(calcTerramorphingWorkRect(0, 0, 2, 2, nullptr, &none), 0u);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(terraHeight(3, 2), 1.0f);
}

TEST_F(TerramorphingTest, workIsUsedInWholeUnitsAndTheRestWaits) {
    auto site = terraSite(nullptr, {{11.0f, 1.0f, 1.0f, 3, 3}});
    EXPECT_FALSE(site->build(0));
    EXPECT_EQ(site->buildWork, 0u);
    // 25 = two units of 10: height 2 x 2 = 4 toward the target.
    EXPECT_FALSE(site->build(25));
    EXPECT_EQ(site->buildWork, 5u);
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 5.0f);
    // 5 + 4 is still below a unit: no step.
    EXPECT_FALSE(site->build(4));
    EXPECT_EQ(site->buildWork, 9u);
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 5.0f);
    // Vertices without a cell keep their height.
    EXPECT_FLOAT_EQ(terraHeight(2, 2), 1.0f);
    EXPECT_EQ(site->getState(), BUILDING_TERRAMORPHING);
}

TEST_F(TerramorphingTest, theMaterialPilesOnTheGroundFollowTheShapedTerrain) {
    BuildingConfig config;
    config.width = 2;
    config.length = 2;
    auto site = terraSite(&config, {{11.0f, 1.0f, 1.0f, 3, 3}});
    // One pile on the ground at the shaped vertex, one that keeps its own height.
    site->materialsGroup = new ResourceGroup(0.0f, D3DXVECTOR3(3.0f, 1.0f, 3.0f), 1, 1, 1, 5, true, 0.0f, 0.0f);
    site->outputGroup = new ResourceGroup(0.0f, D3DXVECTOR3(3.0f, 7.0f, 3.0f), 1, 1, 1, 5, false, 0.0f, 0.0f);
    ASSERT_FLOAT_EQ(site->materialsGroup->getPack(0)->getPos().y, 1.0f);
    EXPECT_FALSE(site->build(20));
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 5.0f);
    EXPECT_FLOAT_EQ(site->materialsGroup->getPack(0)->getPos().y, 5.0f);
    EXPECT_FLOAT_EQ(site->outputGroup->getPack(0)->getPos().y, 7.0f);
}

TEST_F(TerramorphingTest, aFinishedFoundationGoesToConstructionWithoutCells) {
    BuildingConfig config;
    config.width = 2;
    config.length = 2;
    config.buildTime = 100;
    config.durability = 10;
    // The second cell weighs nothing and the third is already there: neither holds it back.
    auto site = terraSite(&config, {{3.0f, 1.0f, 1.0f, 3, 3}, {9.0f, 1.0f, 1e-5f, 2, 3}, {1.00005f, 1.0f, 0.0f, 4, 4}});
    EXPECT_TRUE(site->needsTerramorphing());
    EXPECT_FALSE(site->isTerramorphingOnly());
    EXPECT_TRUE(site->build(13));
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 3.0f);
    EXPECT_EQ(site->getState(), BUILDING_CONSTRUCTION);
    EXPECT_TRUE(site->terramorphingCells.empty());
    EXPECT_EQ(site->buildWork, 0u);
    EXPECT_FALSE(site->hasFlag(WORKED));
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        EXPECT_NE(event.id, 10);
}

TEST_F(TerramorphingTest, aFinishedAreaIsRemovedAnnouncedAndFreesThePilesWaitingForIt) {
    GameMap* map = GameMap::getInstance();
    auto site = terraSite(nullptr, {{2.0f, 1.0f, 1.0f, 3, 3}});
    map->addBuilding(site);
    site->addWaitingStorage(77);
    map->freeResourceOuts.clear();
    EXPECT_TRUE(site->isTerramorphingOnly());
    EXPECT_TRUE(site->build(10));
    EXPECT_TRUE(site->hasFlag(WORKED));
    EXPECT_EQ(map->freeResourceOuts, std::vector<ObjectUID>{77});
    EXPECT_TRUE(site->getWaitingStorages().empty());
    map->freeResourceOuts.clear();
    bool announced = false;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        if (event.id == 10 && event.text == "terramorphing" && event.uid == site->getUID())
            announced = true;
    EXPECT_TRUE(announced);
    map->realRemoveBuildings();
    const auto& buildings = map->getBuildings();
    EXPECT_EQ(std::find(buildings.begin(), buildings.end(), site), buildings.end());
}

TEST_F(TerramorphingTest, aVertexUnderWaterIsFishedAndRisesAtTheUnderwaterRate) {
    GameMap* map = GameMap::getInstance();
    terraSetHeight(3, 3, -1.0f);
    map->calcFishBits();
    HeightMap& heights = map->getHeightMap();
    heights.restartDistanceField = false;
    // Under water a step is scaled by P / U = 0.5: one unit moves it by 1, not 2.
    auto site = terraSite(nullptr, {{5.0f, -1.0f, 1.0f, 3, 3}});
    EXPECT_FALSE(site->build(10));
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 0.0f);
    EXPECT_TRUE(heights.restartDistanceField);
    EXPECT_FALSE(map->hasFish(3, 3));
    // Height 0 still counts as under water.
    EXPECT_FALSE(site->build(10));
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 1.0f);
    // Above water the full step applies and the water is not touched.
    heights.restartDistanceField = false;
    EXPECT_FALSE(site->build(10));
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 3.0f);
    EXPECT_FALSE(heights.restartDistanceField);
}

TEST_F(TerramorphingTest, aUnitBelowOneStillConsumesWork) {
    terraSetFactors(0.5f, 0.0f, 0.5f);
    auto site = terraSite(nullptr, {{3.0f, 1.0f, 1.0f, 3, 3}});
    EXPECT_FALSE(site->build(2));
    EXPECT_EQ(site->buildWork, 0u);
    EXPECT_FLOAT_EQ(terraHeight(3, 3), 2.0f);
}

// A site whose first type query once test::ScriptRendezvous is armed meets the script thread
// of a deadlock test: the end of its terramorphing asks for the type first.
class TerraRendezvousSite : public Building {
public:
    using Building::Building;
    int32_t getType() const override {
        test::ScriptRendezvous::call(nullptr);
        return Building::getType();
    }
};

// A script session whose pavement classes answer "getSavedBuildWork" with a number, with a
// text and with a number below 0.
class TerramorphingPavementTest : public TerramorphingTest {
protected:
    TerramorphingPavementTest() {
        openLogFile();
        test::writeFile("scripts/main.lua",
                        "local saved = regMeta('TerraPavement', Building) "
                        "saved.getSavedBuildWork = function(self) return 42 end "
                        "local silent = regMeta('TerraPavementSilent', Building) "
                        "silent.getSavedBuildWork = function(self) return 'none' end "
                        "local below = regMeta('TerraPavementBelowZero', Building) "
                        "below.getSavedBuildWork = function(self) return -5 end "
                        "local own = regMeta('TerraPavementOwnWork', Building) "
                        "own.getSavedBuildWork = function(self) self:repair(1) self:build(1) return 42 end");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
        terraSetFactors(5.0f, 10.0f, 2.0f);
    }
};

// A work below 0 would read as one beyond any build time and finish the pavement the moment its
// materials are in: it starts at 0, with an error line.
TEST_F(TerramorphingPavementTest, aFinishedPavementFoundationStartsAtTheWorkItsScriptSaved) {
    const struct {
        const char* luaClass;
        uint32_t work;
        bool logged;
    } cases[] = {{"TerraPavement", 42u, false},
                 {"TerraPavementSilent", 0u, false},
                 {"TerraPavementBelowZero", 0u, true}};
    for (const auto& c : cases) {
        const BuildingConfig config = terraPavementKind(c.luaClass);
        auto building = terraSite(&config, {{2.0f, 1.0f, 1.0f, 3, 3}});
        EXPECT_TRUE(building->build(10)) << c.luaClass;
        EXPECT_EQ(building->buildWork, c.work) << c.luaClass;
        EXPECT_EQ(building->getState(), BUILDING_CONSTRUCTION) << c.luaClass;
        EXPECT_EQ(testsupport::logHas("Error! Building.getSavedBuildWork: [-5] for building [] u [" +
                                      std::to_string(building->getUID()) +
                                      "] is below 0: its construction starts at 0"),
                  c.logged)
            << c.luaClass;
    }
}

// The end of a pavement foundation asks its script for the saved work, and the end of an area
// with listeners tells them of the workers and animals sent away. Run by the map's work while a
// script thread holds the state lock over a call that repairs that building, both finish.
TEST_F(TerramorphingPavementTest, theEndOfTerramorphingAndARepairUnderTheStateLockBothFinish) {
    const BuildingConfig config = terraPavementKind("TerraPavement");
    const struct {
        const char* name;
        const BuildingConfig* config;
        unsigned int stateAfter;
        uint32_t workAfter;
        bool removed;
    } cases[] = {{"a pavement foundation", &config, BUILDING_CONSTRUCTION, 42u, false},
                 {"an area with listeners", nullptr, BUILDING_TERRAMORPHING, 0u, true}};
    // The removal of each site asks the map's script for pavements.
    testsupport::defineNoPavements();
    GameMap* map = GameMap::getInstance();
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto site = terraSite<TerraRendezvousSite>(c.config, {{2.0f, 1.0f, 1.0f, 3, 3}});
        site->setEventNotifications(true);
        map->addBuilding(site);
        {
            LuaMutexGuard lock(L);
            luaPush(L, static_cast<const ILuaClass*>(site.get()));
            lua_setglobal(L, "site");
        }
        bool built = false;
        const std::string repaired = test::workAndChunkUnderStateLock([&] { built = site->build(10); },
                                                                      "site:repair(1) return 'repaired'");
        EXPECT_TRUE(built);
        EXPECT_EQ(repaired, "repaired");
        EXPECT_EQ(site->getState(), c.stateAfter);
        EXPECT_EQ(site->buildWork, c.workAfter);
        EXPECT_EQ(site->hasFlag(WORKED), c.removed);
        test::scriptResultText("site = nil");
        map->removeBuildingOnUpdate(*site);
        map->realRemoveBuildings();
    }
}

// A saved-work script that repairs its own pavement and reports work on it: the work that ends
// the foundation returns, on a thread of its own so that a hang fails the test.
TEST_F(TerramorphingPavementTest, aSavedWorkScriptThatRepairsOrBuildsItsOwnPavementReturns) {
    const BuildingConfig config = terraPavementKind("TerraPavementOwnWork");
    auto building = terraSite(&config, {{2.0f, 1.0f, 1.0f, 3, 3}});
    bool built = false;
    std::future<void> done = std::async(std::launch::async, [&] { built = building->build(10); });
    test::expectBothFinish(done, done);
    EXPECT_TRUE(built);
    EXPECT_EQ(building->getState(), BUILDING_CONSTRUCTION);
    // The script's own work came while the foundation was ending: it is refused.
    EXPECT_EQ(building->buildWork, 42u);
}

} // namespace
