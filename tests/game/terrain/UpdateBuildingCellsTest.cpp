// The path finder's cell types under buildings and roads: the type by kind, state and flag,
// roads under construction deleted or only re-textured, cells shared with other footprints,
// the pavement cells handed back on removal, rotated footprints, the path finder's updating
// zone and its stop while the quad tree is rebuilt, and the callers that exist.
#include "tests/game/terrain/TerrainPlaceTestSupport.h"

#include <game/render/Landscape.h>
#include <game/terrain/GameGeometry.h>

#include <cmath>
#include <vector>

using namespace QNL;
using namespace QNL::placetest;

namespace {

class UpdateBuildingCellsTest : public TerrainPlaceTest {
protected:
    UpdateBuildingCellsTest() {
        runScript(R"(
            pavementTiles = {}
            refreshCalls = 0
            function GameMap:hasPavement(x, y) return pavementTiles[x .. ',' .. y] == true end
            function GameMap:refreshPavementCellTypes(x0, y0, x1, y1)
                refreshCalls = refreshCalls + 1
                refreshArea = ((x0 * 100 + y0) * 100 + x1) * 100 + y1
            end
        )");
        house.type = Default;
        road.type = Road;
        road.name = "Road";
        stoneRoad.type = Road;
        stoneRoad.name = "Stone_road";
        pavement.type = Pavement;
    }

    std::shared_ptr<Building> make(const BuildingConfig* config, int32_t x0, int32_t y0, int32_t x1,
                                   int32_t y1, uint32_t state = 4) {
        auto b = std::make_shared<Building>(config, D3DXVECTOR2(0.0f, 0.0f), nextUid++);
        b->area = BuildingArea::fromCells(x0, y0, x1, y1);
        b->setCurrentState(state);
        return b;
    }

    int refreshNumber() { return static_cast<int>(scriptNumber("refreshCalls")); }

    // The types of cells x0..x1 of row y.
    std::vector<int> row(int32_t x0, int32_t x1, int32_t y) {
        std::vector<int> types;
        for (int32_t x = x0; x <= x1; ++x)
            types.push_back(pathfinder().getCellType(x, y));
        return types;
    }

    BuildingConfig house, road, stoneRoad, pavement;
    uint32_t nextUid = 100;
};

TEST_F(UpdateBuildingCellsTest, placingWritesTheTypeOfKindAndState) {
    struct Case {
        const char* name;
        const BuildingConfig* config;
        uint32_t state;
        uint32_t flags;
        int type;
        uint8_t roadKind;
    };
    const Case cases[] = {
        {"built house", &house, 4, 0, 16, 0},
        {"house under construction", &house, 1, 0, 16, 0},
        {"terraforming area", nullptr, 4, 0, 16, 0},
        {"house in state 2", &house, 2, 0, 32, 0},
        {"built road", &road, 4, 0, 2, 0},
        {"built stone road", &stoneRoad, 4, 0, 4, 0},
        {"road under construction", &road, 1, 0, 8, 3},
        {"stone road under construction", &stoneRoad, 3, 0, 8, 4},
        {"road in state 2", &road, 2, 0, 32, 3},
        {"road with flag bit 1", &road, 4, 2, 1, 0},
        {"house with flag bit 1", &house, 4, 2, 16, 0},
    };
    int32_t y = 0;
    for (const Case& c : cases) {
        auto b = make(c.config, 3, y, 3, y, c.state);
        b->flags = c.flags;
        updateBuildingCells(*b, true);
        EXPECT_EQ(pathfinder().getCellType(3, y), c.type) << c.name;
        EXPECT_EQ(map().getLandscape()->getRoadType(3, y), c.roadKind) << c.name;
        EXPECT_EQ(refreshNumber(), 0) << c.name;
        ++y;
    }
    // The landscape's road lists hold each cell under its one kind, and a new kind moves it.
    Landscape& landscape = *map().getLandscape();
    const uint32_t side = landscape.getLandSize();
    EXPECT_EQ(landscape.getRoadCells(3), (std::vector<uint32_t>{3 + 6 * side, 3 + 8 * side}));
    EXPECT_EQ(landscape.getRoadCells(4), (std::vector<uint32_t>{3 + 7 * side}));
    landscape.setRoadType(3, 6, 4);
    EXPECT_EQ(landscape.getRoadCells(3), (std::vector<uint32_t>{3 + 8 * side}));
    EXPECT_EQ(landscape.getRoadCells(4), (std::vector<uint32_t>{3 + 7 * side, 3 + 6 * side}));
}

TEST_F(UpdateBuildingCellsTest, aBuildingOverRoadsDeletesOnlyThoseUnderConstruction) {
    auto building = make(&road, 2, 2, 2, 2, 1);
    auto built = make(&road, 3, 2, 3, 2, 4);
    map().addRoad(building);
    map().addRoad(built);
    updateBuildingCells(*building, true);
    updateBuildingCells(*built, true);
    map().takeUpdatingZones();
    EXPECT_EQ(row(2, 3, 2), (std::vector<int>{8, 2}));

    auto mill = make(&house, 1, 2, 4, 2);
    map().addBuilding(mill);
    updateBuildingCells(*mill, true);
    EXPECT_EQ(row(1, 4, 2), (std::vector<int>{16, 16, 16, 16}));
    // Both road cells refresh their texture zone; only the road under construction goes.
    const std::vector<GameMap::UpdatingZone> zones = map().takeUpdatingZones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].left, 1);
    EXPECT_EQ(zones[1].left, 2);
    EXPECT_EQ(map().getBuildingsRemovingCount(), 1u);
    // Once removed, the deleted road leaves the building's cells as they are.
    map().realRemoveBuildings();
    EXPECT_EQ(map().findBuilding(building->getUID()), nullptr);
    EXPECT_EQ(row(1, 4, 2), (std::vector<int>{16, 16, 16, 16}));
    // The removal queues the road-texture zone of the deleted road's cell.
    const std::vector<GameMap::UpdatingZone> removalZones = map().takeUpdatingZones();
    ASSERT_EQ(removalZones.size(), 1u);
    EXPECT_EQ(removalZones[0].left, building->area.x0 - 1);
    // A road placed over a building cell does not delete anything.
    auto late = make(&road, 4, 2, 4, 2, 1);
    updateBuildingCells(*late, true);
    EXPECT_TRUE(map().takeUpdatingZones().empty());
}

