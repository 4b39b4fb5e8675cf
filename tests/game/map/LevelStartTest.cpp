// A new level from a prepared map, made on a level thread: the old level released, a fresh
// script session, the start point, the levelled landing, the resources scattered on dry land
// outside the landing place and the navigation built over the land.
#include "tests/game/map/FirstYearSupport.h"
#include "tests/game/map/LevelStartMapFixture.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NewGameTestSupport.h"

#include <Navigation/MapQuadTree.h>
#include <game/buildings/PlantCell.h>
#include <game/citizens/Human.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/GameFlow.h>
#include <game/render/Landscape.h>
#include <game/save/SaveFileHeader.h>
#include <game/render/CrowRender.h>
#include <game/render/GullRender.h>
#include <game/terrain/HeightMap.h>
#include <game/world/Animal.h>
#include <game/world/Game.h>
#include <game/world/GameFrameUpdate.h>
#include <game/world/GameResourcesGrid.h>
#include <game/world/GameTime.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

class LevelStartTest : public LevelStartMapTest {
protected:
    // The settlers who died (and with homeless, those without a house), "[name role]" each.
    static std::string lostSettlers(const ObjectList<Human>& settlers, bool homeless) {
        std::string lost;
        for (const auto& settler : settlers)
            if (settler->getHealth() == 0 || settler->isDieStatus() || (homeless && !settler->getHouse()))
                lost += "[" + settler->getName() + " " + settler->getWorkRole() + "]";
        return lost;
    }

    std::vector<D3DXVECTOR2> positions() {
        std::vector<D3DXVECTOR2> all;
        for (const auto& source : map().bigResourceGrid->getResources())
            all.push_back(source.getPos());
        return all;
    }
    // The level's resources and wild animals, one line each, in their lists' order.
    std::vector<std::string> contents() {
        std::vector<std::string> lines;
        for (const ResourceGridBase* grid : {map().bigResourceGrid.get(), map().smallResourceGrid.get()})
            for (const auto& source : grid->getResources())
                lines.push_back(source.getCfg()->getName() + " " + std::to_string(source.getPos().x) + " " +
                                std::to_string(source.getPos().y) + " " + std::to_string(source.getLifeTime()));
        for (const auto& animal : map().getWildAnimals())
            lines.push_back(animal->getConfig()->name + " " + std::to_string(animal->getPos().x) + " " +
                            std::to_string(animal->getPos().y) + " " + std::to_string(animal->getAge()) + " " +
                            std::to_string(animal->isMale()));
        return lines;
    }
};

} // namespace

TEST_F(LevelStartTest, TheSameSeedGivesTheSameResourcesAndAnimals) {
    // The shipped wild kinds, one wanted per disc of radius 8: 64^2 / (8 x 3.14 x 8) = 20.
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nconfig.ecosystemAnimalDisplacementRadius = 8\nconfig.ecosystemAnimalRadius = 10\n"
           "config.ecosystemAnimalK = 0\n";
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_EQ(map().getLandSize(), 64);
    // (1024 / 64)^2: the ecosystem's periods in proportion to the land's area.
    EXPECT_FLOAT_EQ(QNL::Game::instance().getGameInfo().getEcosystemTimeCoeficient(), 256.0f);
    EXPECT_EQ(map().getStartPoint().x, 32);
    EXPECT_EQ(map().getStartPoint().y, 30);
    const std::vector<std::string> first = contents();
    // 64^2 x 2% pines and 64^2 x 0.5% rocks at most, all on dry land.
    EXPECT_LE(positions().size(), 81u + 20u);
    EXPECT_GE(positions().size(), 60u);
    for (const D3DXVECTOR2& p : positions())
        EXPECT_GT(map().getTerrainHeight(p.x, p.y), 0.0f) << p.x << ", " << p.y;
    EXPECT_GE(map().getWildAnimals().size(), 1u);
    EXPECT_LE(map().getWildAnimals().size(), 20u);
    EXPECT_TRUE(testsupport::logHas("generated " + std::to_string(map().getWildAnimals().size()) + "/20 animals"));
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_EQ(contents(), first);
}

