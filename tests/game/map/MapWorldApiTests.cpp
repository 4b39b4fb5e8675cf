// The map's world operations on buildings and roads over the shipped building kinds: creation
// with its cleared ground and claimed cells, the removal step with roads and upgrades, road
// objects and removal orders, the rebuild of the road kinds, the scripts' finished roads, and
// the scripts' sites and dragged area buildings, and the small cell and height questions.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/TerramorphingCell.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/world/ResourceOut.h>

#include <tolua++.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float apiGround = 2.5f;

class MapWorldApiTest : public LiveWorldTest {
protected:
    MapWorldApiTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, apiGround));
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
    }

    ~MapWorldApiTest() override {
        Game::instance().selectedObject = 0;
        Game::instance().selectedObjectType = 0;
    }

    static GameMap& map() { return *GameMap::getInstance(); }

    static Building* scriptGlobal(const char* name) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, name);
        Building* building = lua_isnil(L, -1) ? nullptr : static_cast<Building*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return building;
    }

    static std::string scriptText(const char* name) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string result = text ? text : "";
        lua_pop(L, 1);
        return result;
    }

    static Landscape& land() { return *map().getLandscape(); }

    static std::vector<GameEvent> eventsOf(uint32_t id) {
        std::vector<GameEvent> found;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            if (event.id == id)
                found.push_back(event);
        return found;
    }

    static bool queuedForRemoval(ObjectUID uid) {
        return std::find(map().resourcesToRemove.begin(), map().resourcesToRemove.end(), uid) !=
               map().resourcesToRemove.end();
    }

    static size_t logCount(const std::string& part) {
        size_t n = 0;
        for (const std::string& message : testsupport::logMessages())
            n += message.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    // A road object of the kind at the cell, finished and handed to the removal step as
    // builders leave it.
    static void finishRoad(const std::string& name, int x, int y) {
        std::shared_ptr<Building> road = map().createBuilding(name, D3DXVECTOR2(x + 0.5f, y + 0.5f), 0.0f, 1, 1);
        ASSERT_TRUE(road);
        road->setCurrentState(BUILDING_BUILT);
        map().queueBuildingRemoval(road);
        map().realRemoveBuildings();
    }
};

TEST_F(MapWorldApiTest, aHouseOnTreesQueuesThemCountsTheTroubleClaimsItsCellsAndAnnouncesItself) {
    const ObjectUID inside = addGrownSource("pine", 20.2f, 20.6f);
    const ObjectUID alreadyQueued = addGrownSource("pine", 20.8f, 19.7f);
    const ObjectUID outside = addGrownSource("pine", 40.0f, 40.0f);
    ASSERT_TRUE(map().addResourceToRemove(alreadyQueued, false));

    std::shared_ptr<Building> house = map().createBuilding("House", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 5, 7);
    ASSERT_TRUE(house);
    EXPECT_EQ(house->widthCells, 3) << "not a cell building: the configuration's size whatever was passed";
    EXPECT_TRUE(queuedForRemoval(inside));
    EXPECT_FALSE(queuedForRemoval(outside));
    EXPECT_EQ(std::count(map().resourcesToRemove.begin(), map().resourcesToRemove.end(), alreadyQueued), 1);
    EXPECT_EQ(house->getWorkMode("trouble"), "2") << "a tree already queued counts too";

    const std::vector<GameEvent> created = eventsOf(9);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "House");
    EXPECT_EQ(created[0].uid, house->getUID());

    const std::deque<uint32_t> queue = map().getConstructionQueue();
    EXPECT_EQ(std::count(queue.begin(), queue.end(), house->getUID()), 1);
    EXPECT_TRUE(map().getHazardMapUpdateFlag());
    EXPECT_EQ(map().getCellType(house->area.x0, house->area.y0), PathfindingA::cellBuilding);
    EXPECT_TRUE(map().isNoUndergrowth(house->area.x1 + 1, house->area.y1 + 1));
    EXPECT_EQ(map().getBuildings().back(), house);
    EXPECT_TRUE(map().getRoads().empty());
}

