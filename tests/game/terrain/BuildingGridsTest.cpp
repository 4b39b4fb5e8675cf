// The building place grid and the building ways grid: creation over the landscape, the cell
// index and its stop, the ways queue with its radius and order, the houses' records and the
// point query of the place grid.
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <game/buildings/Building.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/terrain/BuildingPlaceGrid.h>
#include <game/terrain/BuildingWaysGrid.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// The shipped cfg tables, copied (the configuration reads them when it is made).
void gridsTestConfig() {
    namespace fs = std::filesystem;
    if (!fs::exists("cfg/tips.csv")) {
        fs::create_directories("cfg");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(BRK_SOURCE_DIR) / "data" / "cfg"))
            if (entry.path().extension() == ".csv")
                fs::copy_file(entry.path(), fs::path("cfg") / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
    }
    GameConfig::getInstance();
}

void gridsSetParam(const char* name, float value) {
    GameParams& params = GameConfig::getInstance()->params;
    const auto& names = GameParams::floatNames;
    const auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end()) << name;
    params.floatValues[static_cast<size_t>(it - names.begin())] = value;
}

class BuildingGridsTest : public ::testing::Test {
protected:
    BuildingGridsTest() {
        openLogFile();
        gridsTestConfig();
        // r = (int)(70 / 64) + 1 = 2 on a land of 512.
        gridsSetParam("pathBuildingsRadiusMax", 70.0f);
        gridsSetParam("pathBarnsRadiusMax", 10.0f);
        map().createLandscape(512, 0, 0);
    }
    ~BuildingGridsTest() override { GameMap::destroyInstance(); }

    GameMap& map() { return *GameMap::getInstance(); }
    BuildingWaysGrid& ways() { return *map().getBuildingWaysGrid(); }
    BuildingPlaceGrid& place() { return *map().getBuildingPlaceGrid(); }

    std::vector<int> drainQueue() {
        std::vector<int> taken;
        while (ways().hasUpdatingCells()) {
            D3DXVECTOR2 min, max;
            taken.push_back(ways().getUpdatingCell(min, max));
        }
        return taken;
    }

    std::shared_ptr<Building> addBuilding(uint32_t uid, int x0, int y0, int x1, int y1) {
        auto building = std::make_shared<Building>(nullptr, D3DXVECTOR2(0.0f, 0.0f), uid);
        building->setPos(D3DXVECTOR2((x0 + x1 + 1) * 0.5f, (y0 + y1 + 1) * 0.5f));
        building->area = BuildingArea::fromCells(x0, y0, x1, y1);
        map().addBuilding(building);
        return building;
    }
};

TEST_F(BuildingGridsTest, theLandscapeMakesBothGridsWithTheirCellSizes) {
    EXPECT_TRUE(testsupport::logHas("\tCreate building grid [building ways grid] 8x8 splits, cell size: 64"));
    EXPECT_TRUE(testsupport::logHas("\tCreate building grid [building map grid] 64x64 splits, cell size: 8"));
    EXPECT_EQ(ways().getSplits(), 8);
    EXPECT_EQ(place().getSplits(), 64);
    // Cell 9 of the ways grid: column 1, row 1.
    EXPECT_FLOAT_EQ(ways().getCell(9).originX, 64.0f);
    EXPECT_FLOAT_EQ(ways().getCell(9).originY, 64.0f);
    EXPECT_FLOAT_EQ(place().getCell(64 * 63 + 1).originX, 8.0f);
    EXPECT_FLOAT_EQ(place().getCell(64 * 63 + 1).originY, 504.0f);

    const uint64_t live = BuildingBaseCell::liveCount.load();
    EXPECT_GE(live, 64u * 64u + 64u);
    map().releaseMap();
    EXPECT_EQ(map().getBuildingWaysGrid(), nullptr);
    EXPECT_EQ(BuildingBaseCell::liveCount.load(), live - 64u * 64u - 64u) << "the release frees every cell";
}