// The wild kinds keep no house and lose no satiety or water, but their needs start at the
// kinds' maxima: a kind without them would count as starved and die on the first step.
TEST_F(LevelStartTest, TheShippedWildAnimalsLiveOnAfterTheLevelStarts) {
    test::useShippedBuildingScripts();
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    map().addNewLiveObjects();
    const auto animals = map().getWildAnimals();
    ASSERT_GE(animals.size(), 1u);
    testsupport::playMildWeather(20, [](int) { return false; });
    std::string starved;
    for (const auto& animal : animals)
        if (animal->getSatiety() == 0 || animal->getWaterSatiety() == 0 || animal->isDieingTask())
            starved += "[" + animal->getConfig()->name + " satiety " + std::to_string(animal->getSatiety()) +
                       " water " + std::to_string(animal->getWaterSatiety()) + "]";
    EXPECT_EQ(starved, "");
}

// A loaded save keeps its terrain layers when its layer block holds one byte a cell of the
// land; any other size (a save without the block) has them made again from the splat rules.
TEST_F(LevelStartTest, ALoadedLevelsTerrainLayersAreMadeAgainUnlessTheSaveHoldsThemAll) {
    ASSERT_TRUE(testsupport::createLevelServed());
    Landscape* land = map().getLandscape();
    ASSERT_NE(land, nullptr);
    const uint8_t splat = land->computeLayer(10, 10);
    const uint8_t other = static_cast<uint8_t>((splat + 1) % 21);
    const uint32_t side = land->getLandSize();
    for (const uint32_t stored : {side * side, 0u, side * side - 1, side * side + 1}) {
        SCOPED_TRACE(stored);
        land->setLayerRect(10, 10, 10, 10, other);
        ASSERT_EQ(land->getLayer(10, 10), other);
        SaveFileHeader header{};
        header.init();
        header.textures.unpackedSize = stored;
        prepareGameStage = 1;
        const bool made = regenerateTerrainLayers(header);
        EXPECT_EQ(made, stored != side * side);
        EXPECT_EQ(prepareGameStage.load(), made ? 3 : 1);
        EXPECT_EQ(land->getLayer(10, 10), made ? splat : other);
    }
    prepareGameStage = 0;
}

// The level thread paints a new land's ground by the splat rules, not all of it layer 0 (sand),
// and grass grows where the ground is a grass layer.
TEST_F(LevelStartTest, TheLevelThreadPaintsTheNewLandsGroundAndGrowsGrassOnItsGrassLayers) {
    testsupport::prepareLevelCreation();
    std::atomic<bool> done{false};
    GameMap::getInstance();
    // As after the new-game window's "ok": the game flow is creating.
    setGameState(GAME_STATE_CREATING);
    std::thread level([&done] {
        levelCreateThread();
        done = true;
    });
    const bool served = testsupport::serveLevelCreation([&done] { return done.load(); });
    level.join();
    prepareGameStage = 0;
    setGameState(GAME_STATE_MENU);
    ASSERT_TRUE(served);
    Landscape* land = map().getLandscape();
    ASSERT_NE(land, nullptr);
    const int32_t side = static_cast<int32_t>(land->getLandSize());
    const std::vector<uint8_t>& grass = map().getGrassHeightMap();
    ASSERT_EQ(grass.size(), static_cast<size_t>(side) * side);
    size_t grassy = 0;
    for (int32_t y = 1; y < side - 1; y += 3)
        for (int32_t x = 1; x < side - 1; x += 3) {
            const uint8_t layer = land->getLayer(x, y);
            ASSERT_EQ(layer, land->computeLayer(x, y)) << x << "," << y;
            const bool grows = getLandscapeLayerTextures()[layer].grass && map().getCellType(x, y) == 1;
            EXPECT_EQ(grass[static_cast<size_t>(y) * side + x], grows ? 255 : 0) << x << "," << y;
            grassy += grows ? 1 : 0;
        }
    EXPECT_GT(grassy, 0u) << "the shipped rules give the dry land grass";
}

