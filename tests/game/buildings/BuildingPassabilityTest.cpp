// A building's share of the navigation: the height of its collision surface, the walkable
// points and collision lines it hands to the path finder (and what they do to the islands),
// the no-passage icon, the hand-back of waiting resource outputs and the cell counts.
#include "tests/support/DoorTestSupport.h"
#include "tests/support/TestFiles.h"

#include <Navigation/PathfindingA.h>
#include <engine/core/Log.h>
#include <game/config/ConfigDifficult.h>
#include <game/world/IconsConfig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace QNL;
using namespace testsupport;

namespace {

constexpr float passHalfPi = 1.5707964f;
constexpr uint32_t passNoPassageIcon = 13;

TEST(BuildingCountForCells, theQuotientIsRoundedDownButNeverBelow1) {
    const struct {
        uint32_t cells, perPerson, count;
    } cases[] = {{7, 4, 1}, {3, 4, 1}, {8, 4, 2}, {11, 4, 2}, {0, 4, 1}, {5, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Building::countForCells(c.cells, c.perPerson), c.count) << c.cells << " / " << c.perPerson;
}

// Segments as (start, end) pairs of world points on the ground plane.
void passExpectSegments(const std::vector<CollisionSegment>& segments,
                        const std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>>& expected) {
    ASSERT_EQ(segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(segments[i].start.x, expected[i].first.x, 1e-4f) << i;
        EXPECT_NEAR(segments[i].start.y, expected[i].first.y, 1e-4f) << i;
        EXPECT_NEAR(segments[i].end.x, expected[i].second.x, 1e-4f) << i;
        EXPECT_NEAR(segments[i].end.y, expected[i].second.y, 1e-4f) << i;
    }
}

class BuildingPassabilityTest : public ::testing::Test {
protected:
    BuildingPassabilityTest() : savedIcons(buildingIconsConfig) {
        openLogFile();
        initBuildingStatusIcons();
        doorMakeLand(64, [](int, int) { return true; });
        house = doorConfig("House", House, 4, 4);
    }

    ~BuildingPassabilityTest() override {
        walkers.clear();
        buildings.clear();
        GameConfig::getInstance()->buildingCfgs = nullptr;
        doorReleaseMap();
        // The shared icon descriptions as the other suites of the program expect them.
        buildingIconsConfig = savedIcons;
    }

    std::shared_ptr<Building> place(const BuildingConfig* config, float x, float y, float angle = 0.0f) {
        buildings.push_back(doorPlaceBuilding(config, x, y, angle));
        return buildings.back();
    }

    // A building of a configured kind made by the map, its cells taken by the grid.
    std::shared_ptr<Building> create(const BuildingConfig& config, float x, float y) {
        configs[config.name] = config;
        GameConfig::getInstance()->buildingCfgs = &configs;
        buildings.push_back(GameMap::getInstance()->createBuilding(config.name, D3DXVECTOR2(x, y), 0.0f, 1, 1));
        return buildings.back();
    }

    static void built(Building& building) {
        building.setState(BUILDING_BUILT);
        building.durability = building.getDurabilityMax();
    }

    static void addPivot(Building& building, const std::string& name, float x, float z) {
        Pivot pivot(true);
        pivot.name = name;
        pivot.position = D3DXVECTOR3(x, 0.0f, z);
        building.pivots.push_back(std::make_shared<Pivot>(pivot));
    }

    const IconsConfig savedIcons;
    BuildingConfig house;
    BuildingCfgs configs;
    std::vector<std::shared_ptr<Building>> buildings;
    std::vector<std::shared_ptr<DoorWalker>> walkers;
};

TEST_F(BuildingPassabilityTest, theCollisionSurfaceRisesAboveTheTerrainOnlyWhereItIsHigher) {
    auto building = place(&house, 20.0f, 20.0f);
    EXPECT_FLOAT_EQ(building->getCollisionHeight(20.0f, 20.0f), doorLandHeight);
    // A floor at 3 over the west half of the building's own frame.
    building->addCollisionQuad(D3DXVECTOR3(-2.0f, 3.0f, -2.0f), D3DXVECTOR3(-2.0f, 3.0f, 2.0f),
                               D3DXVECTOR3(0.0f, 3.0f, 2.0f), D3DXVECTOR3(0.0f, 3.0f, -2.0f));
    EXPECT_FLOAT_EQ(building->getCollisionHeight(19.0f, 21.0f), 3.0f);
    EXPECT_FLOAT_EQ(building->getCollisionHeight(21.0f, 21.0f), doorLandHeight);
    // A floor below the terrain does not sink the walker.
    building->clearCollisions();
    building->addCollisionQuad(D3DXVECTOR3(-2.0f, 0.5f, -2.0f), D3DXVECTOR3(-2.0f, 0.5f, 2.0f),
                               D3DXVECTOR3(2.0f, 0.5f, 2.0f), D3DXVECTOR3(2.0f, 0.5f, -2.0f));
    EXPECT_FLOAT_EQ(building->getCollisionHeight(20.0f, 20.0f), doorLandHeight);

    // Turned by a quarter: the building's own west half lies north of its centre.
    auto turned = place(&house, 40.0f, 40.0f, passHalfPi);
    turned->addCollisionQuad(D3DXVECTOR3(-2.0f, 3.0f, -2.0f), D3DXVECTOR3(-2.0f, 3.0f, 2.0f),
                             D3DXVECTOR3(0.0f, 3.0f, 2.0f), D3DXVECTOR3(0.0f, 3.0f, -2.0f));
    EXPECT_FLOAT_EQ(turned->getCollisionHeight(40.5f, 41.0f), 3.0f);
    EXPECT_FLOAT_EQ(turned->getCollisionHeight(40.5f, 39.0f), doorLandHeight);
}

TEST_F(BuildingPassabilityTest, aCollisionQuadCoversItsWholeSurfaceWhateverTheCornerOrder) {
    const D3DXVECTOR3 sw(-2.0f, 2.0f, -2.0f), nw(-2.0f, 2.0f, 2.0f), ne(2.0f, 2.0f, 2.0f), se(2.0f, 2.0f, -2.0f);
    const struct {
        const char* name;
        D3DXVECTOR3 a, b, c, d;
    } orders[] = {
        {"around, clockwise from above", sw, nw, ne, se},
        {"around, counter-clockwise", sw, se, ne, nw},
        {"row by row", sw, nw, se, ne},
        {"row by row, mirrored", nw, sw, ne, se},
    };
    const D3DXVECTOR2 probes[] = {{20.0f, 20.0f}, {18.1f, 18.1f}, {18.1f, 21.9f}, {21.9f, 21.9f}, {21.9f, 18.1f},
                                  {20.0f, 18.1f}, {21.9f, 20.0f}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        auto building = place(&house, 20.0f, 20.0f);
        building->addCollisionQuad(order.a, order.b, order.c, order.d);
        for (const D3DXVECTOR2& probe : probes)
            EXPECT_FLOAT_EQ(building->getCollisionHeight(probe.x, probe.y), 2.0f) << probe.x << ", " << probe.y;
        EXPECT_FLOAT_EQ(building->getCollisionHeight(22.5f, 20.0f), doorLandHeight);
    }
}

TEST_F(BuildingPassabilityTest, aTriangleFacingDownIsNotASurface) {
    auto building = place(&house, 20.0f, 20.0f);
    building->addCollisionTriangle(D3DXVECTOR3(-2.0f, 2.0f, -2.0f), D3DXVECTOR3(2.0f, 2.0f, -2.0f),
                                   D3DXVECTOR3(-2.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(building->getCollisionHeight(19.0f, 19.0f), doorLandHeight);
    building->addCollisionTriangle(D3DXVECTOR3(-2.0f, 2.0f, -2.0f), D3DXVECTOR3(-2.0f, 2.0f, 2.0f),
                                   D3DXVECTOR3(2.0f, 2.0f, -2.0f));
    EXPECT_FLOAT_EQ(building->getCollisionHeight(19.0f, 19.0f), 2.0f);
}

TEST_F(BuildingPassabilityTest, walkablePointsComeOnlyFromWetCellsUnderAHighEnoughSurface) {
    doorMakeLand(64, [](int x, int) { return x < 10; });
    const D3DXVECTOR3 floor[4] = {{-2.0f, 1.0f, -2.0f}, {-2.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, -2.0f}};
    auto overWater = place(&house, 20.0f, 20.0f);
    overWater->addCollisionQuad(floor[0], floor[1], floor[2], floor[3]);
    std::vector<CollisionSegment> segments;
    std::vector<D3DXVECTOR2> points;
    overWater->getCollisionGeometry(segments, points);
    EXPECT_TRUE(segments.empty());
    // The floor covers the cells x 18 and 19 of the rows 18 to 21: four samples each, row by row.
    ASSERT_EQ(points.size(), 32u);
    EXPECT_EQ(points[0], D3DXVECTOR2(18.25f, 18.25f));
    EXPECT_EQ(points[1], D3DXVECTOR2(18.75f, 18.25f));
    EXPECT_EQ(points[2], D3DXVECTOR2(18.25f, 18.75f));
    EXPECT_EQ(points[4], D3DXVECTOR2(19.25f, 18.25f));
    for (const D3DXVECTOR2& point : points)
        EXPECT_LT(point.x, 20.0f);

    // Dry passable ground, a foundation being shaped, a pavement and a building without
    // configuration give none.
    auto onLand = place(&house, 5.0f, 20.0f);
    onLand->addCollisionQuad(floor[0], floor[1], floor[2], floor[3]);
    BuildingConfig pavement = doorConfig("Pavement", Pavement, 4, 4);
    auto paved = place(&pavement, 30.0f, 20.0f);
    paved->addCollisionQuad(floor[0], floor[1], floor[2], floor[3]);
    auto shaped = place(&house, 40.0f, 20.0f);
    shaped->addCollisionQuad(floor[0], floor[1], floor[2], floor[3]);
    shaped->setState(BUILDING_TERRAMORPHING);
    auto plain = place(nullptr, 50.0f, 20.0f);
    plain->addCollisionQuad(floor[0], floor[1], floor[2], floor[3]);
    for (const auto& building : {onLand, paved, shaped, plain}) {
        points.clear();
        building->getCollisionGeometry(segments, points);
        EXPECT_TRUE(points.empty());
    }
}

TEST_F(BuildingPassabilityTest, prefabCollisionLinesArePlacedByTheBuildingsMatrix) {
    writeFile("test/fence.prefab", "<model res='m'/><col_line>0 0\n1 0\n1 2</col_line>");
    auto building = place(&house, 20.0f, 30.0f, passHalfPi);
    building->additionCollisions.push_back({7, L"test/fence.prefab"});
    std::vector<CollisionSegment> segments;
    std::vector<D3DXVECTOR2> points;
    building->getCollisionGeometry(segments, points);
    // The building's x axis turns onto the world's -z, its z axis onto the world's x.
    passExpectSegments(segments, {{{20.0f, 30.0f}, {20.0f, 29.0f}}, {{20.0f, 29.0f}, {22.0f, 29.0f}}});
}

TEST_F(BuildingPassabilityTest, additionLinesStandWhereTheBrushWithTheirKeyStands) {
    writeFile("test/fence.prefab", "<model res='m'/><col_line>0 0\n1 0\n1 2</col_line>");
    auto building = place(&house, 20.0f, 30.0f, passHalfPi);
    BuildingBrush brush;
    brush.key = 9;
    brush.local._41 = 1.0f;
    brush.local._43 = 2.0f;
    building->brushes.push_back(brush);
    // The brush's lines come first; a record whose key has no brush stays at the building.
    building->additionCollisions.push_back({9, L"test/fence.prefab"});
    building->additionCollisions.push_back({8, L"test/fence.prefab"});
    std::vector<CollisionSegment> segments;
    std::vector<D3DXVECTOR2> points;
    building->getCollisionGeometry(segments, points);
    passExpectSegments(segments, {{{22.0f, 29.0f}, {22.0f, 28.0f}},
                                  {{22.0f, 28.0f}, {24.0f, 28.0f}},
                                  {{20.0f, 30.0f}, {20.0f, 29.0f}},
                                  {{20.0f, 29.0f}, {22.0f, 29.0f}}});
}

// A land band from row 16 to row 47 runs across the map between two seas.
bool passBand(int, int y) {
    return y >= 16 && y < 48;
}

TEST_F(BuildingPassabilityTest, aWalledBuildingPlacedAcrossTheWayCutsItInTwoIslands) {
    doorMakeLand(64, passBand);
    ASSERT_NE(doorIslandAt(10.0f, 32.0f), 0);
    ASSERT_EQ(doorIslandAt(10.0f, 32.0f), doorIslandAt(50.0f, 32.0f));
    // Its outline runs inside its cells from sea to sea.
    writeFile("test/wall.prefab",
              "<model res='m'/><col_line>-0.75 -17.5\n-0.75 17.5\n0.75 17.5\n0.75 -17.5\n-0.75 -17.5</col_line>");
    BuildingConfig wallConfig = doorConfig("Wall", Work, 2, 36);
    auto wall = create(wallConfig, 30.0f, 32.0f);
    ASSERT_TRUE(wall);
    wall->additionCollisions.push_back({1, L"test/wall.prefab"});
    ASSERT_TRUE(GameMap::getInstance()->getPathfinder()->update());
    const uint16_t west = doorIslandAt(10.0f, 32.0f), east = doorIslandAt(50.0f, 32.0f);
    EXPECT_NE(west, 0);
    EXPECT_NE(east, 0);
    EXPECT_NE(west, east);

    // A walker in the west cannot reach a house in the east.
    BuildingConfig hutConfig = doorConfig("Hut", Work, 4, 4);
    hutConfig.haveDoor = true;
    hutConfig.doorOffset = D3DXVECTOR2(0.0f, 3.0f);
    auto hut = place(&hutConfig, 50.0f, 30.0f);
    built(*hut);
    hut->updateDoorPoint();
    walkers.push_back(doorMakeWalker(10.0f, 32.0f));
    ASSERT_TRUE(walkers.back());
    EXPECT_FALSE(hut->canReach(walkers.back().get()));
}

TEST_F(BuildingPassabilityTest, aBridgeOverTheGapJoinsTheIslandsThroughItsWalkablePoints) {
    // The band is cut by water from x 28 to 35.
    doorMakeLand(64, [](int x, int y) { return passBand(x, y) && (x < 28 || x > 36); });
    ASSERT_NE(doorIslandAt(10.0f, 32.0f), doorIslandAt(50.0f, 32.0f));
    BuildingConfig bridgeConfig = doorConfig("Bridge", Bridge, 12, 4);
    auto bridge = create(bridgeConfig, 32.0f, 32.0f);
    ASSERT_TRUE(bridge);
    bridge->addCollisionQuad(D3DXVECTOR3(-6.0f, 1.0f, -2.0f), D3DXVECTOR3(-6.0f, 1.0f, 2.0f),
                             D3DXVECTOR3(6.0f, 1.0f, 2.0f), D3DXVECTOR3(6.0f, 1.0f, -2.0f));
    ASSERT_TRUE(GameMap::getInstance()->getPathfinder()->update());
    EXPECT_NE(doorIslandAt(32.0f, 32.0f), 0);
    EXPECT_EQ(doorIslandAt(10.0f, 32.0f), doorIslandAt(50.0f, 32.0f));
}

class BuildingNoPassageTest : public BuildingPassabilityTest {
protected:
    BuildingNoPassageTest() {
        // Two lands apart: the west one where the citizens live, the east one empty.
        doorMakeLand(64, [](int x, int) { return x < 30 || x > 44; });
        citizens = {doorIslandAt(10.0f, 10.0f)};
        east = D3DXVECTOR2(55.0f, 20.0f);
        hutConfig = doorConfig("Hut", Work, 4, 4);
        hutConfig.haveDoor = true;
    }

    bool noPassage(Building& building) { return building.isIconVisible(passNoPassageIcon); }

    std::set<uint16_t> citizens;
    D3DXVECTOR2 east;
    BuildingConfig hutConfig;
};

TEST_F(BuildingNoPassageTest, theDoorDecidesForABuiltHouse) {
    ASSERT_NE(*citizens.begin(), 0);
    auto hut = place(&hutConfig, 20.0f, 20.0f);
    built(*hut);
    hut->doorPoint = D3DXVECTOR3(20.0f, 0.0f, 23.0f);
    hut->checkPassability(citizens);
    EXPECT_FALSE(noPassage(*hut));
    hut->doorPoint = D3DXVECTOR3(east.x, 0.0f, east.y);
    hut->checkPassability(citizens);
    EXPECT_TRUE(noPassage(*hut));
    // Without citizens there is no one to miss the way.
    hut->checkPassability({});
    EXPECT_FALSE(noPassage(*hut));
}

TEST_F(BuildingNoPassageTest, aDamagedOrDemolishedBuildingIsJudgedByItsBuildPivots) {
    auto hut = place(&hutConfig, 20.0f, 20.0f);
    built(*hut);
    hut->doorPoint = D3DXVECTOR3(20.0f, 0.0f, 23.0f);
    addPivot(*hut, "Build_1", east.x, east.y);
    addPivot(*hut, "Work_1", 20.0f, 23.0f);
    hut->durability = 1;
    hut->checkPassability(citizens);
    EXPECT_TRUE(noPassage(*hut));
    addPivot(*hut, "Build_2", 22.5f, 20.0f);
    hut->checkPassability(citizens);
    EXPECT_FALSE(noPassage(*hut));

    auto demolished = place(&hutConfig, 20.0f, 40.0f);
    built(*demolished);
    demolished->setState(BUILDING_DEMOLITION);
    demolished->setFlag(DEMOLISH_ORDERED);
    demolished->doorPoint = D3DXVECTOR3(20.0f, 0.0f, 43.0f);
    addPivot(*demolished, "Build_1", east.x, east.y);
    demolished->checkPassability(citizens);
    EXPECT_TRUE(noPassage(*demolished));
}

TEST_F(BuildingNoPassageTest, aWorkPivotOnACitizenIslandOrADecorationHidesTheIcon) {
    auto hut = place(&hutConfig, 20.0f, 20.0f);
    built(*hut);
    hut->doorPoint = D3DXVECTOR3(east.x, 0.0f, east.y);
    addPivot(*hut, "Work_1", 17.0f, 20.0f);
    hut->checkPassability(citizens);
    EXPECT_FALSE(noPassage(*hut));

    BuildingConfig statue = doorConfig("Statue", Decorate, 2, 2);
    auto decoration = place(&statue, east.x, east.y);
    built(*decoration);
    decoration->checkPassability(citizens);
    EXPECT_FALSE(noPassage(*decoration));
}

TEST_F(BuildingNoPassageTest, withoutATargetPointTheFootprintGrownBy3CellsDecides) {
    BuildingConfig shedConfig = doorConfig("Shed", Work, 2, 2);
    // In the water 1.5 cells off the west shore (x 29): the grown footprint reaches the land;
    // 7 cells off it does not.
    auto nearShore = place(&shedConfig, 31.5f, 20.0f);
    built(*nearShore);
    nearShore->checkPassability(citizens);
    EXPECT_FALSE(noPassage(*nearShore));
    auto offShore = place(&shedConfig, 37.0f, 20.0f);
    built(*offShore);
    offShore->checkPassability(citizens);
    EXPECT_TRUE(noPassage(*offShore));
}

TEST_F(BuildingPassabilityTest, waitingResourceOutputsGoBackToTheFreeQueueOnce) {
    auto building = place(&house, 20.0f, 20.0f);
    GameMap* map = GameMap::getInstance();
    map->pushFreeResourceOut(7, false);
    building->waitingUIDs = {5, 7, 9};
    building->releaseResourceOuts();
    EXPECT_TRUE(building->waitingUIDs.empty());
    EXPECT_EQ(map->freeResourceOuts, (std::vector<ObjectUID>{7, 5, 9}));
    map->pushFreeResourceOut(3, true);
    map->pushFreeResourceOut(9, true);
    EXPECT_EQ(map->freeResourceOuts, (std::vector<ObjectUID>{3, 7, 5, 9}));
}

} // namespace