TEST_F(UpdateBuildingCellsTest, sharedCellsKeepTheirTypeBothWays) {
    auto left = make(&house, 2, 2, 4, 4);
    auto right = make(&house, 4, 2, 6, 4);
    map().addBuilding(left);
    updateBuildingCells(*left, true);
    setCell(4, 3, 64);
    map().addBuilding(right);
    updateBuildingCells(*right, true);
    EXPECT_EQ(row(2, 7, 3), (std::vector<int>{16, 16, 64, 16, 16, 1}));
    updateBuildingCells(*right, false);
    EXPECT_EQ(row(2, 7, 3), (std::vector<int>{16, 16, 64, 1, 1, 1}));
    EXPECT_EQ(refreshNumber(), 1);
}

TEST_F(UpdateBuildingCellsTest, removalHandsPavementTilesBack) {
    // Cells 2..9 x 1: tile (0, 0) covers cells 0..3, tile (1, 0) cells 4..7, tile (2, 0) 8..11.
    runScript("pavementTiles['0,0'] = true; pavementTiles['2,0'] = true");
    auto b = make(&house, 2, 1, 9, 1);
    map().addBuilding(b);
    updateBuildingCells(*b, true);
    updateBuildingCells(*b, false);
    EXPECT_EQ(row(1, 10, 1), (std::vector<int>{1, 64, 64, 1, 1, 1, 1, 64, 64, 1}));
    EXPECT_EQ(refreshNumber(), 1);
    EXPECT_EQ(scriptNumber("refreshArea"), ((2 * 100 + 1) * 100 + 9) * 100 + 1);

    // A pavement building frees all its cells; the scripts then set them again.
    auto tile = make(&pavement, 0, 4, 3, 7);
    updateBuildingCells(*tile, true);
    runScript("pavementTiles['0,1'] = true");
    updateBuildingCells(*tile, false);
    EXPECT_EQ(row(0, 4, 5), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(refreshNumber(), 2);
}

TEST_F(UpdateBuildingCellsTest, aRotatedFootprintLeavesTheCornersOfItsBounds) {
    auto b = make(&house, 0, 0, -1, -1);
    b->area = BuildingArea::oriented(D3DXVECTOR2(7.0f, 7.0f), 4.0f, 4.0f, 0.785398f);
    updateBuildingCells(*b, true);
    const BuildingArea& area = b->area;
    int written = 0;
    for (int32_t y = area.y0; y <= area.y1; ++y)
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            EXPECT_EQ(pathfinder().getCellType(x, y), area.containCell(x, y) ? 16 : 1) << x << "," << y;
            written += area.containCell(x, y) ? 1 : 0;
        }
    EXPECT_EQ(pathfinder().getCellType(area.x0, area.y0), 1);
    EXPECT_GT(written, 0);
    PathfindingA::UpdatingZone zone;
    ASSERT_TRUE(pathfinder().getUpdatingZone(zone));
    EXPECT_GE(zone.minX, area.x0);
    EXPECT_LE(zone.maxX, area.x1);
    EXPECT_TRUE(pathfinder().update());
    EXPECT_FALSE(pathfinder().getUpdatingZone(zone));
}