TEST_F(LevelStartTest, TheNewLevelsNavigationIsBuiltWithTheWaterCellsBlocked) {
    ASSERT_TRUE(testsupport::createLevelServed());
    const MapQuadTree* tree = map().getQuadTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->optimizedRoot, nullptr);
    EXPECT_FALSE(g_pathfinderBuildingState.load());
    PathfindingA::UpdatingZone zone;
    EXPECT_FALSE(map().getPathfinder()->getUpdatingZone(zone)) << "nothing left for the frame job";
    // 63 x 63 cells; a cell with a corner in the water (x <= 7) is blocked, and so is the
    // tree's column and row beyond the grid.
    int wrong = 0;
    for (int y = 0; y <= 63; ++y)
        for (int x = 0; x <= 63; ++x) {
            const bool dry = x >= 8 && x < 63 && y < 63;
            const bool leaf = tree->findQuad(D3DXVECTOR2(x + 0.5f, y + 0.5f)) != nullptr;
            wrong += leaf != dry ? 1 : 0;
            if (x < 63 && y < 63)
                wrong += map().isCellPassable(x, y) != dry ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(testsupport::logHas("start pathfinding build"));
    EXPECT_TRUE(testsupport::logHas("end pathfinding build"));
    // The new land's fish: on every vertex at or below the water line, on no other.
    const HeightMap& heights = map().getHeightMap();
    int fishWrong = 0, fish = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const bool water = heights.getSample(static_cast<int>(x), static_cast<int>(y)) <= 0.0f;
            fish += map().hasFish(x, y) ? 1 : 0;
            fishWrong += map().hasFish(x, y) != water ? 1 : 0;
        }
    EXPECT_GE(fish, 8 * 64) << "the sea at x <= 7";
    EXPECT_EQ(fishWrong, 0);
}

// The level's creation makes the crows and gulls afresh, sized to the land (one each on 64).
TEST_F(LevelStartTest, ANewLevelGetsItsOwnFlocksOfCrowsAndGulls) {
    CrowRender::releaseInstance();
    GullRender::releaseInstance();
    ASSERT_TRUE(testsupport::createLevelServed());
    ASSERT_TRUE(CrowRender::hasInstance());
    ASSERT_TRUE(GullRender::hasInstance());
    for (const BirdRender* flock : {static_cast<BirdRender*>(CrowRender::getInstance()),
                                    static_cast<BirdRender*>(GullRender::getInstance())}) {
        ASSERT_EQ(flock->birds.size(), 1u);
        EXPECT_TRUE(flock->birds.front().character);
    }
}

// Any displacement radius keeps two wild animals off one cell: a tiny one asks for one a cell
// of the 64 x 64 land, each with its 50 attempts (no tree test passes, so none is made).
TEST_F(LevelStartTest, ATinyDisplacementRadiusWantsOneAnimalACellAtMost) {
    const struct {
        const char* radius;
        const char* why;
    } cases[] = {
        {"0.003896907", "50 attempts for each of the 85899408 animals of the disc count wrap to 3104"},
        {"1e-30", "the disc's area is below the smallest float"},
    };
    for (const auto& c : cases) {
        std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
            << "\nconfig.ecosystemAnimalDisplacementRadius = " << c.radius << "\nconfig.ecosystemAnimalK = 1000000\n";
        ASSERT_TRUE(testsupport::createLevelServed()) << c.radius;
        const std::vector<std::string> lines = testsupport::logMessages();
        const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                       [](const std::string& line) { return line.rfind("generated ", 0) == 0; });
        ASSERT_NE(last, lines.rend()) << c.radius;
        EXPECT_EQ(*last, "generated 0/4096 animals") << c.radius << ": " << c.why;
        EXPECT_TRUE(map().getWildAnimals().empty()) << c.radius;
    }
}

