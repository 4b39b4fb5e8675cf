#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/PathQuery.h"
#include "Navigation/QuadTreeMapQueryManager.h"

#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace QNL;
using waystest::cell;

namespace {

using WaysPoints = std::vector<D3DXVECTOR2>;
using WaysChain = std::vector<const QuadTreeOptimized*>;

class MapQuadTreeWays : public waystest::WaysTreeTest {
protected:
    WaysChain chainOf(std::initializer_list<D3DXVECTOR2> points) const {
        WaysChain chain;
        for (const D3DXVECTOR2& p : points)
            chain.push_back(at(p));
        return chain;
    }
};

void waysExpectWay(const WaysPoints& way, const WaysPoints& expected) {
    ASSERT_EQ(way.size(), expected.size());
    for (size_t i = 0; i < way.size(); ++i) {
        EXPECT_FLOAT_EQ(way[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(way[i].y, expected[i].y) << "point " << i;
    }
}

TEST_F(MapQuadTreeWays, neighboursAndStepCostsFollowTheEnteredCellType) {
    // Two leaves of 8 side by side: centres (4, 4) and (12, 4), Manhattan distance 8.
    const struct {
        uint8_t entered;
        float factor;
    } cases[] = {{4, 1.0f},   {2, 5.0f},   {1, 10.0f}, {8, 10.0f},
                 {16, 10.0f}, {32, 10.0f}, {6, 10.0f}, {64, 10.0f}};
    const D3DXVECTOR2 p(7.0f, 1.0f), q(9.5f, 6.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.entered));
        make(16, false);
        tree->root->initChilds(false);
        tree->root->childs[1]->cellType = c.entered;
        waystest::finish(*tree);
        const QuadTreeOptimized* from = at(D3DXVECTOR2(1.0f, 1.0f));
        const QuadTreeOptimized* to = at(D3DXVECTOR2(9.0f, 1.0f));
        ASSERT_EQ(to->cellType, c.entered);

        uint32_t count = 0;
        QuadTreeOptimized* const* links = MapQuadTree::getNeighbors(from, count);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(links, from->getCacheNeighbors());
        // Right, then above.
        EXPECT_EQ(links[0], to);
        EXPECT_EQ(links[1], at(D3DXVECTOR2(1.0f, 9.0f)));

        EXPECT_FLOAT_EQ(MapQuadTree::wayCost(from, to, nullptr, nullptr), c.factor * 8.0f);
        EXPECT_FLOAT_EQ(MapQuadTree::wayCost(from, to, &p, &q), c.factor * 7.5f);
        EXPECT_FLOAT_EQ(MapQuadTree::wayCost(from, to, nullptr, &q), c.factor * 7.5f);
        // The estimate does not look at cell types.
        EXPECT_FLOAT_EQ(MapQuadTree::heuristicWayCost(from, to, nullptr, nullptr), 72.0f);
        EXPECT_FLOAT_EQ(MapQuadTree::heuristicWayCost(from, to, &p, &q), 67.5f);
        EXPECT_FLOAT_EQ(MapQuadTree::heuristicWayCost(to, to, nullptr, nullptr), 0.0f);
        EXPECT_FLOAT_EQ(MapQuadTree::heuristicWayCost(nullptr, nullptr, &p, &q), 67.5f);
    }
}

TEST_F(MapQuadTreeWays, recordsWithChildrenOrNoRecordHaveNoNeighbours) {
    make(16, false);
    tree->root->initChilds(false);
    waystest::finish(*tree);
    uint32_t count = 77;
    EXPECT_EQ(MapQuadTree::getNeighbors(tree->optimizedRoot, count), nullptr);
    EXPECT_EQ(count, 0u);
    count = 77;
    EXPECT_EQ(MapQuadTree::getNeighbors(nullptr, count), nullptr);
    EXPECT_EQ(count, 77u);
}

TEST(MapQuadTreeWayCosts, missingEndsStopTheProgram) {
    QuadTreeOptimized leaf{};
    leaf.rect = QuadRect(0.0f, 0.0f, 1.0f, 1.0f);
    const D3DXVECTOR2 p(0.5f, 0.5f);
    EXPECT_STOPS_LOGGING(MapQuadTree::heuristicWayCost(nullptr, &leaf, nullptr, &p),
                         "ERROR! Start data is wrong");
    EXPECT_STOPS_LOGGING(MapQuadTree::wayCost(&leaf, nullptr, &p, nullptr), "ERROR! End data is wrong");
    EXPECT_STOPS_LOGGING(MapQuadTree::heuristicWayCost(nullptr, nullptr, nullptr, nullptr),
                         "ERROR! Start data is wrong");
}

TEST_F(MapQuadTreeWays, thePlainWayIsTheChainOfLeafCentres) {
    make(8, true);
    waystest::finish(*tree);
    WaysPoints way{D3DXVECTOR2(99.0f, 99.0f)};
    tree->calculationWay(cell(0, 0), cell(2, 1), chainOf({cell(2, 1), cell(1, 1), cell(1, 0), cell(0, 0)}),
                         way, false);
    waysExpectWay(way, {cell(2, 1), cell(1, 1), cell(1, 0), cell(0, 0)});
    tree->calculationWay(D3DXVECTOR2(0.2f, 0.3f), D3DXVECTOR2(0.7f, 0.9f), chainOf({cell(0, 0)}), way, false);
    waysExpectWay(way, {cell(0, 0)});
}

TEST_F(MapQuadTreeWays, candidatesCrossTheBordersBetweenLeavesOfDifferentSize) {
    // Cells on the way to (0, 0) and (4, 0); leaves of 2, 4 and 8 beside them.
    make(16, false);
    waystest::refine(tree->root, cell(0, 0), 1.0f);
    waystest::refine(tree->root, cell(4, 0), 1.0f);
    waystest::finish(*tree);
    // Upwards from cell (0, 0): cell (0, 1), then leaves of 2, 4 and 8.
    const D3DXVECTOR2 two(1.0f, 3.0f), four(2.0f, 6.0f), eight(4.0f, 12.0f), twoRight(3.0f, 1.0f);
    const struct {
        const char* name;
        D3DXVECTOR2 start, end;
        WaysChain chain;
        WaysPoints expected;
    } cases[] = {
        {"equal sizes: inner centres only",
         cell(0, 1),
         cell(1, 0),
         chainOf({cell(1, 0), cell(0, 0), cell(0, 1)}),
         {cell(1, 0), cell(0, 0), cell(0, 1)}},
        {"growing: centres and a point 0.3 into each larger leaf",
         eight,
         cell(0, 0),
         chainOf({cell(0, 0), cell(0, 1), two, four, eight}),
         {cell(0, 0), cell(0, 1), {0.5f, 2.3f}, two, {1.0f, 4.3f}, four, {2.0f, 8.3f}, eight}},
        {"shrinking: a point 0.3 inside each larger leaf, no centre",
         cell(0, 0),
         eight,
         chainOf({eight, four, two, cell(0, 1), cell(0, 0)}),
         {eight, {2.0f, 8.3f}, {1.0f, 4.3f}, {0.5f, 2.3f}, cell(0, 1), cell(0, 0)}},
        {"a larger leaf between two smaller ones: two border points",
         cell(4, 0),
         cell(1, 0),
         chainOf({cell(1, 0), twoRight, cell(4, 0)}),
         {cell(1, 0), {2.3f, 0.5f}, {3.7f, 0.5f}, cell(4, 0)}},
        {"the same leftwards",
         cell(1, 0),
         cell(4, 0),
         chainOf({cell(4, 0), twoRight, cell(1, 0)}),
         {cell(4, 0), {3.7f, 0.5f}, {2.3f, 0.5f}, cell(1, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WayCandidate> out;
        tree->getWayCandidates(c.start, c.end, c.chain, out);
        WaysPoints points;
        for (const WayCandidate& w : out)
            points.push_back(D3DXVECTOR2(w.x, w.y));
        waysExpectWay(points, c.expected);
        EXPECT_EQ(out.front().cellType, at(c.end)->cellType);
    }
}

TEST_F(MapQuadTreeWays, smoothingKeepsTheCornersThatBlockTheView) {
    // An L-shaped corridor: row 0 from x = 0 to 5, then column 5 up to y = 5.
    make(8, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (!((y == 0 && x <= 5) || (x == 5 && y <= 5)))
                waystest::cut(tree->root, cell(x, y));
    waystest::finish(*tree);
    WaysPoints way;
    ASSERT_TRUE(tree->getWay(cell(0, 0), cell(5, 5), way));
    waysExpectWay(way, {cell(5, 5), cell(5, 0), cell(0, 0)});
    // Start and end in one leaf.
    ASSERT_TRUE(tree->getWay(D3DXVECTOR2(3.2f, 0.1f), D3DXVECTOR2(3.7f, 0.9f), way));
    waysExpectWay(way, {D3DXVECTOR2(3.7f, 0.9f), D3DXVECTOR2(3.2f, 0.1f)});
    std::vector<const QuadTreeOptimized*> one{at(cell(3, 0))};
    tree->calculationWay(D3DXVECTOR2(3.2f, 0.1f), D3DXVECTOR2(3.7f, 0.9f), one, way, false);
    waysExpectWay(way, {cell(3, 0)});
}

TEST_F(MapQuadTreeWays, smoothingStopsWhereTheWayJoinsOrLeavesARoad) {
    // A row of cells, x = 3 to 7 of stone road, on open ground.
    make(8, true);
    for (int x = 3; x < 8; ++x)
        setType(x, 0, 4);
    waystest::finish(*tree);
    WaysChain row;
    for (int x = 7; x >= 0; --x)
        row.push_back(at(cell(x, 0)));
    WaysPoints way;
    // From the road's end into the open: the last road point, then the first point off it.
    tree->calculationWay(cell(0, 0), cell(7, 0), row, way, true);
    waysExpectWay(way, {cell(7, 0), cell(3, 0), cell(2, 0), cell(0, 0)});
    // From the open onto the road: the first road point, though the start is in view.
    WaysChain reversed(row.rbegin(), row.rend());
    tree->calculationWay(cell(7, 0), cell(0, 0), reversed, way, true);
    waysExpectWay(way, {cell(0, 0), cell(3, 0), cell(7, 0)});
}

TEST_F(MapQuadTreeWays, smoothingFollowsARoadRoundItsBend) {
    const struct {
        const char* name;
        bool blockCorner;
        WaysPoints expected;
    } cases[] = {
        {"the bend point in view", false, {cell(0, 0), cell(4, 1), cell(4, 4)}},
        {"the bend point hidden: the point before it", true, {cell(0, 0), cell(4, 0), cell(4, 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A road along row 0 to x = 4, then up column 4 to y = 4.
        make(8, true);
        for (int x = 0; x <= 4; ++x)
            setType(x, 0, 2);
        for (int y = 1; y <= 4; ++y)
            setType(4, y, 2);
        if (c.blockCorner)
            waystest::cut(tree->root, cell(3, 1));
        waystest::finish(*tree);
        WaysChain chain;
        for (int x = 0; x <= 4; ++x)
            chain.push_back(at(cell(x, 0)));
        for (int y = 1; y <= 4; ++y)
            chain.push_back(at(cell(4, y)));
        WaysPoints way;
        tree->calculationWay(cell(4, 4), cell(0, 0), chain, way, true);
        waysExpectWay(way, c.expected);
    }
}

TEST_F(MapQuadTreeWays, aWayFromARoadNeverTurnsBackAgainstItsGoal) {
    // Open ground of large leaves with a stone road row, x = 10 to 40 at y = 36, in cells; the
    // goal lies off the road, across the border between road cells 30 and 31.
    make(64, false);
    for (int x = 10; x <= 40; ++x) {
        waystest::refine(tree->root, cell(x, 36), 1.0f);
        setType(x, 36, 4);
    }
    waystest::finish(*tree);
    const D3DXVECTOR2 goal(30.5f, 43.0f);
    const auto distance = [&goal](const D3DXVECTOR2& p) { return std::hypot(goal.x - p.x, goal.y - p.y); };
    for (float x : {30.2f, 30.6f, 30.89f, 30.99f, 31.01f, 31.11f, 31.4f, 31.8f}) {
        SCOPED_TRACE(x);
        const D3DXVECTOR2 start(x, 36.5f);
        WaysPoints way;
        ASSERT_TRUE(tree->getWay(start, goal, way));
        ASSERT_GE(way.size(), 2u);
        EXPECT_FLOAT_EQ(way.back().x, start.x);
        // The first leg brings the walker no farther from the goal, and the next does not
        // send it back along the first.
        const D3DXVECTOR2 first = way[way.size() - 2];
        EXPECT_LE(distance(first), distance(start) + 1e-4f);
        if (way.size() >= 3) {
            const D3DXVECTOR2 second = way[way.size() - 3];
            EXPECT_GE((first.x - start.x) * (second.x - first.x) + (first.y - start.y) * (second.y - first.y),
                      0.0f);
        }
    }
    // A walker that plans afresh after every step of 0.1 leaves the road within the steps of the
    // straight way, instead of rocking across the border between the cells.
    D3DXVECTOR2 walker(30.89f, 36.5f);
    int steps = 0;
    for (; steps < 20 && walker.y < 37.0f; ++steps) {
        WaysPoints way;
        ASSERT_TRUE(tree->getWay(walker, goal, way));
        const D3DXVECTOR2 target = way[way.size() - 2];
        const float l = std::hypot(target.x - walker.x, target.y - walker.y);
        walker.x += (target.x - walker.x) * 0.1f / l;
        walker.y += (target.y - walker.y) * 0.1f / l;
    }
    EXPECT_GE(walker.y, 37.0f) << "at x " << walker.x << " after " << steps << " steps";
}

TEST_F(MapQuadTreeWays, failedSearchesLeaveTheWayAndReturnTheirQuery) {
    make(8, true);
    for (int y = 0; y < 8; ++y)
        waystest::cut(tree->root, cell(3, y));
    waystest::finish(*tree);
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    const WaysPoints before{D3DXVECTOR2(42.0f, 42.0f)};
    const struct {
        const char* name;
        D3DXVECTOR2 start, end;
    } cases[] = {
        {"another island", cell(0, 0), cell(6, 6)},
        {"outside the map", cell(0, 0), D3DXVECTOR2(8.0f, 1.0f)},
        {"removed ground", cell(3, 2), cell(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaysPoints way = before;
        EXPECT_FALSE(tree->getWay(c.start, c.end, way));
        waysExpectWay(way, before);
        EXPECT_EQ(pool->busyCount(), 0u);
        QuadTreePathQuery* query = pool->getQuery();
        EXPECT_FALSE(tree->getWay(query, c.start, c.end, way, false, false, 0.0f));
        EXPECT_EQ(query->openCount, 0u);
        EXPECT_EQ(query->closedCount, 0u);
        pool->freeQuery(query);
    }
    WaysPoints way = before;
    EXPECT_FALSE(tree->getWay(nullptr, cell(0, 0), cell(1, 1), way, true, false, 0.0f));
    waysExpectWay(way, before);
    ASSERT_TRUE(tree->getWay(cell(0, 0), cell(2, 7), way));
    EXPECT_EQ(pool->busyCount(), 0u);
}

TEST_F(MapQuadTreeWays, randomWaysPointsAreReachableWithinTheLengthWindow) {
    make(16, true);
    for (int y = 0; y < 16; ++y)
        waystest::cut(tree->root, cell(8, y));
    waystest::finish(*tree);
    std::srand(11);
    const D3DXVECTOR2 centre = cell(3, 8);
    for (int i = 0; i < 10; ++i) {
        const D3DXVECTOR2 p = tree->getRandWayPoint(centre, 3.0f, 1.0f, 20.0f);
        ASSERT_NE(p, centre);
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 3.0f, 1e-4f);
        EXPECT_TRUE(MapQuadTree::canWay(at(centre), at(p)));
    }
    // All candidates off the map, or ways too short: the centre itself.
    EXPECT_EQ(tree->getRandWayPoint(centre, 40.0f, 0.0f, 100.0f), centre);
    EXPECT_EQ(tree->getRandWayPoint(centre, 3.0f, 50.0f, 100.0f), centre);
    EXPECT_EQ(QuadTreeMapQueryManager::getInstance()->busyCount(), 0u);
}

TEST_F(MapQuadTreeWays, aRandomWayPointFromAWalledPocketIsItsCentre) {
    // Cell (1, 1) with a ring of removed cells round it: every candidate 5 away lies off the
    // map, on removed ground or on the other island.
    make(16, true);
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 2; ++x)
            if (x != 1 || y != 1)
                waystest::cut(tree->root, cell(x, y));
    waystest::finish(*tree);
    std::srand(3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tree->getRandWayPoint(cell(1, 1), 5.0f, 0.0f, 100.0f), cell(1, 1));
    EXPECT_NE(tree->getRandWayPoint(cell(6, 6), 5.0f, 0.0f, 100.0f), cell(6, 6));
}

} // namespace
