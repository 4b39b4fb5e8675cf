#include "tests/navigation/WaysTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace QNL;
using waystest::cell;

namespace {

class MapQuadTreeQueries : public waystest::WaysTreeTest {
protected:
    // A 16 x 16 map: the leaves on the way to cell (10, 10) split down to cells, that cell cut
    // out, its neighbour (11, 10) of type 2.
    void makeHole() {
        make(16, false);
        waystest::refine(tree->root, cell(10, 10), 1.0f);
        waystest::cut(tree->root, cell(10, 10));
        setType(11, 10, 2);
        waystest::finish(*tree);
    }
};

QuadTreeOptimized queriesRecord(float minX, float minY, float maxX, float maxY) {
    QuadTreeOptimized record{};
    record.rect = QuadRect(minX, minY, maxX, maxY);
    record.cellType = 1;
    return record;
}

TEST(MapQuadTreeNearestPoint, clampsToTheRecordAndMovesEdgePointsInward) {
    const QuadTreeOptimized record = queriesRecord(11.0f, 10.0f, 12.0f, 11.0f);
    const struct {
        D3DXVECTOR2 point;
        float inset;
        D3DXVECTOR2 expected;
    } cases[] = {
        {{10.5f, 10.5f}, 0.05f, {11.05f, 10.5f}},
        {{12.7f, 10.2f}, 0.05f, {11.95f, 10.2f}},
        {{11.3f, 10.6f}, 0.05f, {11.3f, 10.6f}},
        {{9.0f, 8.0f}, 0.05f, {11.05f, 10.05f}},
        // Without an inset the point stays on the maximum edge, outside the record.
        {{12.5f, 10.5f}, 0.0f, {12.0f, 10.5f}},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR2 p = MapQuadTree::getNearestNodePoint(&record, c.point, c.inset);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.point.x << ", " << c.point.y;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.point.x << ", " << c.point.y;
    }
    EXPECT_FALSE(record.rect.contains(MapQuadTree::getNearestNodePoint(&record, {12.5f, 10.5f}, 0.0f)));
}

TEST_F(MapQuadTreeQueries, nothingIsFoundBeforeTheFirstFlattening) {
    make(16, false);
    D3DXVECTOR2 out(-1.0f, -1.0f);
    EXPECT_EQ(tree->findNearestNode(10.0f, cell(3, 3), &out, 0xFFFF, 0.05f), nullptr);
    EXPECT_EQ(out, cell(3, 3));
    D3DXVECTOR2 random(-7.0f, -7.0f);
    EXPECT_FALSE(tree->findRandomPoint(random, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(16.0f, 16.0f), 0xFFFF));
    EXPECT_EQ(random, D3DXVECTOR2(-7.0f, -7.0f));
    EXPECT_EQ(tree->getFleePoint(cell(3, 3), cell(4, 3), 5.0f), cell(3, 3));
}

TEST_F(MapQuadTreeQueries, aMatchingLeafUnderThePointIsTakenAsItIs) {
    makeHole();
    D3DXVECTOR2 out;
    // On the leaf's minimum edge: no inset.
    const D3DXVECTOR2 edge(11.0f, 10.5f);
    EXPECT_EQ(tree->findNearestNode(1.0f, edge, &out, 0xFFFF, 0.05f), at(edge));
    EXPECT_EQ(out, edge);
    EXPECT_EQ(tree->findNearestNode(1.0f, edge, nullptr, 0xFFFF, 0.05f), at(edge));
}

TEST_F(MapQuadTreeQueries, theNearestMatchingLeafAroundRemovedGround) {
    makeHole();
    const D3DXVECTOR2 hole = cell(10, 10);
    ASSERT_EQ(at(hole), nullptr);
    D3DXVECTOR2 out;
    // The only leaf of type 2 lies 0.5 away.
    const QuadTreeOptimized* found = tree->findNearestNode(0.75f, hole, &out, 2, 0.05f);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, at(cell(11, 10)));
    EXPECT_FLOAT_EQ(out.x, 11.05f);
    EXPECT_FLOAT_EQ(out.y, 10.5f);
    // The square ends at x = 10.9.
    EXPECT_EQ(tree->findNearestNode(0.4f, hole, &out, 2, 0.05f), nullptr);
    EXPECT_EQ(out, hole);
    // Four leaves lie 0.55 away; the first in depth-first order wins: [10, 12) x [8, 10).
    found = tree->findNearestNode(0.75f, hole, &out, 0xFFFF, 0.05f);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rect.minX, 10.0f);
    EXPECT_EQ(found->rect.minY, 8.0f);
    EXPECT_EQ(found->rect.maxX, 12.0f);
    EXPECT_FLOAT_EQ(out.x, 10.5f);
    EXPECT_FLOAT_EQ(out.y, 9.95f);
}