TEST_F(LevelStartTest, TheOldLevelAndItsScriptStateGoBeforeTheNewLevelIsMade) {
    makeHouse(20.5f, 20.5f);
    runScript("leftover = 1");
    // No displacement radius: no wild animals are wanted, and none is divided by it.
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nconfig.ecosystemAnimalDisplacementRadius = 0\n";
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_TRUE(map().getBuildings().empty());
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    EXPECT_EQ(machine->getGlobalString("leftover"), "");
    EXPECT_EQ(machine->getGlobalString("SCENARIO_OPTIONS"), "{}");
    // The session ran the working folder's main script, which set the tables read since.
    EXPECT_GE(machine->threadStates.size(), 1u);
    const std::vector<std::string> lines = testsupport::logMessages();
    const auto find = [&lines](const std::string& prefix, std::vector<std::string>::const_iterator from) {
        return std::find_if(from, lines.end(), [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    auto at = lines.cbegin();
    for (const char* step :
         {"START LEVEL CREATE (mem: ", "startNewGameSession", "startNewGameSession done", "initMap with custom map",
          "startMapInitialization", "finishMapInitialization", "start pathfinding build", "end pathfinding build",
          "Generate 101 objects on map", "Generate ", "Generate ", " tests for placing 101 objects", "big resources: ",
          "generated 0/0 animals", "start remove resources", "end remove resources", "END CREATE LEVEL (mem: "}) {
        at = step[0] == ' ' ? std::find_if(at, lines.cend(),
                                           [step](const std::string& line) {
                                               return line.find(step) != std::string::npos;
                                           })
                            : find(step, at);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << step;
        ++at;
    }
}

// A scenario's transfer data reaches the new session, and its level director, as a table.
TEST_F(LevelStartTest, TheTransferDataReachesTheLevelDirectorAsATable) {
    Game::instance().getGameInfo().setTransferData("{ gold = 5, names = { 'a', \"b\" }, settlement = false }");
    ASSERT_TRUE(testsupport::createLevelServed());
    Game::instance().getGameInfo().setTransferData("");
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    EXPECT_EQ(machine->getGlobalString("SCENARIO_OPTIONS"), "{}");
    runScript("local t = stringToTable(TRANSFER_DATA)\n"
              "probe = t.gold .. t.names[1] .. t.names[2] .. tostring(t.settlement)\n"
              "probeEmpty = tostring(next(stringToTable('')) == nil and next(stringToTable('{ broken')) == nil)\n"
              "probeDirector = levelDirectorLastSettlement.buildings .. '/' .. levelDirectorLastSettlement.citizens");
    EXPECT_EQ(machine->getGlobalString("probe"), "5abfalse");
    EXPECT_EQ(machine->getGlobalString("probeEmpty"), "true");
    EXPECT_EQ(machine->getGlobalString("probeDirector"), "0/0");
}

// A settlement asked for in the transfer data: the shipped level director lays it out around
// the map's start point, which scripts read as whole numbers.
TEST_F(LevelStartTest, TheShippedLevelDirectorStartsTheSettlementAtTheStartPoint) {
    test::useShippedBuildingScripts();
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nrequire 'scripts/buildings'\nrequire 'scripts/citizens'\n";
    Game::instance().getGameInfo().setTransferData(
        "{ settlement = { buildings = { { name = 'Well', dx = 0, dy = 6, angle = 0 } }, citizens = 2 } }");
    ASSERT_TRUE(testsupport::createLevelServed());
    Game::instance().getGameInfo().setTransferData("");
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    runScript("local p = getGameMap():getStartPoint()\n"
              "probeStart = p.x .. ',' .. p.y\n"
              "probeSettlement = levelDirectorLastSettlement.buildings .. '/' .. levelDirectorLastSettlement.citizens");
    const GameMap::StartPoint start = map().getStartPoint();
    EXPECT_EQ(machine->getGlobalString("probeStart"), std::to_string(start.x) + "," + std::to_string(start.y));
    EXPECT_EQ(machine->getGlobalString("probeSettlement"), "1/2");
}

TEST_F(LevelStartTest, EachGenerationEntryMakesItsSourcesOrStaticObjectsWithinTwentyAttemptsAnObject) {
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app) << R"(
resSourcesConfig = {
    pine = { prefabs = 'models/trees/pine.prefab', class = 'logs', resourceOut = 'logs', radius = 1.5, growTime = 301 },
    herb_patch = { prefabs = 'models/plants/herbs.prefab', class = 'herbs', resourceOut = 'herbs', radius = 0.4 },
    pebbles = { prefabs = 'models/rocks/pebbles.prefab', class = 'stone', radius = 0.5 },
}
resGenConfig = {
    pine = { percent = 1 },
    herb_patch = { percent = 0.5 },
    pebbles = { percent = 0.25 },
}
resGenConfig.pine.hMin = 3
resGenConfig.herb_patch.percent = 0
)";
    ASSERT_TRUE(testsupport::createLevelServed());
    // 64^2 x 1%: 40 pines wanted; the land is nowhere above height 3.
    EXPECT_TRUE(testsupport::logHas("Generate 0/40 instances of [pine] with attempts count 800/800"));
    EXPECT_TRUE(testsupport::logHas("Generate 0/0 instances of [herb_patch] with attempts count 0/0"));
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 0u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 0u);
    // Pebbles yield nothing: static objects in the scene, never grid entries.
    const auto pebbles = map().staticObjects.find("pebbles");
    ASSERT_NE(pebbles, map().staticObjects.end());
    EXPECT_GE(pebbles->second.size(), 5u);
    EXPECT_LE(pebbles->second.size(), 10u);
    for (const GameMap::StaticObject& object : pebbles->second) {
        EXPECT_EQ(object.height, 0.0f);
        EXPECT_TRUE(testsupport::holdsBrush(object.brush));
        EXPECT_GE(object.angle, 0.0f);
        EXPECT_LT(object.angle, 6.2832f);
    }
}

