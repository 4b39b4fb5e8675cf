// The path finder's cell grid: region labelling, the search graph it offers (neighbours, corner
// rule, costs, estimate) and grid ways between map points.
#include "Navigation/MapGrid.h"
#include "Navigation/PathfindingA.h"

#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;

namespace {

// A grid drawn row by row: '#' blocked, 'B' a building cell, anything else free ground.
std::unique_ptr<MapGrid> mapGridFromRows(const std::vector<std::string>& rows) {
    const int32_t height = static_cast<int32_t>(rows.size());
    const int32_t width = static_cast<int32_t>(rows.front().size());
    std::unique_ptr<MapGrid> grid(new MapGrid(width, height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            grid->chunk(x, y).passable = c == '#' ? 0 : 1;
            grid->chunk(x, y).type = c == 'B' ? PathfindingA::cellBuilding : PathfindingA::cellFree;
        }
    return grid;
}

int32_t mapGridCell(const MapGrid& grid, int32_t x, int32_t y) {
    return x + y * grid.getWidth();
}

} // namespace

TEST(MapGrid, aNewGridIsPassableGroundWithoutRegions) {
    MapGrid grid(4, 3);
    EXPECT_EQ(sizeof(MapChunk), 4u);
    EXPECT_FALSE(grid.isRegionsBuilt());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_TRUE(grid.isPassable(x, y));
            EXPECT_EQ(grid.chunk(x, y).type, 1);
            EXPECT_EQ(grid.chunk(x, y).region, 0);
        }
    for (auto cell : {std::make_pair(-1, 0), std::make_pair(0, -1), std::make_pair(4, 0), std::make_pair(0, 3)})
        EXPECT_FALSE(grid.isPassable(cell.first, cell.second));
}