TEST_F(UpdateBuildingCellsTest, theCallersOfTheMapWriteTheCells) {
    // Placing a building writes its cells.
    auto mill = make(&house, 5, 5, 6, 5, 1);
    map().addBuilding(mill);
    updateBuildingCells(*mill, true);
    EXPECT_EQ(row(5, 6, 5), (std::vector<int>{16, 16}));
    // A removed road with flag bit 1 frees its cell; without it writes it again.
    auto gone = make(&road, 8, 8, 8, 8);
    auto kept = make(&stoneRoad, 9, 8, 9, 8);
    map().addRoad(gone);
    map().addRoad(kept);
    setCell(8, 8, 2);
    gone->flags = 2;
    map().queueBuildingRemoval(gone);
    map().queueBuildingRemoval(kept);
    map().realRemoveBuildings();
    EXPECT_EQ(row(8, 9, 8), (std::vector<int>{1, 4}));
    EXPECT_EQ(refreshNumber(), 1);
    EXPECT_EQ(map().findBuilding(gone->getUID()), nullptr);
    // A removed building hands its cells back, pavement tiles included.
    runScript("pavementTiles['1,1'] = true");
    map().queueBuildingRemoval(mill);
    map().realRemoveBuildings();
    EXPECT_EQ(map().findBuilding(mill->getUID()), nullptr);
    EXPECT_EQ(row(5, 6, 5), (std::vector<int>{64, 64}));
    EXPECT_EQ(refreshNumber(), 2);
    // Its kind's "destroyTexture" is painted where it stood (past its first row and column).
    house.unbuildingNumTexture = 5;
    auto hall = make(&house, 10, 10, 12, 12);
    map().addBuilding(hall);
    map().queueBuildingRemoval(hall);
    map().realRemoveBuildings();
    EXPECT_EQ(map().getGroundLayer(11, 11), 5);
    EXPECT_EQ(map().getGroundLayer(12, 12), 5);
    EXPECT_NE(map().getGroundLayer(10, 11), 5);
}

TEST_F(UpdateBuildingCellsTest, thePathGridIgnoresOutsideCellsButItsUpdatingZoneTakesThemIn) {
    EXPECT_EQ(pathfinder().getWidth(), land - 1);
    EXPECT_EQ(pathfinder().getHeight(), land - 1);
    for (const auto& cell : {std::make_pair(-1, 0), std::make_pair(0, -1), std::make_pair(land - 1, 0),
                             std::make_pair(0, land - 1)}) {
        setCell(cell.first, cell.second, 16);
        EXPECT_EQ(pathfinder().getCellType(cell.first, cell.second), 1);
        EXPECT_EQ(map().getCellType(cell.first, cell.second), 1);
    }
    // The zone is the box of every recorded cell, outside ones too, until an update takes it.
    PathfindingA::UpdatingZone zone;
    ASSERT_TRUE(pathfinder().getUpdatingZone(zone));
    EXPECT_EQ(std::vector<int>({zone.minX, zone.maxX, zone.minY, zone.maxY}),
              std::vector<int>({-1, land - 1, -1, land - 1}));
    EXPECT_TRUE(pathfinder().update());
    EXPECT_FALSE(pathfinder().getUpdatingZone(zone));
    setCell(5, 2, 16);
    setCell(3, 7, 64);
    ASSERT_TRUE(pathfinder().getUpdatingZone(zone));
    EXPECT_EQ(std::vector<int>({zone.minX, zone.maxX, zone.minY, zone.maxY}), std::vector<int>({3, 5, 2, 7}));
    EXPECT_EQ(map().getCellType(3, 7), 64);
    // While the quad tree is rebuilt the grid is not to be written.
    auto b = make(&house, 1, 1, 1, 1);
    PLACE_EXPECT_STOP(
        {
            g_pathfinderBuildingState = true;
            updateBuildingCells(*b, true);
        },
        "ERROR! Pathfinder have building state");
}

} // namespace