// A new game's first house: placed beside the default settlement, it gets builders, its
// materials come from the settlement's barn and it is finished through the map's own update.
TEST_F(LevelStartTest, TheFirstHouseOfANewGameIsBuiltFromTheBarnsStock) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    buildHouseFromTheBarn([this] {
        std::string roles;
        for (const auto& citizen : map().getCitizens())
            roles += "[" + citizen->getWorkRole() + "]";
        return roles;
    });
}

// A new game's citizens live in the settlement's houses and eat from the granary's stock,
// which their houses fetch: half a game hour, three times as long as a citizen lasts without
// a meal. Nothing brings bread in: what the granary lost of it was eaten.
TEST_F(LevelStartTest, ANewGamesCitizensEatFromTheGranarysStock) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::shared_ptr<Building> granary = testsupport::findBuilding("Granary");
    ASSERT_NE(granary, nullptr);
    map().addNewLiveObjects();
    const auto settlers = map().getCitizens();
    ASSERT_EQ(settlers.size(), 8u);
    const uint32_t bread = granary->getResourceCount("bread");
    EXPECT_GT(bread, 0u);
    testsupport::playMildWeather(3600, [](int) { return false; });
    EXPECT_EQ(lostSettlers(settlers, true), "");
    EXPECT_GE(map().getCitizens().size(), settlers.size());
    EXPECT_LT(granary->getResourceCount("bread"), bread);
}

// Fifty game minutes with the granary down to 40 loaves and 60 berries: on that alone the first
// settler starves after 45 and nearly all are dead at 50. The gatherers of the settlement's hut
// pick berries around it and bring them to the granary, and every settler is alive.
TEST_F(LevelStartTest, ANewGamesGatherersKeepTheSettlementFedPastTheGranarysStartingStock) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::shared_ptr<Building> granary = testsupport::findBuilding("Granary");
    const std::shared_ptr<Building> hut = testsupport::findBuilding("Gatherer");
    ASSERT_NE(granary, nullptr);
    ASSERT_NE(hut, nullptr);
    granary->setResourceCount("bread", 40);
    granary->setResourceCount("berries", 60);
    map().addNewLiveObjects();
    const auto settlers = map().getCitizens();
    ASSERT_EQ(settlers.size(), 8u);
    EXPECT_EQ(hut->getWorkerCount(), 2u);
    // What the granary gains between two steps came in; the houses only take from it.
    uint32_t berries = granary->getResourceCount("berries"), cameIn = 0;
    testsupport::playMildWeather(6000, [&](int) {
        const uint32_t now = granary->getResourceCount("berries");
        cameIn += now > berries ? now - berries : 0;
        berries = now;
        return false;
    });
    EXPECT_EQ(lostSettlers(settlers, false), "");
    EXPECT_GE(map().getCitizens().size(), settlers.size());
    // More than the 60 berries and 40 loaves it started with.
    EXPECT_GE(cameIn, 100u);
    EXPECT_GT(granary->getResourceCount("berries"), 0u);
}

// The village's stock that the citizens' errands ask for (tools, clothes, fuel) is what the
// working stores hold, recounted every game second: the goods in a house do not count.
TEST_F(LevelStartTest, TheVillagesStockIsWhatItsStoresHoldRecountedEveryGameSecond) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    const std::shared_ptr<Building> granary = testsupport::findBuilding("Granary");
    const std::shared_ptr<Building> house = testsupport::findBuilding("House");
    ASSERT_TRUE(barn && granary && house);
    house->setResourceCount("firewood", 4);
    const auto halfSecond = [] { testsupport::playMildWeather(1, [](int) { return false; }); };
    halfSecond();
    const GameInfo& info = Game::instance().getGameInfo();
    EXPECT_EQ(info.getResourceStored("logs"), static_cast<int32_t>(barn->getResourceCount("logs")));
    EXPECT_EQ(info.getResourceStored("bread"), static_cast<int32_t>(granary->getResourceCount("bread")));
    const uint32_t firewood = barn->getResourceCount("firewood");
    EXPECT_EQ(info.getResourceStored("firewood"), static_cast<int32_t>(firewood));
    barn->setResourceCount("firewood", firewood + 7);
    halfSecond();
    EXPECT_EQ(info.getResourceStored("firewood"), static_cast<int32_t>(firewood)) << "half a second after the count";
    halfSecond();
    EXPECT_EQ(info.getResourceStored("firewood"), static_cast<int32_t>(firewood + 7));
}

