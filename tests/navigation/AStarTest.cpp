#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/AStar.h"
#include "Navigation/MapGrid.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathQueryManager.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreePath.h"
#include "Navigation/QuadTreePathPool.h"

#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using namespace QNL;
using waystest::cell;

namespace {

class AStarSearch : public waystest::WaysTreeTest {
protected:
    void TearDown() override {
        pool.freeQuery(query);
        WaysTreeTest::TearDown();
    }
    QuadTreeAStar::SearchParams params(const D3DXVECTOR2& from, const D3DXVECTOR2& to) const {
        return QuadTreeAStar::SearchParams{at(from), at(to), 1, 0, 0.0f, from, to};
    }
    QuadTreeMapQueryManager& pool = *QuadTreeMapQueryManager::getInstance();
    QuadTreePathQuery* query = pool.getQuery();
};

TEST_F(AStarSearch, aStepOpensImprovesAndNeverReopens) {
    make(8, true);
    waystest::finish(*tree);
    const QuadTreeOptimized* current = at(cell(1, 1));
    const QuadTreeOptimized* right = at(cell(2, 1));
    const QuadTreeOptimized* below = at(cell(1, 2));
    const QuadTreeOptimized* far = at(cell(6, 6));
    const auto p = params(cell(1, 1), cell(7, 7));
    query->pushOpen({right, far, 1000.0f, 0.0f, 1000.0f});
    query->insertClosed(below, below, 5.0f);
    ASSERT_TRUE(QuadTreeAStar::doSearchStep(*tree, *query, {current, current, 0.0f, 0.0f, 0.0f}, p));
    // The cheaper route takes over the open entry.
    const QuadTreePathQuery::OpenNode* open = query->findOpen(right);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->parent, current);
    EXPECT_FLOAT_EQ(open->g, MapQuadTree::wayCost(current, right, nullptr, nullptr));
    EXPECT_FLOAT_EQ(open->f, open->g + open->h);
    // The closed neighbour is left out, the new ones come in, the step's node is closed.
    EXPECT_EQ(query->findOpen(below), nullptr);
    ASSERT_NE(query->findOpen(at(cell(0, 1))), nullptr);
    EXPECT_EQ(query->findOpen(at(cell(0, 1)))->parent, current);
    ASSERT_NE(query->findClosed(current), nullptr);
    EXPECT_EQ(query->findClosed(below)->parent, below);

    // A dearer route leaves the open entry alone.
    const QuadTreeOptimized* dear = at(cell(3, 1));
    QuadTreeAStar::doSearchStep(*tree, *query, {dear, dear, 500.0f, 0.0f, 500.0f}, p);
    EXPECT_EQ(query->findOpen(right)->parent, current);
}

TEST_F(AStarSearch, slicedSearchesFindTheOrdinaryWay) {
    make(16, true);
    for (int y = 0; y < 14; ++y)
        waystest::cut(tree->root, cell(8, y));
    waystest::finish(*tree);
    const D3DXVECTOR2 from = cell(1, 2), to = cell(14, 1);
    std::vector<const QuadTreeOptimized*> expected, way{at(from)};
    ASSERT_TRUE(QuadTreeAStar::findWay(*tree, *query, from, to, expected));
    query->reset();

    ASSERT_TRUE(QuadTreeAStar::startFindWay(*tree, *query, from, to));
    EXPECT_EQ(query->openCount, 1u);
    // One expansion reaches the slice's count.
    uint32_t expansions = QuadTreeAStar::sliceExpansions - 1;
    EXPECT_EQ(QuadTreeAStar::continueFindWay(*tree, *query, from, to, way, expansions), QuadTreeAStar::notFinished);
    EXPECT_EQ(expansions, QuadTreeAStar::sliceExpansions);
    EXPECT_EQ(query->closedCount, 1u);
    EXPECT_EQ(way.size(), 1u);
    expansions = 0;
    EXPECT_EQ(QuadTreeAStar::continueFindWay(*tree, *query, from, to, way, expansions), QuadTreeAStar::wayFound);
    EXPECT_EQ(way, expected);
    EXPECT_GT(expansions, 0u);
    query->reset();

    // Refused points, and an empty query: no way.
    const struct {
        D3DXVECTOR2 from, to;
    } refused[] = {{from, D3DXVECTOR2(16.0f, 1.0f)}, {from, cell(8, 3)}, {D3DXVECTOR2(-0.5f, 1.0f), to}};
    for (const auto& c : refused) {
        EXPECT_FALSE(QuadTreeAStar::startFindWay(*tree, *query, c.from, c.to));
        EXPECT_EQ(query->openCount, 0u);
    }
    expansions = 0;
    EXPECT_EQ(QuadTreeAStar::continueFindWay(*tree, *query, from, to, way, expansions), QuadTreeAStar::noWay);
}