TEST_F(BuildingGridsTest, cellIndexTruncatesTowardZeroAndStopsOffTheLand) {
    const struct {
        float x, y;
        int ways, place;
    } cases[] = {{-0.5f, 0.0f, 0, 0},    {0.0f, -0.5f, 0, 0},       {63.9f, 0.0f, 0, 7},
                 {64.0f, 0.0f, 1, 8},    {0.0f, 64.0f, 8, 512},     {511.9f, 511.9f, 63, 4095},
                 {200.0f, 300.0f, 35, 25 + 37 * 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(ways().cellIndex(D3DXVECTOR2(c.x, c.y)), c.ways) << c.x << " " << c.y;
        EXPECT_EQ(place().cellIndex(D3DXVECTOR2(c.x, c.y)), c.place) << c.x << " " << c.y;
    }
    EXPECT_STOPS_LOGGING(ways().cellIndex(D3DXVECTOR2(512.0f, 0.0f)),
                         "\tBuildingWaysGrid[building ways grid]::cellIndex position 512 0 outside of map");
    EXPECT_STOPS_LOGGING(place().cellIndex(D3DXVECTOR2(3.0f, -9.0f)),
                         "\tBuildingWaysGrid[building map grid]::cellIndex position 3 -9 outside of map");
}

TEST_F(BuildingGridsTest, aChangedCellQueuesItsNeighboursWithinTheRadiusClippedAndOnce) {
    ways().onCellChanged(3 + 3 * 8);
    std::set<int> block;
    for (int row = 1; row <= 5; ++row)
        for (int column = 1; column <= 5; ++column)
            block.insert(column + row * 8);
    EXPECT_EQ(ways().queuedCount(), 25u);
    ways().onCellChanged(3 + 3 * 8);
    EXPECT_EQ(ways().queuedCount(), 25u) << "a cell is queued once";
    const std::vector<int> taken = drainQueue();
    EXPECT_EQ(std::set<int>(taken.begin(), taken.end()), block);

    // The corner: a 3 x 3 block is left inside the grid.
    ways().onCellChanged(63);
    EXPECT_EQ(drainQueue(), (std::vector<int>{45, 46, 47, 53, 54, 55, 61, 62, 63}));

    // A larger radius: r = (int)(130 / 64) + 1 = 3.
    gridsSetParam("pathBarnsRadiusMax", 130.0f);
    ways().onCellChanged(0);
    EXPECT_EQ(ways().queuedCount(), 16u);
    drainQueue();

    // A mod's radius beyond the grid, or of no number, queues the whole grid; one far below
    // nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float buildings, barns;
        size_t queued;
    } far[] = {{1e30f, 10.0f, 64u}, {3e9f, 10.0f, 64u}, {nan, 10.0f, 64u}, {nan, nan, 64u},
               {-1e30f, -1e30f, 0u}, {-64.0f, -64.0f, 1u}};
    for (const auto& c : far) {
        SCOPED_TRACE(std::to_string(c.buildings) + " " + std::to_string(c.barns));
        gridsSetParam("pathBuildingsRadiusMax", c.buildings);
        gridsSetParam("pathBarnsRadiusMax", c.barns);
        ways().onCellChanged(27);
        EXPECT_EQ(ways().queuedCount(), c.queued);
        drainQueue();
    }
}

TEST_F(BuildingGridsTest, queuedCellsComeOutSmallestFirstWithTheirSquares) {
    gridsSetParam("pathBuildingsRadiusMax", 0.0f);
    gridsSetParam("pathBarnsRadiusMax", 0.0f);
    // r = 1: the neighbours of 10, then of 3.
    ways().onCellChanged(10);
    ways().onCellChanged(3);
    D3DXVECTOR2 min, max;
    EXPECT_EQ(ways().getUpdatingCell(min, max), 1);
    EXPECT_EQ(ways().getUpdatingCell(min, max), 2);
    EXPECT_EQ(ways().getUpdatingCell(min, max), 3);
    EXPECT_EQ(min, D3DXVECTOR2(192.0f, 0.0f));
    EXPECT_EQ(max, D3DXVECTOR2(256.0f, 64.0f));
    EXPECT_EQ(drainQueue(), (std::vector<int>{4, 9, 10, 11, 12, 17, 18, 19}));
    EXPECT_FALSE(ways().hasUpdatingCells());
    EXPECT_STOPS_LOGGING(ways().getUpdatingCell(min, max),
                         "ERROR! BuildingWaysGrid have not ugrade cells in getUpdatingCell");
}