// The fuel chain in the frost: a woodshed beside the default settlement, with one chopper,
// splits the barn's logs into firewood and carries it to the barn, whence the residents bring
// it home, and a house burns it. Nothing else in the shipped game makes firewood: the barn's
// starting firewood is taken away first.
TEST_F(LevelStartTest, AWoodshedsFirewoodFromTheBarnsLogsHeatsAHouseInTheFrost) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(barn, nullptr);
    barn->setResourceCount("firewood", 0);
    EXPECT_EQ(barn->getResourceCount("coal"), 0u);
    const std::shared_ptr<Building> shed = testsupport::placeSite("Woodshed");
    ASSERT_NE(shed, nullptr);
    ASSERT_TRUE(shed->instantlyBuild());
    EXPECT_EQ(shed->getCraftRecipes(), std::vector<std::string>{"firewood"});
    map().addNewLiveObjects();
    ASSERT_TRUE(map().changeProfession("woodchopper", 1, shed.get()));
    ASSERT_EQ(shed->getWorkerCount(), 1u);
    const uint32_t logs = barn->getResourceCount("logs");
    std::vector<std::shared_ptr<Building>> houses;
    for (const auto& building : map().getBuildings())
        if (building->getType() == House)
            houses.push_back(building);
    ASSERT_EQ(houses.size(), 2u);
    // The most firewood the barn held, and whether a house got some and burnt it.
    uint32_t barnFirewood = 0;
    bool carriedHome = false, heated = false;
    testsupport::playAtTemperature(-5.0f, 1200, [&](int) {
        barnFirewood = std::max(barnFirewood, barn->getResourceCount("firewood"));
        for (const auto& house : houses) {
            carriedHome = carriedHome || house->getResourceCount("firewood") > 0;
            heated = heated || house->getHeatingTimer() > 0;
        }
        return heated;
    });
    EXPECT_GT(barnFirewood, 0u) << "the woodshed's firewood reached the barn";
    EXPECT_TRUE(carriedHome);
    EXPECT_TRUE(heated);
    EXPECT_LT(barn->getResourceCount("logs"), logs);
}

// A careful player's script (the woodcutter, field, houses, fisher's hut, woodshed, gatherers'
// huts and stores it places through the map script's calls, and their crews) plays the first
// two game days (1,200 game seconds) in half-second steps: its sites are built, nobody of the
// start dies and the stores grow: the granary ends with more food and the barn with more logs
// than they started with, though the sites and the woodshed took logs from it. The field's
// farmer has sown every cell, and the fisher's catch has come into the granary.
TEST_F(LevelStartTest, TheCarefulPlayersScriptKeepsTheSettlementAliveAndItsStoresGrowingInTheFirstDays) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    ASSERT_EQ(testsupport::loadFirstYearPlayer(), "");
    testsupport::FirstYear year;
    ASSERT_EQ(year.settlers.size(), 8u);
    const std::shared_ptr<Building> granary = testsupport::findBuilding("Granary");
    const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(granary, nullptr);
    ASSERT_NE(barn, nullptr);
    const auto food = [&granary] { return granary->getResourceCount("berries") + granary->getResourceCount("bread"); };
    const uint32_t foodAtStart = food(), logsAtStart = barn->getResourceCount("logs");
    GameTime* clock = GameTime::getInstance();
    clock->scriptWeather = true;
    clock->scriptTemperature = 15.0f;
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    testsupport::StoreIntake intake("Granary", {"fish"});
    ASSERT_TRUE(year.play(2 * GameTime::dayMs, 500, 16, [&intake](uint64_t) {
        intake.sample();
        return true;
    })) << year.error;
    clock->scriptWeather = false;
    const std::string status = testsupport::firstYearStatus();
    EXPECT_EQ(year.lostSettlers(), "") << status;
    EXPECT_GE(map().getCitizens().size(), year.settlers.size()) << status;
    EXPECT_EQ(testsupport::builtCount("Woodcutter"), 1) << status;
    EXPECT_EQ(testsupport::builtCount("Woodshed"), 1) << status;
    EXPECT_GE(testsupport::builtCount("House"), 3) << status;
    EXPECT_GT(food(), foodAtStart) << status;
    EXPECT_GT(barn->getResourceCount("logs"), logsAtStart) << status;
    EXPECT_EQ(testsupport::builtCount("Fisher"), 1) << status;
    EXPECT_GT(intake.of("fish"), 0u) << status;
    const std::shared_ptr<Building> field = testsupport::findBuilding("Field");
    ASSERT_NE(field, nullptr) << status;
    EXPECT_EQ(field->getState(), BUILDING_BUILT) << status;
    EXPECT_GE(field->getWorkerCount(), 1u) << status;
    ASSERT_GT(field->GetPlantCellCount(), 0u);
    for (uint32_t i = 0; i < field->GetPlantCellCount(); ++i)
        EXPECT_NE(field->GetPlantCell(i)->getState(), PLANT_CELL_EMPTY) << "cell " << i << "; " << status;
}