TEST_F(MapQuadTreeQueries, aLeafThatDoesNotMatchIsNeverTheAnswer) {
    makeHole();
    D3DXVECTOR2 out;
    // The point lies on the type-2 leaf; only type 1 is asked for.
    const D3DXVECTOR2 p(11.5f, 10.5f);
    const QuadTreeOptimized* found = tree->findNearestNode(1.0f, p, &out, 1, 0.05f);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, at(p));
    EXPECT_EQ(found->cellType, 1);
    EXPECT_TRUE(found->rect.contains(out));
}

TEST_F(MapQuadTreeQueries, randomPointsLieOnTheGridInsideTheOverlap) {
    makeHole();
    std::srand(7);
    // Only cell (11, 10) is of type 2.
    const D3DXVECTOR2 lo(11.2f, 10.2f), hi(11.8f, 10.8f);
    for (int i = 0; i < 40; ++i) {
        D3DXVECTOR2 out;
        ASSERT_TRUE(tree->findRandomPoint(out, lo, hi, 2));
        const float k = (out.x - 11.25f) / 0.005f, j = (out.y - 10.25f) / 0.005f;
        EXPECT_NEAR(k, std::round(k), 0.02f);
        EXPECT_NEAR(j, std::round(j), 0.02f);
        EXPECT_GE(std::round(k), 0.0f);
        EXPECT_LE(std::round(k), 100.0f);
        EXPECT_GE(std::round(j), 0.0f);
        EXPECT_LE(std::round(j), 100.0f);
    }
    // Narrower than 0.1: the point lies between hi - 0.05 and lo + 0.05.
    D3DXVECTOR2 out;
    ASSERT_TRUE(tree->findRandomPoint(out, D3DXVECTOR2(11.40f, 10.2f), D3DXVECTOR2(11.46f, 10.8f), 2));
    EXPECT_GE(out.x, 11.41f - 0.0001f);
    EXPECT_LE(out.x, 11.45f + 0.0001f);
    // A leaf that only touches the rectangle's maximum edge counts: the point lies within 0.05
    // of that edge.
    ASSERT_TRUE(tree->findRandomPoint(out, D3DXVECTOR2(10.2f, 10.2f), D3DXVECTOR2(11.0f, 10.8f), 2));
    EXPECT_NEAR(out.x, 11.0f, 0.05f + 1e-5f);
    // No matching leaf: out stays as it was.
    D3DXVECTOR2 untouched(-3.0f, -3.0f);
    EXPECT_FALSE(tree->findRandomPoint(untouched, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(3.0f, 3.0f), 2));
    EXPECT_EQ(untouched, D3DXVECTOR2(-3.0f, -3.0f));
}

TEST_F(MapQuadTreeQueries, aSquareWithAnEdgeOfNoNumberHoldsNoLeaf) {
    makeHole();
    const float nan = std::nanf("");
    const D3DXVECTOR2 hole = cell(10, 10);
    const struct {
        D3DXVECTOR2 lo, hi;
    } rectangles[] = {
        {{nan, 10.2f}, {11.8f, 10.8f}}, {{11.2f, nan}, {11.8f, 10.8f}}, {{11.2f, 10.2f}, {nan, 10.8f}},
        {{11.2f, 10.2f}, {11.8f, nan}}, {{nan, nan}, {nan, nan}},
    };
    for (const auto& r : rectangles) {
        D3DXVECTOR2 out(-3.0f, -3.0f);
        EXPECT_FALSE(tree->findRandomPoint(out, r.lo, r.hi, 0xFFFF))
            << r.lo.x << " " << r.lo.y << " " << r.hi.x << " " << r.hi.y;
        EXPECT_EQ(out, D3DXVECTOR2(-3.0f, -3.0f));
    }
    // A radius of no number reaches no leaf beyond the one under the point.
    D3DXVECTOR2 out;
    EXPECT_EQ(tree->findNearestNode(nan, hole, &out, 0xFFFF, 0.05f), nullptr);
    EXPECT_EQ(out, hole);
    EXPECT_EQ(tree->findNearestNode(nan, cell(3, 3), &out, 0xFFFF, 0.05f), at(cell(3, 3)));
}