TEST_F(AStarSearch, aPathsLengthIsItsLatestWays) {
    make(16, true);
    for (int y = 0; y < 14; ++y)
        waystest::cut(tree->root, cell(8, y));
    waystest::finish(*tree);
    const auto measured = [](QuadTreePath& path) {
        Path2d copy;
        copy.points = path.result->points;
        return path.result->points.size() == 1 ? std::hypot(path.end.x - path.start.x, path.end.y - path.start.y)
                                               : copy.getPathLen();
    };
    QuadTreePath path(tree.get(), cell(1, 2), cell(3, 2), nullptr);
    ASSERT_TRUE(path.findPath(query, false, 0.0f));
    const float nearLength = path.getLength();
    EXPECT_FLOAT_EQ(nearLength, measured(path));
    // Searched again to a goal behind the wall: the new way's length, not the first one's.
    query->reset();
    path.end = cell(14, 1);
    ASSERT_TRUE(path.findPath(query, false, 0.0f));
    EXPECT_GT(path.getLength(), nearLength + 10.0f);
    EXPECT_FLOAT_EQ(path.getLength(), measured(path));
    // A way filled in by other means (as the sliced searches fill theirs) is measured as it is.
    QuadTreePath sliced(tree.get(), cell(1, 2), cell(14, 1), nullptr);
    sliced.result->points = path.result->points;
    EXPECT_FLOAT_EQ(sliced.getLength(), path.getLength());
    sliced.result->clear();
    sliced.result->points = {cell(1, 2), cell(2, 2)};
    EXPECT_FLOAT_EQ(sliced.getLength(), 1.0f);
}

TEST_F(AStarSearch, aContinuedSearchWhoseStartPointLiesInNoNodeGoesOn) {
    make(16, true);
    for (int y = 2; y < 16; ++y)
        waystest::cut(tree->root, cell(8, y));
    waystest::finish(*tree);
    const D3DXVECTOR2 from = cell(1, 10), to = cell(14, 10);
    std::vector<const QuadTreeOptimized*> expected;
    ASSERT_TRUE(QuadTreeAStar::findWay(*tree, *query, from, to, expected));
    query->reset();
    const struct {
        const char* name;
        D3DXVECTOR2 later;
    } starts[] = {{"on cut-out ground", cell(8, 6)}, {"off the tree", D3DXVECTOR2(-3.0f, 4.0f)}};
    for (const auto& c : starts) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(tree->findQuad(c.later), nullptr);
        ASSERT_TRUE(QuadTreeAStar::startFindWay(*tree, *query, from, to));
        // The open list carries the search on; the start point is measured from its leaf's
        // centre, which from is, so the way is the ordinary one.
        std::vector<const QuadTreeOptimized*> way;
        uint32_t expansions = QuadTreeAStar::sliceExpansions - 5;
        EXPECT_EQ(QuadTreeAStar::continueFindWay(*tree, *query, c.later, to, way, expansions),
                  QuadTreeAStar::notFinished);
        EXPECT_EQ(query->closedCount, 5u);
        expansions = 0;
        EXPECT_EQ(QuadTreeAStar::continueFindWay(*tree, *query, c.later, to, way, expansions),
                  QuadTreeAStar::wayFound);
        EXPECT_EQ(way, expected);
        query->reset();
    }
    // A radius limit without a start node has no disc to keep to: every neighbour opens.
    const QuadTreeOptimized* current = at(cell(3, 3));
    const QuadTreeAStar::SearchParams noStart{nullptr, at(to), 1, 1, 0.0f, from, to};
    QuadTreeAStar::doSearchStep(*tree, *query, {current, current, 0.0f, 0.0f, 0.0f}, noStart);
    EXPECT_EQ(query->openCount, 4u);
}