TEST_F(MapWorldApiTest, aPlannedRoadGoesIntoTheRoadListOnlyWithItsPlannedKind) {
    const struct {
        const char* name;
        uint8_t kind;
    } cases[] = {{"Road", 3}, {"Stone_road", 4}};
    int x = 10;
    for (const auto& c : cases) {
        map().setHazardMapUpdateFlag();
        map().updateHazardMap();
        std::shared_ptr<Building> road = map().createBuilding(c.name, D3DXVECTOR2(x + 0.5f, 12.5f), 0.0f, 1, 1);
        ASSERT_TRUE(road) << c.name;
        EXPECT_EQ(map().findRoad(x, 12), road.get()) << c.name;
        EXPECT_FALSE(map().getHazardMapUpdateFlag()) << c.name;
        EXPECT_EQ(map().getCellType(x, 12), PathfindingA::cellRoadInConstruction) << c.name;
        EXPECT_EQ(land().getRoadType(x, 12), c.kind) << c.name;
        x += 2;
    }
    EXPECT_EQ(map().getRoads().size(), 2u);
    EXPECT_TRUE(map().getBuildings().empty());
}

TEST_F(MapWorldApiTest, aWrongNameOrAPlaceOffTheMapGivesNilWithOneWarning) {
    const size_t before = logCount("build not found [Nope]");
    EXPECT_EQ(map().luaCreateBuilding("Nope", 20.5f, 20.5f, 0.0f, 0, 0, 0), nullptr);
    EXPECT_EQ(logCount("build not found [Nope]"), before + 1);
    const size_t outside = logCount("is outside the map");
    EXPECT_EQ(map().luaCreateBuilding("House", -3.0f, 20.5f, 0.0f, 0, 0, 0), nullptr);
    EXPECT_EQ(map().luaFindRoad(80, 3), nullptr);
    EXPECT_EQ(map().luaCreateBuilding("House", std::nanf(""), 20.5f, 0.0f, 0, 0, 0), nullptr);
    EXPECT_EQ(map().addConstructedBuilding("House", 20.5f, 1e30f, 0.0f, 0, 0), nullptr);
    EXPECT_EQ(logCount("is outside the map"), outside + 4);
    // An angle that is no number has a footprint without bounds: refused before it is made.
    const size_t noNumber = logCount(": not a number");
    for (const float angle : {std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(map().luaCreateBuilding("House", 20.5f, 20.5f, angle, 0, 0, 0), nullptr) << angle;
    EXPECT_EQ(map().addConstructedBuilding("House", 20.5f, 20.5f, -std::numeric_limits<float>::infinity(), 0, 0),
              nullptr);
    EXPECT_EQ(logCount(": not a number"), noNumber + 3);
    // A side below 0 or wider than the land (64) is refused before its cells are walked.
    const size_t badSize = logCount("GameMap.createBuilding: size [");
    const struct {
        const char* name;
        int32_t width, length;
    } sizes[] = {{"", 100000, 100000}, {"Field", -5, 100000}, {"Field", 4, -1}, {"Field", 65, 4},
                 {"", 4, std::numeric_limits<int32_t>::max()}, {"Field", std::numeric_limits<int32_t>::min(), 4}};
    for (const auto& size : sizes)
        EXPECT_EQ(map().luaCreateBuilding(size.name, 20.5f, 20.5f, 0.0f, size.width, size.length, 0), nullptr)
            << size.name << " " << size.width << " x " << size.length;
    runScript("hugeSite = getGameMap():createBuilding('', 20.5, 20.5, 0, 100000, 100000, nil, 0)");
    EXPECT_EQ(scriptGlobal("hugeSite"), nullptr);
    EXPECT_EQ(logCount("GameMap.createBuilding: size ["), badSize + std::size(sizes) + 1);
    EXPECT_TRUE(map().getBuildings().empty());
    EXPECT_TRUE(eventsOf(9).empty());
}

TEST_F(MapWorldApiTest, aKindOfFixedSizeIsMadeAtItsOwnSizeWhateverSidesArePassed) {
    const size_t badSize = logCount("GameMap.createBuilding: size [");
    const struct {
        int32_t width, length;
    } sides[] = {{5, 7}, {-1, 100000}, {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
    float x = 10.5f;
    for (const auto& side : sides) {
        Building* house = map().luaCreateBuilding("House", x, 20.5f, 0.0f, side.width, side.length, 0);
        ASSERT_NE(house, nullptr) << side.width << " x " << side.length;
        EXPECT_EQ(house->widthCells, 3);
        x += 10.0f;
    }
    EXPECT_EQ(logCount("GameMap.createBuilding: size ["), badSize);
    EXPECT_EQ(map().getBuildings().size(), std::size(sides));
}

TEST_F(MapWorldApiTest, theRemovalStepTurnsFinishedRoadsIntoCellsAndKindsAndFreesDeletedOnes) {
    finishRoad("Road", 10, 10);
    finishRoad("Stone_road", 11, 10);
    EXPECT_TRUE(map().getRoads().empty());
    EXPECT_EQ(map().getCellType(10, 10), PathfindingA::cellRoad);
    EXPECT_EQ(map().getCellType(11, 10), PathfindingA::cellStoneRoad);
    EXPECT_EQ(land().getRoadType(10, 10), 1);
    EXPECT_EQ(land().getRoadType(11, 10), 2);

    // A planned road deleted: its cell is open ground again and, once the kinds are rebuilt,
    // it has no kind.
    ASSERT_TRUE(map().createBuilding("Road", D3DXVECTOR2(14.5f, 10.5f), 0.0f, 1, 1));
    map().deleteRoad(14, 10);
    map().deleteRoad(30, 30); // no road object there: nothing
    EXPECT_TRUE(map().findRoad(14, 10)->hasFlag(REMOVED));
    map().realRemoveBuildings();
    EXPECT_EQ(map().findRoad(14, 10), nullptr);
    EXPECT_EQ(map().getCellType(14, 10), PathfindingA::cellFree);
    map().updateAllRoadsTexture();
    EXPECT_EQ(land().getRoadType(14, 10), 0);
    EXPECT_EQ(land().getRoadType(10, 10), 1);
}

TEST_F(MapWorldApiTest, aRemovalOrderMarksABuiltRoadOnceAndItsFinishedWorkFreesTheCell) {
    finishRoad("Stone_road", 16, 16);
    map().orderRoadRemoval(16.5f, 16.5f);
    map().orderRoadRemoval(16.5f, 16.5f);
    ASSERT_EQ(map().getRoads().size(), 1u) << "a second order on the cell makes nothing";
    Building* order = map().findRoad(16, 16);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->getName(), "Road") << "an order always uses the plain road";
    EXPECT_TRUE(order->hasFlag(REMOVED));
    const std::deque<uint32_t> queue = map().getConstructionQueue();
    EXPECT_EQ(std::count(queue.begin(), queue.end(), order->getUID()), 1);
    EXPECT_EQ(map().getCellType(16, 16), PathfindingA::cellStoneRoad) << "the road stands until the work is done";

    // The dismantled road keeps its built kind while the order stands.
    map().addUpdatingZone(16, 16);
    map().updateAllRoadsTexture();
    EXPECT_EQ(land().getRoadType(16, 16), 2);
    const uint8_t roadLayer = land().getLayer(16, 16);
    ASSERT_NE(roadLayer, 0);

    map().removeBuildingOnUpdate(*order);
    map().realRemoveBuildings();
    EXPECT_TRUE(map().getRoads().empty());
    EXPECT_EQ(map().getCellType(16, 16), PathfindingA::cellFree);
    map().updateAllRoadsTexture();
    EXPECT_EQ(land().getRoadType(16, 16), 0);
    EXPECT_NE(land().getLayer(16, 16), roadLayer) << "the ground comes back where the road went";
}

TEST_F(MapWorldApiTest, theRoadKindsAreRebuiltFromTheCellsAndRoadObjectsOnlyForAQueuedZone) {
    PathfindingA& grid = *map().getPathfinder();
    grid.setCellType(5, 5, PathfindingA::cellRoad);
    grid.setCellType(62, 5, PathfindingA::cellStoneRoad);
    std::shared_ptr<Building> planned = map().createBuilding("Stone_road", D3DXVECTOR2(7.5f, 7.5f), 0.0f, 1, 1);
    ASSERT_TRUE(planned);
    map().takeUpdatingZones();
    map().updateAllRoadsTexture();
    EXPECT_EQ(land().getRoadType(5, 5), 0) << "no zone queued: nothing redrawn";

    map().addUpdatingZone(5, 5);
    map().updateAllRoadsTexture();
    EXPECT_EQ(land().getRoadType(5, 5), 1);
    EXPECT_EQ(land().getRoadType(62, 5), 2) << "the path grid's last column is the land's last inner one";
    EXPECT_EQ(land().getRoadType(7, 7), 4);
    EXPECT_TRUE(map().takeUpdatingZones().empty());
}

TEST_F(MapWorldApiTest, twoRoadObjectsOnOneCellAreFoundLowerUidFirst) {
    std::shared_ptr<Building> first = map().createBuilding("Road", D3DXVECTOR2(8.5f, 8.5f), 0.0f, 1, 1);
    std::shared_ptr<Building> second = map().createBuilding("Road", D3DXVECTOR2(8.5f, 8.5f), 0.0f, 1, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(map().findRoad(8, 8), first.get());
}

TEST_F(MapWorldApiTest, anUpgradeKeepsTheIdAndMovesWorkersAndSelectionToTheSuccessor) {
    std::shared_ptr<Building> house = map().createBuilding("House", D3DXVECTOR2(24.5f, 24.5f), 0.0f, 1, 1);
    ASSERT_TRUE(house);
    house->instantlyBuild();
    auto worker = std::make_shared<Human>(true, 25, &GameConfig::getInstance()->getHumanCfg("Peasant"), "");
    ASSERT_TRUE(worker->initFromConfig(D3DXVECTOR3(26.0f, apiGround, 24.0f)));
    map().insertHuman(worker);
    worker->setWorkHouse(house.get());
    ASSERT_EQ(house->getWorkerCount(), 1u);
    const ObjectUID uid = house->getUID();
    Game::instance().selectObject(uid);
    house->setWorkMode("upgrade_inv", "logs|3");
    house->setFlag(UPGRADING);

    map().queueBuildingRemoval(house);
    map().realRemoveBuildings();
    std::shared_ptr<Building> successor = map().findBuilding(uid);
    ASSERT_TRUE(successor);
    EXPECT_NE(successor, house);
    EXPECT_EQ(successor->getName(), "Big_house");
    EXPECT_EQ(map().getBuildings().size(), 1u);
    EXPECT_EQ(successor->getState(), BUILDING_CONSTRUCTION);
    EXPECT_TRUE(successor->hasFlag(COMPLETE));
    EXPECT_EQ(successor->getWorkMode("upgrade_inv"), "logs|3");
    EXPECT_EQ(worker->getWorkHouse(), successor.get());
    EXPECT_EQ(house->getWorkerCount(), 0u);
    EXPECT_EQ(Game::instance().getSelectedObject(), uid);
    EXPECT_EQ(map().getCellType(successor->area.x0, successor->area.y0), PathfindingA::cellBuilding);
}

TEST_F(MapWorldApiTest, aScriptMoveOfABuildingToNoPlaceIsRefusedAndItsUpgradeStandsWhereItWas) {
    std::shared_ptr<Building> house = map().createBuilding("House", D3DXVECTOR2(24.5f, 24.5f), 0.0f, 1, 1);
    ASSERT_TRUE(house);
    house->instantlyBuild();
    const ObjectUID uid = house->getUID();
    const std::string self = "getGameMap():getBuilding(" + std::to_string(uid) + ")";
    // A refused place leaves the building where it stands, with one line each.
    const char* refused[][2] = {
        {"0/0", "5"}, {"5", "math.huge"}, {"-math.huge", "5"}, {"1e30", "5"}, {"5", "-1e30"}};
    for (const auto& place : refused) {
        const size_t before = logCount("Building.setPos: [");
        runScript(self + ":setPos(" + place[0] + ", " + place[1] + ")");
        EXPECT_EQ(house->getPos(), D3DXVECTOR2(24.5f, 24.5f)) << place[0] << ", " << place[1];
        EXPECT_EQ(logCount("Building.setPos: ["), before + 1) << place[0] << ", " << place[1];
    }
    // The successor is made from the place: it has the old footprint.
    house->setFlag(UPGRADING);
    map().queueBuildingRemoval(house);
    map().realRemoveBuildings();
    const std::shared_ptr<Building> successor = map().findBuilding(uid);
    ASSERT_TRUE(successor);
    EXPECT_EQ(successor->getPos(), D3DXVECTOR2(24.5f, 24.5f));
    EXPECT_EQ(successor->area.x0, house->area.x0);
    EXPECT_EQ(successor->area.y1, house->area.y1);
    // Any place up to 2^20 cells from the origin, on the land or off it, is taken as before.
    const size_t before = logCount("Building.setPos: [");
    for (const D3DXVECTOR2& place : {D3DXVECTOR2(30.5f, 40.25f), D3DXVECTOR2(-1048576.0f, 1048576.0f)}) {
        runScript(self + ":setPos(" + std::to_string(place.x) + ", " + std::to_string(place.y) + ")");
        EXPECT_EQ(successor->getPos(), place);
    }
    EXPECT_EQ(logCount("Building.setPos: ["), before);
}

TEST_F(MapWorldApiTest, aScriptRoadIsFinishedAtOnceAndLeavesCrossedRoadsAlone) {
    finishRoad("Road", 20, 30);
    const ObjectUID pine = addGrownSource("pine", 25.5f, 30.5f);
    runScript("getGameMap():createRoad('Stone_road', 15, 30, 30, 30)");
    EXPECT_EQ(map().getCellType(20, 30), PathfindingA::cellRoad) << "the crossed road stays";
    EXPECT_EQ(land().getRoadType(20, 30), 1);
    for (int x : {15, 19, 21, 30}) {
        EXPECT_EQ(map().getCellType(x, 30), PathfindingA::cellStoneRoad) << x;
        EXPECT_EQ(land().getRoadType(x, 30), 2) << x;
    }
    EXPECT_TRUE(map().getRoads().empty()) << "no road object";
    const std::vector<ObjectUID> queued = map().getQueuedGridRemovals(false);
    EXPECT_NE(std::find(queued.begin(), queued.end(), pine), queued.end()) << "the way's trees go";

    const std::vector<D3DXVECTOR2> way = map().sketchRoad(2, 2, 2, 6);
    ASSERT_EQ(way.size(), 5u);
    for (const D3DXVECTOR2& point : way)
        EXPECT_EQ(point.x, 2.0f);

    const size_t outside = logCount("is outside the map");
    runScript("getGameMap():createRoad('Road', 5, 5, 90, 5)");
    EXPECT_EQ(logCount("is outside the map"), outside + 1);
    EXPECT_EQ(map().getCellType(6, 5), PathfindingA::cellFree);
}

TEST_F(MapWorldApiTest, cellAndHeightQuestionsAnswerOutsideTheGridAsTheRulesSay) {
    map().getHeightMap().getHeights()[0 + 3 * 64] = 7.0f;
    const struct {
        float x, y, height;
    } heights[] = {{-0.5f, 3.0f, 7.0f},  {-1.0f, 3.0f, -10.0f}, {0.9f, 3.9f, 7.0f},
                   {64.0f, 3.0f, -10.0f}, {std::nanf(""), 3.0f, -10.0f}, {1e30f, 3.0f, -10.0f},
                   {0.0f, -std::numeric_limits<float>::infinity(), -10.0f}};
    for (const auto& h : heights)
        EXPECT_FLOAT_EQ(map().getTerrainHeight0(h.x, h.y), h.height) << h.x << ", " << h.y;

    // The land is dry: only a cell off it counts as water. A radius or place that is no number
    // has no cell.
    const float endless = std::numeric_limits<float>::infinity(), none = std::nanf("");
    const struct {
        float radius, x, y;
        bool near;
    } water[] = {{3.0f, 20.0f, 20.0f, false}, {3.0f, 1.0f, 20.0f, true},    {50000.0f, 20.0f, 20.0f, true},
                 {endless, 20.0f, 20.0f, true}, {none, 20.0f, 20.0f, false}, {-1.0f, 20.0f, 20.0f, false},
                 {3.0f, 1e30f, 20.0f, true},    {3.0f, none, 20.0f, false},  {50000.0f, -1e30f, 20.0f, true}};
    for (const auto& w : water)
        EXPECT_EQ(map().isNearWater(w.radius, D3DXVECTOR2(w.x, w.y)), w.near) << w.radius << " at " << w.x;

    // A radius that is no number or whose diameter no int holds gives the centre.
    for (const float radius : {endless, none, 2e9f, 0.4f})
        EXPECT_EQ(map().getRandomPosInRadius(D3DXVECTOR2(20.5f, 20.5f), radius), D3DXVECTOR2(20.5f, 20.5f)) << radius;

    map().getPathfinder()->setCellType(3, 3, PathfindingA::cellRoad);
    map().getPathfinder()->setCellType(4, 3, PathfindingA::cellStoneRoad);
    const struct {
        int x, y;
        bool road, free;
    } cells[] = {{2, 3, false, true},  {3, 3, false, false}, {3, 3, true, true},
                 {4, 3, true, false},  {-1, 3, false, true}, {-1, 3, true, true}};
    for (const auto& c : cells)
        EXPECT_EQ(map().isRoadCellFree(c.x, c.y, c.road), c.free) << c.x << ", " << c.y << " road " << c.road;
}

TEST_F(MapWorldApiTest, theUndergrowthMaskMarksOnlyItsClampedInside) {
    const struct {
        int x0, y0, x1, y1;
        int insideX, insideY;
        int outsideX, outsideY;
    } cases[] = {{-3, -3, 1, 1, 0, 0, 2, 2}, {62, 62, 70, 70, 63, 63, 61, 63}, {10, 12, 10, 12, 10, 12, 11, 12}};
    for (const auto& c : cases) {
        map().markNoUndergrowthRect(c.x0, c.y0, c.x1, c.y1);
        EXPECT_TRUE(map().isNoUndergrowth(c.insideX, c.insideY)) << c.x0;
        EXPECT_FALSE(map().isNoUndergrowth(c.outsideX, c.outsideY)) << c.x0;
    }
    map().markNoUndergrowthRect(-9, -9, -1, -1);
    map().markNoUndergrowthRect(64, 0, 90, 5);
    EXPECT_FALSE(map().isNoUndergrowth(0, 5));
}

TEST_F(MapWorldApiTest, scriptAdditionsFinishAtOnceOrListTheAreasVertices) {
    const ObjectUID pine = addGrownSource("pine", 40.2f, 40.3f);
    Building* barn = map().addConstructedBuildingWithAngleNum("Barn", 40.5f, 40.5f, 5, 0, 0);
    ASSERT_NE(barn, nullptr);
    EXPECT_EQ(barn->getState(), BUILDING_BUILT);
    EXPECT_NEAR(barn->getAngle(), 1.5707963f, 1e-5f) << "angle number 5 is a quarter turn";
    const std::vector<ObjectUID> falling = map().getQueuedGridRemovals(false);
    EXPECT_NE(std::find(falling.begin(), falling.end(), pine), falling.end());
    EXPECT_EQ(map().addConstructedBuilding("House", 70.0f, 4.0f, 0.0f, 0, 0), nullptr);

    // A 2 x 3 area of an unknown type: 3 x 4 vertices whose heights stay.
    Building* area = map().addTerramorphingArea(9, 10, 50, 2, 3, 0, 1.0f);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getConfig(), nullptr);
    ASSERT_EQ(area->terramorphingCells.size(), 12u);
    for (const TerramorphingCell& cell : area->terramorphingCells)
        EXPECT_FLOAT_EQ(cell.targetHeight, cell.startHeight);
    const std::vector<GameEvent> created = eventsOf(9);
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.back().text, "terramorphing");
    EXPECT_EQ(map().getCellType(area->area.x0, area->area.y0), PathfindingA::cellBuilding);
    // A side above the terramorphing tool's largest lists no cell and makes no area.
    const int32_t most = static_cast<int32_t>(GameConfig::getInstance()->params.getUint("terramorphingSizeMax"));
    const size_t buildings = map().getBuildings().size(), tooLarge = logCount("GameMap.addTerramorphingArea: size [");
    for (const int32_t side : {most + 1, 100000, std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(map().addTerramorphingArea(9, 10, 50, side, 3, 0, 1.0f), nullptr) << side;
        EXPECT_EQ(map().addTerramorphingArea(9, 10, 50, 3, side, 0, 1.0f), nullptr) << side;
    }
    EXPECT_EQ(logCount("GameMap.addTerramorphingArea: size ["), tooLarge + 6);
    // An amount that is no number would make heights that are none, for every kind of shaping.
    const size_t noNumber = logCount("GameMap.addTerramorphingArea: amount ");
    const float endless = std::numeric_limits<float>::infinity();
    for (const float amount : {std::nanf(""), endless, -endless})
        for (const int32_t type : {0, 1, 2, 3})
            EXPECT_EQ(map().addTerramorphingArea(type, 10, 50, 4, 4, 0, amount), nullptr) << type << " " << amount;
    EXPECT_EQ(logCount("GameMap.addTerramorphingArea: amount "), noNumber + 12);
    EXPECT_EQ(map().getBuildings().size(), buildings);
    EXPECT_EQ(map().createTerramorphingArea(D3DXVECTOR2(10.0f, 50.0f), 100000, 3, {}), nullptr);

    // The limit is N - 1.1 on the footprint's bounding box.
    EXPECT_TRUE(map().isBuildingAreaInMap(D3DXVECTOR2(61.3f, 30.0f), nullptr, 0.0f, 3, 3, nullptr));
    EXPECT_FALSE(map().isBuildingAreaInMap(D3DXVECTOR2(61.5f, 30.0f), nullptr, 0.0f, 3, 3, nullptr));
    EXPECT_FALSE(map().isBuildingAreaInMap(D3DXVECTOR2(1.4f, 30.0f), nullptr, 0.0f, 3, 3, nullptr));
}

// Heights of the 64 x 64 samples: flat, with one raised vertex at (41, 41) and a steep ramp
// over x 20..30 on the rows 50..60.
std::vector<float> apiBumpyLand() {
    std::vector<float> heights(64 * 64, apiGround);
    heights[41 * 64 + 41] = apiGround + 3.0f;
    for (int y = 50; y <= 60; ++y)
        for (int x = 20; x <= 30; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = apiGround + 0.8f * static_cast<float>(x - 20);
    return heights;
}

TEST_F(MapWorldApiTest, aScriptSiteIsPlacedUnbuiltFlattenedWhereAFilterHelpsAndRefusedElsewhere) {
    testsupport::setLandHeights(64, apiBumpyLand());
    runScript("site, siteName = getGameMap():addBuilding('House', 20.5, 20.5, 0)");
    Building* site = scriptGlobal("site");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(scriptText("siteName"), "House");
    EXPECT_TRUE(site->isBuildNow());
    EXPECT_NE(site->getState(), BUILDING_BUILT);
    EXPECT_TRUE(site->terramorphingCells.empty()) << "flat ground needs no shaping";
    const std::deque<uint32_t> queue = map().getConstructionQueue();
    EXPECT_NE(std::find(queue.begin(), queue.end(), site->getUID()), queue.end());
    EXPECT_EQ(map().getCellType(20, 20), PathfindingA::cellBuilding);

    // The raised vertex is too steep as it stands; the median filter flattens it.
    Building* bumped = map().addBuilding("House", 41.5f, 41.5f, 0.0f);
    ASSERT_NE(bumped, nullptr);
    const auto spike = std::find_if(bumped->terramorphingCells.begin(), bumped->terramorphingCells.end(),
                                    [](const TerramorphingCell& c) { return c.x == 41 && c.y == 41; });
    ASSERT_NE(spike, bumped->terramorphingCells.end());
    EXPECT_FLOAT_EQ(spike->startHeight, apiGround + 3.0f);
    EXPECT_FLOAT_EQ(spike->targetHeight, apiGround);

    const size_t buildings = map().getBuildings().size();
    struct Refused {
        const char* what;
        const char* name;
        float x, y, angle;
    };
    const Refused refused[] = {
        {"on the first site", "House", 21.5f, 20.5f, 0.0f},
        {"a ramp no filter flattens", "House", 25.5f, 55.5f, 0.0f},
        {"off the map", "House", 62.5f, 20.5f, 0.0f},
        {"turned off the map", "House", 61.0f, 20.5f, 0.7853982f},
    };
    for (const Refused& c : refused)
        EXPECT_EQ(map().addBuilding(c.name, c.x, c.y, c.angle), nullptr) << c.what;
    const size_t warnings = logCount("build not found [NoSuchKind]");
    EXPECT_EQ(map().addBuilding("NoSuchKind", 10.5f, 10.5f, 0.0f), nullptr);
    EXPECT_EQ(logCount("build not found [NoSuchKind]"), warnings + 1);
    EXPECT_EQ(map().getBuildings().size(), buildings) << "a refusal leaves the map unchanged";
}

TEST_F(MapWorldApiTest, aDraggedFieldSpansWholeCellSizesFromItsFirstCornerAndTurnsBySwappingItsSides) {
    // The field's cell size is 4, at least 2 by 2 of them.
    struct Drag {
        float x1, y1, x2, y2;
        uint32_t turn;
        int x0, y0, x1Cell, y1Cell;
        uint32_t width, length;
    };
    const Drag drags[] = {
        {10.2f, 10.7f, 18.9f, 18.1f, 0, 10, 10, 19, 19, 10, 10},
        {18.5f, 30.5f, 10.5f, 38.5f, 0, 9, 30, 18, 39, 10, 10},  // right to left ends at the first corner
        {30.5f, 10.5f, 38.5f, 30.5f, 1, 30, 10, 39, 31, 22, 10}, // a quarter turn swaps the sides
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(std::to_string(d.x1) + ", " + std::to_string(d.y1));
        Building* field = map().addSizebleBuilding("Field", d.x1, d.y1, d.x2, d.y2, d.turn);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isBuildNow());
        EXPECT_EQ(field->getWidthDefault(), d.width);
        EXPECT_EQ(field->getLengthDefault(), d.length);
        EXPECT_EQ(field->area.x0, d.x0);
        EXPECT_EQ(field->area.y0, d.y0);
        EXPECT_EQ(field->area.x1, d.x1Cell);
        EXPECT_EQ(field->area.y1, d.y1Cell);
        EXPECT_NEAR(field->getPos().x, 0.5f * static_cast<float>(d.x0 + d.x1Cell + 1), 1e-4f);
        EXPECT_NEAR(field->getPos().y, 0.5f * static_cast<float>(d.y0 + d.y1Cell + 1), 1e-4f);
        EXPECT_EQ(map().getCellType(d.x0, d.y0), PathfindingA::cellBuilding);
        EXPECT_EQ(map().getCellType(d.x1Cell, d.y1Cell), PathfindingA::cellBuilding);
    }
    // One cell dragged is one cell size a side: too small for a field.
    EXPECT_EQ(map().addSizebleBuilding("Field", 50.2f, 50.2f, 50.8f, 50.9f, 0), nullptr);
    EXPECT_EQ(map().getCellType(50, 50), PathfindingA::cellFree);
    // On a built field's cells.
    EXPECT_EQ(map().addSizebleBuilding("Field", 12.5f, 12.5f, 20.5f, 20.5f, 0), nullptr);
    EXPECT_EQ(map().addSizebleBuilding("NoSuchKind", 40.5f, 40.5f, 48.5f, 48.5f, 0), nullptr);
    // A corner that is no number or far off the land.
    EXPECT_EQ(map().addSizebleBuilding("Field", std::nanf(""), 40.5f, 48.5f, 48.5f, 0), nullptr);
    EXPECT_EQ(map().addSizebleBuilding("Field", -1e30f, 40.5f, 48.5f, 48.5f, 0), nullptr);
    EXPECT_EQ(map().addSizebleBuilding("Field", 40.5f, 40.5f, 1e30f, std::nanf(""), 0), nullptr);
}

TEST_F(MapWorldApiTest, theSnapKeepsTheHeightAndFailsWithoutLand) {
    D3DXVECTOR3 point(12.3f, 99.0f, 14.7f);
    EXPECT_TRUE(map().snapToNavigationNode(point));
    EXPECT_FLOAT_EQ(point.y, 99.0f);
    EXPECT_NEAR(point.x, 12.3f, 0.01f);
    testsupport::setLandHeights(0, {});
    D3DXVECTOR3 unchanged(5.0f, 1.0f, 5.0f);
    EXPECT_FALSE(map().snapToNavigationNode(unchanged));
    EXPECT_FLOAT_EQ(unchanged.x, 5.0f);
    EXPECT_FLOAT_EQ(unchanged.z, 5.0f);
}

} // namespace