TEST_F(BuildingGridsTest, changedRectanglesReachBothGridsThroughTheMap) {
    const auto hall = addBuilding(5, 20, 20, 29, 24);
    EXPECT_EQ(map().findBuildingAt(25.0f, 22.0f), nullptr) << "the place grid is filled on a change only";
    map().invalidateBuildingGrids(D3DXVECTOR2(18, 18), D3DXVECTOR2(30, 30));
    EXPECT_EQ(map().findBuildingAt(25.0f, 22.0f), hall.get());
    EXPECT_TRUE(ways().hasUpdatingCells());
    // The map's height query asks the building standing on a building cell.
    EXPECT_FLOAT_EQ(map().getPavementOrTerrainHeight(16, 25.0f, 22.0f), hall->getCollisionHeight(25.0f, 22.0f));
}

TEST_F(BuildingGridsTest, findBuildingAtHoldsToTheCellBoundsAndSkipsRemovedBuildings) {
    auto hall = addBuilding(7, 10, 10, 12, 11);
    // Its box reaches further than its cells (a margin around the footprint).
    hall->area.rectX1 = 20.0f;
    auto gone = addBuilding(8, 17, 17, 18, 18);
    place().onCellChanged(place().cellIndex(D3DXVECTOR2(10, 10)));
    place().onCellChanged(place().cellIndex(D3DXVECTOR2(16, 10)));
    place().onCellChanged(place().cellIndex(D3DXVECTOR2(16, 16)));
    EXPECT_EQ(place().getCell(place().cellIndex(D3DXVECTOR2(16, 10))).buildings.size(), 1u)
        << "the box puts it into the next cell";
    const struct {
        float x, y;
        bool found;
    } cases[] = {{10.0f, 10.0f, true}, {12.99f, 11.99f, true}, {13.0f, 11.0f, false},
                 {11.0f, 12.0f, false}, {9.99f, 10.5f, false}, {16.5f, 10.5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(place().findBuildingAt(c.x, c.y), c.found ? hall.get() : nullptr) << c.x << " " << c.y;
    EXPECT_EQ(place().findBuildingAt(17.5f, 17.5f), gone.get());
    map().removeBuilding(gone.get());
    gone.reset();
    EXPECT_EQ(place().findBuildingAt(17.5f, 17.5f), nullptr);
}

TEST_F(BuildingGridsTest, addHouseWayKeepsOneRecordPerHouseAndCollectingTakesTheLaterCell) {
    BuildingWaysCell& cell = ways().getCell(0);
    cell.addHouseWay(100, 200, false, 35.5f);
    ASSERT_EQ(cell.houseWays.count(100), 1u);
    const HouseWaysInfo& record = *cell.houseWays.at(100);
    EXPECT_FLOAT_EQ(record.minBarnLength, 10000.0f);
    EXPECT_EQ(record.buildingLengths, (std::map<uint32_t, float>{{200, 35.5f}}));
    EXPECT_TRUE(record.barns.empty());
    cell.addHouseWay(100, 200, false, 20.0f);
    EXPECT_EQ(record.buildingLengths, (std::map<uint32_t, float>{{200, 20.0f}}));

    // Barns: the shortest length always, the list only for barns that exist, by length.
    const auto near = addBuilding(301, 40, 40, 41, 41);
    const auto far = addBuilding(302, 50, 50, 51, 51);
    cell.addHouseWay(100, 302, true, 80.0f);
    cell.addHouseWay(100, 999, true, 5.0f);
    cell.addHouseWay(100, 301, true, 30.0f);
    EXPECT_FLOAT_EQ(record.minBarnLength, 5.0f);
    ASSERT_EQ(record.barns.size(), 2u);
    EXPECT_EQ(record.barns[0].barn.lock().get(), near.get());
    EXPECT_EQ(record.barns[1].barn.lock().get(), far.get());

    ways().getCell(9).addHouseWay(100, 1, false, 1.0f);
    ways().getCell(9).addHouseWay(101, 1, false, 2.0f);
    std::map<uint32_t, const HouseWaysInfo*> collected;
    ways().collectHouseWays(collected);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected.at(100), ways().getCell(9).houseWays.at(100).get());
    cell.clearHouseWays();
    EXPECT_TRUE(cell.houseWays.empty());
}

} // namespace