// The careful player's first five game minutes from the shipped start in mild weather: its
// stores hold enough food, tools and fuel for the settlers and it has its barn, so no supply
// warning is raised.
TEST_F(LevelStartTest, ACarefulStartRaisesNoSupplyWarningInItsFirstMinutes) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    ASSERT_EQ(testsupport::loadFirstYearPlayer(), "");
    testsupport::FirstYear year;
    ASSERT_EQ(year.settlers.size(), 8u);
    std::string raised;
    const std::pair<const char*, OneTimeNotifier<bool>*> notices[] = {
        {"food", &map().getNotifierFood()},
        {"tools", &map().getNotifierTool()},
        {"heat", &map().getNotifierHeat()},
        {"barn", &map().getNotifierBarn()},
    };
    GameTime* clock = GameTime::getInstance();
    clock->scriptWeather = true;
    clock->scriptTemperature = 15.0f;
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    const bool played = year.play(300 * 1000, 500, 16, [&](uint64_t step) {
        for (const auto& [name, notice] : notices)
            if (notice->getState() && raised.find(name) == std::string::npos)
                raised += std::string("[") + name + " at " + std::to_string(step / 2) + " s]";
        return true;
    });
    clock->scriptWeather = false;
    ASSERT_TRUE(played) << year.error;
    EXPECT_EQ(raised, "") << testsupport::firstYearStatus();
}

// Late in the autumn, with every citizen but the carrier in a crew and the barn holding the
// firewood that does for the warm days, the careful player's script takes a worker off a crew
// for the woodshed: in the last cool days of the autumn the barn's firewood at least doubles.
TEST_F(LevelStartTest, TheCarefulPlayerStocksFirewoodFromItsCrewsBeforeTheFirstFrost) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    ASSERT_EQ(testsupport::loadFirstYearPlayer(), "");
    for (const char* kind : {"Woodcutter", "Quarry", "Woodshed"}) {
        const std::shared_ptr<Building> site = testsupport::placeSite(kind);
        ASSERT_NE(site, nullptr) << kind;
        ASSERT_TRUE(site->instantlyBuild()) << kind;
    }
    testsupport::FirstYear year;
    const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    const std::shared_ptr<Building> shed = testsupport::findBuilding("Woodshed");
    ASSERT_NE(barn, nullptr);
    ASSERT_NE(shed, nullptr);
    ASSERT_TRUE(map().changeProfession("builder", 0, nullptr));
    for (const auto& [profession, count] : {std::pair<const char*, int>{"gatherer", 3}, {"woodcutter", 2}, {"miner", 2}})
        ASSERT_TRUE(map().changeProfession(profession, count, nullptr)) << profession;
    const auto freeCitizens = [this] {
        int count = 0;
        for (const auto& citizen : map().getCitizens())
            count += citizen->getWorkRole().empty() ? 1 : 0;
        return count;
    };
    ASSERT_EQ(freeCitizens(), 1);
    const uint32_t warmStock = 12;
    barn->setResourceCount("firewood", warmStock);
    // Late autumn, the last cool days before the frost.
    GameTime* clock = GameTime::getInstance();
    clock->time = clock->autosaveStamp = 8400 * 1000ull;
    clock->scriptWeather = true;
    clock->scriptTemperature = 4.0f;
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    bool chopped = false;
    const bool played = year.play(500 * 1000, 500, 16, [&](uint64_t) {
        chopped = chopped || shed->getWorkerCount() > 0;
        return true;
    });
    clock->scriptWeather = false;
    ASSERT_TRUE(played) << year.error;
    ASSERT_EQ(Game::instance().getSeason(), 2u) << "still the autumn";
    const std::string status = testsupport::firstYearStatus();
    EXPECT_TRUE(chopped) << status;
    EXPECT_GE(barn->getResourceCount("firewood"), 2 * warmStock) << status;
    EXPECT_EQ(year.lostSettlers(), "") << status;
}