TEST_F(AStarSearch, fleeNodesLieAwayFromTheDangerWithinTheRadius) {
    make(16, true);
    waystest::finish(*tree);
    const D3DXVECTOR2 from = cell(8, 8);
    const size_t freeBefore = pool.freeCount();
    const D3DXVECTOR2 flee = QuadTreeAStar::findFleeNode(*tree, from, cell(6, 8), 4.0f);
    // Its query went back to the pool.
    EXPECT_EQ(pool.freeCount(), std::max<size_t>(freeBefore, 1));
    EXPECT_EQ(pool.busyCount(), 1u);
    EXPECT_GT(flee.x, from.x);
    EXPECT_LE(std::hypot(flee.x - from.x, flee.y - from.y), 4.0f + 0.45f);
    EXPECT_EQ(at(flee)->center(), flee);
    // Off the tree, or nothing closed with a positive f: the start point itself.
    const struct {
        const char* name;
        D3DXVECTOR2 from, away;
        float radius;
    } unchanged[] = {
        {"start off the tree", D3DXVECTOR2(16.0f, 3.0f), cell(2, 2), 4.0f},
        {"danger off the tree", cell(2, 2), D3DXVECTOR2(3.0f, -1.0f), 4.0f},
        {"danger in the start leaf, no room", D3DXVECTOR2(3.2f, 3.3f), D3DXVECTOR2(3.7f, 3.6f), 0.0f},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuadTreeAStar::findFleeNode(*tree, c.from, c.away, c.radius), c.from);
    }
}

TEST_F(AStarSearch, brokenNodeMastersStopTheProgram) {
    make(8, true);
    waystest::finish(*tree);
    const auto p = params(cell(1, 1), cell(7, 7));
    EXPECT_STOPS_LOGGING(QuadTreeAStar::doSearchStep(*tree, *query, {nullptr, nullptr, 0.0f, 0.0f, 0.0f}, p),
                         "ERROR! doSearchStep have bad nodeMaster");
    std::vector<const QuadTreeOptimized*> way;
    uint32_t expansions = 0;
    EXPECT_STOPS_LOGGING(
        {
            g_pathfinderBuildingState = true;
            QuadTreeAStar::continueFindWay(*tree, *query, cell(1, 1), cell(2, 2), way, expansions);
        },
        "ERROR! Pathfinder have building state");
}

TEST(PathQueryPoolOfCells, gridQueriesFindTheirClosedCells) {
    GridPathQueryManager pool;
    GridPathQuery* query = pool.getQuery();
    for (int32_t n : {12, 0, 7, 3})
        query->insertClosed(n, 0, static_cast<float>(n));
    ASSERT_EQ(query->closedCount, 4u);
    // In closing order.
    EXPECT_EQ(query->closedList[0].node, 12);
    EXPECT_EQ(query->closedList[3].node, 3);
    ASSERT_NE(query->findClosed(0), nullptr);
    EXPECT_EQ(query->findClosed(7)->f, 7.0f);
    EXPECT_EQ(query->findClosed(5), nullptr);
    pool.freeQuery(query);
    EXPECT_EQ(pool.getQuery(), query);
    EXPECT_EQ(query->closedCount, 0u);
    pool.freeQuery(query);
}

TEST(QuadTreePathBlocks, blocksAreCarvedInOrderAndReusedLastReleasedFirst) {
    QuadTreePathPool pool;
    const uint32_t size = QuadTreePathPool::blockSize();
    ASSERT_GE(size, sizeof(QuadTreePath));
    char* first = static_cast<char*>(pool.allocate());
    char* second = static_cast<char*>(pool.allocate());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % alignof(QuadTreePath), 0u);
    EXPECT_EQ(second, first + size);
    EXPECT_EQ(pool.inUseCount(), 2u);
    pool.release(first);
    EXPECT_EQ(pool.allocate(), first);

    // A path lives in its block.
    QuadTreePath* path = new (second) QuadTreePath(nullptr, cell(1, 1), cell(2, 2), nullptr);
    EXPECT_EQ(path->end, cell(2, 2));
    path->~QuadTreePath();
    pool.release(second);

    // The rest of the chunk, then a new one.
    const uint32_t perChunk = 8192 / size;
    const uint32_t bytes = pool.chunkBytes();
    std::vector<char*> blocks;
    for (uint32_t i = pool.inUseCount(); i < perChunk; ++i)
        blocks.push_back(static_cast<char*>(pool.allocate()));
    EXPECT_EQ(pool.chunkBytes(), bytes);
    EXPECT_EQ(blocks.back(), first + (perChunk - 1) * size);
    char* next = static_cast<char*>(pool.allocate());
    EXPECT_GT(pool.chunkBytes(), bytes);
    EXPECT_TRUE(next < first || next >= first + 8192);
    EXPECT_EQ(pool.inUseCount(), perChunk + 1);
}