TEST(MapGrid, regionsAreNumberedColumnByColumnAndJoinOnlyOrthogonally) {
    std::unique_ptr<MapGrid> grid = mapGridFromRows({
        ".#..",
        "#.#.",
        "..#.",
    });
    grid->build();
    EXPECT_TRUE(grid->isRegionsBuilt());
    // Column-major scan: (0,0) first, then (0,2) with (1,2) and (1,1), then the right part.
    const uint16_t expected[3][4] = {{1, 0, 3, 3}, {0, 2, 0, 3}, {2, 2, 0, 3}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(grid->chunk(x, y).region, expected[y][x]) << x << "," << y;
}

TEST(MapGrid, regionsPastTheLastIdShareIt) {
    // A checkerboard: every passable cell is a region of its own, 131072 of them.
    const int32_t side = 512;
    MapGrid grid(side, side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            grid.chunk(x, y).passable = (x + y) % 2 == 0 ? 1 : 0;
    grid.build();
    EXPECT_EQ(grid.chunk(0, 0).region, 1);
    EXPECT_EQ(grid.chunk(0, 2).region, 2);
    EXPECT_EQ(grid.chunk(side - 1, side - 1).region, MapGrid::lastRegion);
    std::vector<D3DXVECTOR2> way;
    // Distinct ids refuse at once; a shared id lets the search run and fail.
    EXPECT_FALSE(grid.findPath(D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(0.5f, 2.5f), way));
    EXPECT_FALSE(grid.findPath(D3DXVECTOR2(side - 1.5f, side - 0.5f), D3DXVECTOR2(side - 0.5f, side - 1.5f), way));
}

namespace {

// The labelling as a column-by-column scan with a flood from each unlabelled passable cell.
std::vector<uint16_t> regionsByFlood(const MapGrid& grid) {
    const int32_t width = grid.getWidth(), height = grid.getHeight();
    std::vector<uint16_t> regions(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            regions[size_t(mapGridCell(grid, x, y))] = grid.chunk(x, y).region;
    uint32_t counter = 0;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) {
            if (regions[size_t(mapGridCell(grid, x, y))] != 0 || !grid.isPassable(x, y))
                continue;
            const uint16_t id = uint16_t(std::min<uint32_t>(++counter, MapGrid::lastRegion));
            std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
            regions[size_t(mapGridCell(grid, x, y))] = id;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                for (const auto& [nx, ny] : {std::make_pair(cx - 1, cy), std::make_pair(cx + 1, cy),
                                             std::make_pair(cx, cy - 1), std::make_pair(cx, cy + 1)})
                    if (grid.isPassable(nx, ny) && regions[size_t(mapGridCell(grid, nx, ny))] == 0) {
                        regions[size_t(mapGridCell(grid, nx, ny))] = id;
                        stack.emplace_back(nx, ny);
                    }
            }
        }
    return regions;
}

} // namespace

// Random grids around the density where open land breaks into many regions, some with
// cells labelled before: every cell gets the flood's id and the labelled ones keep theirs.
TEST(MapGrid, regionsOfRandomGridsAreTheFloodsOfAColumnByColumnScan) {
    std::mt19937 random(20261220u);
    const struct {
        int32_t width, height;
        int blockedPercent;
        bool labelledBefore;
    } cases[] = {{1, 1, 0, false},   {1, 9, 30, false},  {9, 1, 30, false},     {37, 23, 40, false},
                 {64, 48, 45, true}, {200, 3, 20, true}, {128, 128, 55, false}, {300, 300, 42, true}};
    for (const auto& c : cases) {
        MapGrid grid(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                grid.chunk(x, y).passable = int(random() % 100) < c.blockedPercent ? 0 : 1;
                if (c.labelledBefore && random() % 50 == 0)
                    grid.chunk(x, y).region = uint16_t(1 + random() % 7);
            }
        const std::vector<uint16_t> expected = regionsByFlood(grid);
        grid.build();
        size_t wrong = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                wrong += grid.chunk(x, y).region != expected[size_t(mapGridCell(grid, x, y))] ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << c.width << "x" << c.height << " with " << c.blockedPercent << "% blocked";
    }
}

TEST(MapGrid, neighboursComeInScanOrderWithoutCutCorners) {
    std::unique_ptr<MapGrid> grid = mapGridFromRows({
        "...",
        "...",
        "#..",
    });
    struct Case {
        std::pair<int32_t, int32_t> from;
        bool orthogonalOnly;
        std::vector<std::pair<int32_t, int32_t>> cells;
    } cases[] = {
        {{1, 1}, false, {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
        {{1, 1}, true, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}},
        // The diagonal to (0, 1) passes beside the blocked (0, 2): not offered.
        {{1, 2}, false, {{1, 1}, {2, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> out{-7};
        uint32_t count = 0;
        const int32_t first =
            grid->getNeighbors(mapGridCell(*grid, c.from.first, c.from.second), out, count, c.orthogonalOnly);
        std::vector<int32_t> expected{-7};
        for (const auto& cell : c.cells)
            expected.push_back(mapGridCell(*grid, cell.first, cell.second));
        EXPECT_EQ(out, expected) << c.from.first << "," << c.from.second << " " << c.orthogonalOnly;
        EXPECT_EQ(count, expected.size());
        EXPECT_EQ(first, -7) << "the first element of out, which is not cleared";
    }
    EXPECT_FALSE(grid->canCutCorner(0, 1, 1, 2));
    EXPECT_TRUE(grid->canCutCorner(2, 1, 1, 2));
    EXPECT_TRUE(grid->canCutCorner(0, 2, 0, 1)) << "a straight step is always allowed";
    EXPECT_FALSE(grid->canCutCorner(3, 1, 2, 0)) << "a corner cell off the grid";
}

TEST(MapGrid, costsPriceOrdinaryCellsLowAndTheEstimateIsManhattan) {
    MapGrid grid(8, 8);
    const uint8_t types[] = {1, 2, 4, 8, 16, 32, 64, 128};
    for (int32_t i = 0; i < 8; ++i)
        grid.chunk(i, 1).type = types[i];
    for (int32_t i = 0; i < 8; ++i) {
        const float factor = i < 4 ? 1.0f : 10.0f;
        const int32_t to = mapGridCell(grid, i, 1);
        EXPECT_FLOAT_EQ(grid.wayCost(mapGridCell(grid, i, 0), to), 10.0f * factor) << int(types[i]);
        if (i > 0) {
            EXPECT_FLOAT_EQ(grid.wayCost(mapGridCell(grid, i - 1, 0), to), 14.0f * factor) << int(types[i]);
        }
    }
    // Two diagonal and one straight step's worth between (0,0) and (3,2).
    EXPECT_FLOAT_EQ(grid.wayCost(mapGridCell(grid, 0, 0), mapGridCell(grid, 3, 2)), 38.0f);
    EXPECT_FLOAT_EQ(grid.heuristicWayCost(mapGridCell(grid, 1, 5), mapGridCell(grid, 4, 1), true), 140.0f);
    EXPECT_FLOAT_EQ(grid.heuristicWayCost(mapGridCell(grid, 1, 5), mapGridCell(grid, 4, 1), false), 70.0f);
}

TEST(MapGrid, waysRunFromTheGoalCellBackToTheStartCell) {
    std::unique_ptr<MapGrid> grid = mapGridFromRows({
        ".....",
        ".###.",
        ".....",
    });
    grid->build();
    std::vector<D3DXVECTOR2> way{D3DXVECTOR2(9.0f, 9.0f)};
    ASSERT_TRUE(grid->findPath(D3DXVECTOR2(1.2f, 0.7f), D3DXVECTOR2(3.9f, 2.1f), way));
    ASSERT_GE(way.size(), 2u);
    EXPECT_EQ(way.front(), D3DXVECTOR2(3.5f, 2.5f));
    EXPECT_EQ(way.back(), D3DXVECTOR2(1.5f, 0.5f));
    // Orthogonal steps over passable cells, around the wall: 1 + 4 + ... = 7 cells.
    EXPECT_EQ(way.size(), 7u);
    for (size_t i = 1; i < way.size(); ++i) {
        EXPECT_FLOAT_EQ(std::fabs(way[i].x - way[i - 1].x) + std::fabs(way[i].y - way[i - 1].y), 1.0f);
        EXPECT_TRUE(grid->isPassable(static_cast<int32_t>(way[i].x), static_cast<int32_t>(way[i].y)));
    }

    // Start and goal in one cell: its centre alone.
    ASSERT_TRUE(grid->findPath(D3DXVECTOR2(1.2f, 2.7f), D3DXVECTOR2(1.9f, 2.1f), way));
    EXPECT_EQ(way, std::vector<D3DXVECTOR2>{D3DXVECTOR2(1.5f, 2.5f)});
}

TEST(MapGrid, waysGoAroundBuildingCellsWhenTheDetourIsShort) {
    std::unique_ptr<MapGrid> grid = mapGridFromRows({
        "......",
        "..B...",
        "..B...",
        "......",
    });
    grid->build();
    std::vector<D3DXVECTOR2> way;
    ASSERT_TRUE(grid->findPath(D3DXVECTOR2(0.5f, 1.5f), D3DXVECTOR2(5.5f, 1.5f), way));
    for (const D3DXVECTOR2& point : way)
        EXPECT_NE(grid->chunk(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)).type,
                  PathfindingA::cellBuilding);
}

TEST(MapGrid, pointsOffTheGridBlockedCellsAndOtherRegionsHaveNoWay) {
    std::unique_ptr<MapGrid> grid = mapGridFromRows({
        ".#.",
        ".#.",
        ".#.",
    });
    grid->build();
    EXPECT_EQ(grid->chunk(0, 0).region, 1);
    EXPECT_EQ(grid->chunk(2, 0).region, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        D3DXVECTOR2 from, to;
        bool found;
    } cases[] = {
        {{0.5f, 0.5f}, {2.5f, 0.5f}, false},   // other region
        {{0.5f, 0.5f}, {1.5f, 0.5f}, false},   // blocked goal
        {{1.5f, 2.5f}, {0.5f, 0.5f}, false},   // blocked start
        {{-0.5f, 0.5f}, {0.5f, 2.5f}, true},   // truncates to column 0
        {{0.5f, -0.9f}, {0.5f, 2.5f}, true},   // and row 0
        {{-1.0f, 0.5f}, {0.5f, 2.5f}, false},  // column -1
        {{-1.5f, 0.5f}, {0.5f, 2.5f}, false},
        {{0.5f, 0.5f}, {0.5f, 3.0f}, false},   // row 3 is off the grid
        {{0.5f, 0.5f}, {3.2f, 0.5f}, false},
        {{nan, 0.5f}, {0.5f, 2.5f}, false},
        {{0.5f, 0.5f}, {0.5f, 1e30f}, false},
    };
    for (const Case& c : cases) {
        std::vector<D3DXVECTOR2> way{D3DXVECTOR2(7.0f, 7.0f)};
        EXPECT_EQ(grid->findPath(c.from, c.to, way), c.found) << c.from.x << "," << c.from.y;
        if (!c.found) {
            EXPECT_EQ(way, std::vector<D3DXVECTOR2>{D3DXVECTOR2(7.0f, 7.0f)}) << "untouched";
        }
    }
}

TEST(MapGrid, aSearchGivesUpAfterSevenThousandClosedCells) {
    // A wall with one gap: a short way when the gap is near, beyond the cap when it is far.
    auto walled = [](int32_t gapRow) {
        std::unique_ptr<MapGrid> grid(new MapGrid(200, 200));
        for (int32_t y = 0; y < 200; ++y)
            if (y != gapRow)
                grid->chunk(100, y).passable = 0;
        grid->build();
        return grid;
    };
    std::vector<D3DXVECTOR2> way;
    std::unique_ptr<MapGrid> near = walled(10);
    EXPECT_TRUE(near->findPath(D3DXVECTOR2(99.5f, 0.5f), D3DXVECTOR2(101.5f, 0.5f), way));
    std::unique_ptr<MapGrid> far = walled(199);
    EXPECT_EQ(far->chunk(99, 0).region, far->chunk(101, 0).region);
    EXPECT_FALSE(far->findPath(D3DXVECTOR2(99.5f, 0.5f), D3DXVECTOR2(101.5f, 0.5f), way));
}

TEST(MapGrid, thePathFinderKeepsItsCellsInTheGridAndLabelsItOnBuild) {
    PathfindingA pathfinder(nullptr, 5, 3);
    MapGrid* grid = pathfinder.getMapGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getWidth(), 5);
    EXPECT_EQ(grid->getHeight(), 3);
    for (int32_t y = 0; y < 3; ++y)
        pathfinder.setPassability(2, y, false);
    pathfinder.setCellType(4, 2, PathfindingA::cellRoad);
    pathfinder.setCellType(9, 2, PathfindingA::cellRoad);
    EXPECT_EQ(grid->chunk(4, 2).type, PathfindingA::cellRoad);
    EXPECT_EQ(pathfinder.getCellType(4, 2), PathfindingA::cellRoad);
    EXPECT_EQ(pathfinder.getCellType(-1, 0), PathfindingA::cellFree);
    EXPECT_EQ(pathfinder.getCellType(5, 0), PathfindingA::cellFree);
    EXPECT_FALSE(pathfinder.isPassable(2, 1));
    EXPECT_FALSE(grid->isRegionsBuilt());

    pathfinder.build();
    EXPECT_TRUE(grid->isRegionsBuilt());
    EXPECT_EQ(grid->chunk(0, 0).region, 1);
    EXPECT_EQ(grid->chunk(4, 2).region, 2);
    PathfindingA::UpdatingZone zone;
    EXPECT_FALSE(pathfinder.getUpdatingZone(zone)) << "build ran the update";

    // Regions are not relabelled: a joined wall still refuses at once, a cut region searches
    // between its parts and finds nothing.
    pathfinder.setPassability(2, 1, true);
    std::vector<D3DXVECTOR2> way;
    EXPECT_FALSE(grid->findPath(D3DXVECTOR2(0.5f, 1.5f), D3DXVECTOR2(4.5f, 1.5f), way));
    pathfinder.setPassability(2, 1, false);
    pathfinder.setPassability(0, 1, false);
    pathfinder.setPassability(1, 1, false);
    EXPECT_EQ(grid->chunk(0, 2).region, 1);
    EXPECT_FALSE(grid->findPath(D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(0.5f, 2.5f), way));
    EXPECT_TRUE(grid->findPath(D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(1.5f, 0.5f), way));
    EXPECT_TRUE(pathfinder.update());
}

TEST(MapGridStop, aGridSearchDuringTheBuildingStateStops) {
    EXPECT_STOPS_LOGGING(
        {
            MapGrid grid(4, 4);
            g_pathfinderBuildingState.store(true);
            std::vector<D3DXVECTOR2> way;
            grid.findPath(D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(3.5f, 3.5f), way);
        },
        "ERROR! Pathfinder have building state");
}