// The shipped houses have beds: when one of the settlement's houses falls to ruin, its
// residents lose it and move into the free beds of a new house within a game minute, where the
// house fetches their food from the granary. Without beds nobody would ever move in, and the
// homeless would starve beside a full granary.
TEST_F(LevelStartTest, TheResidentsOfARuinedHouseMoveIntoTheFreeBedsOfAnotherHouse) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    map().addNewLiveObjects();
    const std::shared_ptr<Building> ruined = testsupport::findBuilding("House");
    ASSERT_NE(ruined, nullptr);
    EXPECT_EQ(ruined->getMaxWorkerCount(), 5u);
    ObjectList<Human> residents;
    for (const auto& citizen : map().getCitizens())
        if (citizen->getHouse() == ruined.get())
            residents.push_back(citizen);
    ASSERT_EQ(residents.size(), 4u);
    const std::shared_ptr<Building> fresh = testsupport::placeHouseSite();
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->instantlyBuild());
    ruined->applyDamage(ruined->getDurabilityMax());
    ASSERT_EQ(ruined->getState(), BUILDING_RUIN);
    testsupport::playMildWeather(120, [&](int) {
        return std::all_of(residents.begin(), residents.end(),
                           [](const std::shared_ptr<Human>& citizen) { return citizen->getHouse() != nullptr; });
    });
    for (const auto& citizen : residents) {
        EXPECT_NE(citizen->getHouse(), nullptr) << citizen->getName();
        EXPECT_NE(citizen->getHouse(), ruined.get()) << citizen->getName();
    }
    EXPECT_GE(fresh->getLivingCount(), 1u);
}

// Every kind the settlement's barn can pay for at the start has builders: a site of it placed
// beside the default settlement is finished within ten game minutes. A kind without "maxBuilder"
// takes no builder and its site stands unbuilt for ever.
TEST_F(LevelStartTest, TheKindsTheStartingBarnPaysForAreBuiltByTheSettlersBuilders) {
    for (const char* kind : {"House", "Woodcutter", "Quarry", "Gatherer", "Granary", "Woodshed"}) {
        SCOPED_TRACE(kind);
        testsupport::useShippedSettlement();
        ASSERT_TRUE(testsupport::createLevelServed());
        const std::shared_ptr<Building> site = testsupport::placeSite(kind);
        ASSERT_NE(site, nullptr);
        EXPECT_GT(site->getMaxWorkerCount(), 0u);
        testsupport::playMildWeather(1200, [&site](int) { return site->getState() == BUILDING_BUILT; });
        EXPECT_EQ(site->getState(), BUILDING_BUILT);
    }
}

// The load moves goods of another storage class out of a store to the barn, but not the
// building materials delivered to a store that is going up: a granary site saved with its logs
// lost them to the barn, and its builders had to fetch them again.
TEST_F(LevelStartTest, TheLoadLeavesAStoreSitesBuildingMaterialsOnTheSite) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(barn, nullptr);
    const uint32_t barnLogs = barn->getResourceCount("logs");
    const struct {
        BuildingState state;
        uint32_t kept;
    } cases[] = {{BUILDING_CONSTRUCTION, 7}, {BUILDING_DEMOLITION, 7}, {BUILDING_BUILT, 0}};
    uint32_t moved = 0;
    for (const auto& c : cases) {
        const std::shared_ptr<Building> granary = testsupport::placeSite("Granary");
        ASSERT_NE(granary, nullptr);
        if (c.state == BUILDING_BUILT)
            ASSERT_TRUE(granary->instantlyBuild());
        else
            granary->setState(c.state);
        granary->setResourceCount("logs", 7);
        map().moveOutForeignResources(*granary);
        EXPECT_EQ(granary->getResourceCount("logs"), c.kept) << "state " << c.state;
        moved += 7 - c.kept;
        EXPECT_EQ(barn->getResourceCount("logs"), barnLogs + moved) << "state " << c.state;
    }
}