TEST(GridAStar, pointsAreTruncatedToCellsAndRegionsRefuseAtOnce) {
    MapGrid grid(3, 3);
    GridPathQueryManager pool;
    GridPathQuery* query = pool.getQuery();
    std::vector<int32_t> cells;
    // Both points in cell (1, 1): a way of that one cell.
    ASSERT_TRUE(GridAStar::findWay(grid, *query, D3DXVECTOR2(1.2f, 1.7f), D3DXVECTOR2(1.9f, 1.1f), cells));
    EXPECT_EQ(cells, std::vector<int32_t>{4});
    query->reset();
    // -0.5 truncates to column 0; cell 0 is expanded like any other.
    ASSERT_TRUE(GridAStar::findWay(grid, *query, D3DXVECTOR2(-0.5f, 0.5f), D3DXVECTOR2(2.5f, 0.5f), cells));
    EXPECT_EQ(cells, (std::vector<int32_t>{2, 1, 0}));
    query->reset();
    const struct {
        const char* name;
        D3DXVECTOR2 from, to;
    } outside[] = {{"x of -1", D3DXVECTOR2(-1.0f, 0.5f), D3DXVECTOR2(2.5f, 0.5f)},
                   {"y of 3", D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(0.5f, 3.0f)}};
    for (const auto& c : outside) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(GridAStar::findWay(grid, *query, c.from, c.to, cells));
        EXPECT_TRUE(cells.empty());
    }
    // A wall down the middle: different regions once built, refused before any expansion.
    for (int32_t y = 0; y < 3; ++y)
        grid.chunk(1, y).passable = 0;
    grid.build();
    EXPECT_FALSE(GridAStar::findWay(grid, *query, D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(2.5f, 0.5f), cells));
    EXPECT_EQ(query->openCount, 0u);
    EXPECT_EQ(query->closedCount, 0u);
    EXPECT_FALSE(GridAStar::findWay(grid, *query, D3DXVECTOR2(0.5f, 0.5f), D3DXVECTOR2(1.5f, 0.5f), cells));
    pool.freeQuery(query);
}

TEST(GridAStar, searchesGiveUpAtTheirCapOfClosedCells) {
    // A wall with no gap, regions not labelled: the search floods the start side until the cap.
    MapGrid grid(200, 100);
    for (int32_t y = 0; y < 100; ++y)
        grid.chunk(150, y).passable = 0;
    GridPathQueryManager pool;
    GridPathQuery* query = pool.getQuery();
    std::vector<int32_t> cells;
    EXPECT_FALSE(GridAStar::findWay(grid, *query, D3DXVECTOR2(1.5f, 50.5f), D3DXVECTOR2(180.5f, 50.5f), cells));
    EXPECT_EQ(query->closedCount, MapGrid::closedCellLimit);
    query->reset();
    // With a gap the way goes through it, 4-connected.
    grid.chunk(150, 80).passable = 1;
    ASSERT_TRUE(GridAStar::findWay(grid, *query, D3DXVECTOR2(140.5f, 80.5f), D3DXVECTOR2(160.5f, 80.5f), cells));
    EXPECT_EQ(cells.size(), 21u);
    EXPECT_EQ(cells.front(), 160 + 80 * 200);
    EXPECT_EQ(cells.back(), 140 + 80 * 200);
    pool.freeQuery(query);
    // The grid's own ways go through its pool and the same search.
    std::vector<D3DXVECTOR2> way;
    ASSERT_TRUE(grid.findPath(D3DXVECTOR2(140.5f, 80.5f), D3DXVECTOR2(160.5f, 80.5f), way));
    EXPECT_EQ(way.front(), D3DXVECTOR2(160.5f, 80.5f));
    EXPECT_EQ(way.size(), 21u);
}

} // namespace