TEST_F(MapQuadTreeQueries, canWayComparesIslandsOfTheLastRebuild) {
    make(8, true);
    // A wall at x = 3 splits the map into two islands.
    for (int y = 0; y < 8; ++y)
        waystest::cut(tree->root, cell(3, y));
    waystest::finish(*tree);
    const QuadTreeOptimized* left = at(cell(1, 1));
    const QuadTreeOptimized* leftToo = at(cell(0, 6));
    const QuadTreeOptimized* right = at(cell(6, 6));
    QuadTreeOptimized island0a = queriesRecord(0, 0, 1, 1), island0b = queriesRecord(1, 0, 2, 1);
    island0a.island = island0b.island = 0;
    const struct {
        const QuadTreeOptimized* from;
        const QuadTreeOptimized* to;
        bool expected;
    } cases[] = {
        {nullptr, nullptr, false}, {left, nullptr, false}, {nullptr, left, false},       {left, left, true},
        {left, leftToo, true},     {left, right, false},   {&island0a, &island0b, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapQuadTree::canWay(c.from, c.to), c.expected);
}

TEST_F(MapQuadTreeQueries, multiAreaIslandsAreThoseOfTheIslandTable) {
    make(4, true);
    waystest::finish(*tree);
    QuadTree* a = tree->root->findQuad(cell(0, 0));
    QuadTree* b = tree->root->findQuad(cell(1, 0));
    b->cellType = 4;
    a->island = b->island = 9;
    tree->islands.updateIsland(a);
    EXPECT_FALSE(tree->isIslandMultiArea(9));
    tree->islands.updateIsland(b);
    EXPECT_TRUE(tree->isIslandMultiArea(9));
    EXPECT_FALSE(tree->isIslandMultiArea(10));
}

TEST_F(MapQuadTreeQueries, fleePointsLieAwayFromTheDangerWithinTheDistance) {
    make(16, true);
    for (int y = 2; y < 16; ++y)
        waystest::cut(tree->root, cell(12, y));
    waystest::finish(*tree);
    const D3DXVECTOR2 from = cell(6, 6);
    const D3DXVECTOR2 flee = tree->getFleePoint(from, cell(5, 6), 4.0f);
    EXPECT_GT(flee.x, from.x);
    // Leaf centres within sqrt(distance^2 + (0.45 x width)^2) of the start leaf's centre.
    const float dx = flee.x - from.x, dy = flee.y - from.y;
    EXPECT_LE(dx * dx + dy * dy, 16.0f + 0.2025f + 1e-4f);
    EXPECT_NE(at(flee), nullptr);
    // Off the map or on removed ground: from itself.
    EXPECT_EQ(tree->getFleePoint(D3DXVECTOR2(-1.0f, 3.0f), cell(5, 6), 4.0f), D3DXVECTOR2(-1.0f, 3.0f));
    EXPECT_EQ(tree->getFleePoint(from, D3DXVECTOR2(16.0f, 3.0f), 4.0f), from);
    EXPECT_EQ(tree->getFleePoint(cell(12, 5), cell(5, 6), 4.0f), cell(12, 5));
    EXPECT_EQ(tree->getFleePoint(from, cell(12, 5), 4.0f), from);
}

TEST_F(MapQuadTreeQueries, withoutAFartherLeafTheFleePointIsTheStart) {
    // One leaf: danger and start share it, and nothing is reached beyond it.
    make(4, false);
    waystest::finish(*tree);
    EXPECT_EQ(tree->getFleePoint(D3DXVECTOR2(1.0f, 1.0f), D3DXVECTOR2(2.0f, 2.0f), 3.0f),
              D3DXVECTOR2(1.0f, 1.0f));
}

} // namespace
