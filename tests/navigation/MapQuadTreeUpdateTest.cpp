// The map quad tree's rectangle update (island clearing, reset, merge and island split) and
// its passability and cell-type operations on the live tree.
#include "Navigation/IslandManager.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace QNL;

namespace {

constexpr uint32_t mqtErrorClearBits = 0x2 | 0x4 | 0x8;

D3DXVECTOR2 mqtCell(int x, int y) {
    return D3DXVECTOR2(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f);
}

void mqtExpectRect(const QuadRect& r, float minX, float minY, float maxX, float maxY) {
    EXPECT_FLOAT_EQ(r.minX, minX);
    EXPECT_FLOAT_EQ(r.minY, minY);
    EXPECT_FLOAT_EQ(r.maxX, maxX);
    EXPECT_FLOAT_EQ(r.maxY, maxY);
}

class MapQuadTreeUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        navigationErrorInfo = NavigationErrorInfo();
        tree.reset(new MapQuadTree(QuadRect(0, 0, 64, 64)));
    }
    void TearDown() override { tree.reset(); }

    QuadTree* leafAt(float x, float y) const { return tree->root->findQuad(D3DXVECTOR2(x, y)); }
    QuadTree* cellLeaf(int x, int y) const { return tree->root->findQuad(mqtCell(x, y)); }

    std::vector<QuadTree*> allLeaves() const {
        std::vector<QuadTree*> leaves;
        tree->root->findQuads(QuadRect(0, 0, 64, 64), leaves, 0xFFFF);
        return leaves;
    }

    // Splits the cells of the rectangle down to cell leaves of type 2.
    void cellLeaves(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                tree->setCellType(x, y, 2, false);
    }

    // Island ids for the whole tree, as after an update.
    void labelAll() {
        tree->clearIslands(QuadRect(0, 0, 64, 64), false);
        tree->updateRect(QuadRect(0, 0, 64, 64));
    }

    std::unique_ptr<MapQuadTree> tree;
};

// --- passability and cell types ---

TEST_F(MapQuadTreeUpdate, setImpassableSplitsDownToTheCellAndMarksOrRemovesOnlyIt) {
    tree->setImpassable(D3DXVECTOR2(10.5f, 20.5f), true);
    QuadTree* cell = leafAt(10.5f, 20.5f);
    ASSERT_NE(cell, nullptr);
    mqtExpectRect(cell->rect, 10, 20, 11, 21);
    for (QuadTree* leaf : allLeaves())
        EXPECT_EQ((leaf->flags & QuadTree::impassableMark) != 0, leaf == cell);

    tree->setImpassable(D3DXVECTOR2(11.0f, 20.5f), false); // the next cell's edge belongs to it
    EXPECT_EQ(leafAt(11.5f, 20.5f), nullptr);
    EXPECT_NE(leafAt(12.5f, 20.5f), nullptr);
    // Neither the point form nor a cell type brings removed ground back.
    tree->setPassability(D3DXVECTOR2(11.5f, 20.5f));
    tree->setCellType(11, 20, 16, true);
    EXPECT_EQ(leafAt(11.5f, 20.5f), nullptr);
}

TEST_F(MapQuadTreeUpdate, thePointFormOpensOnlyTheHalfCellOfThePoint) {
    tree->setImpassable(D3DXVECTOR2(10.5f, 20.5f), true);
    tree->setPassability(D3DXVECTOR2(10.2f, 20.7f));
    const struct {
        float x, y;
        bool marked;
    } halves[] = {{10.2f, 20.2f, true}, {10.7f, 20.2f, true}, {10.7f, 20.7f, true}, {10.2f, 20.7f, false}};
    for (const auto& h : halves) {
        QuadTree* leaf = leafAt(h.x, h.y);
        ASSERT_NE(leaf, nullptr);
        EXPECT_FLOAT_EQ(leaf->rect.width(), 0.5f);
        EXPECT_EQ((leaf->flags & QuadTree::impassableMark) != 0, h.marked) << h.x << ", " << h.y;
    }
}

TEST_F(MapQuadTreeUpdate, segmentsMarkTheLeavesTheyTouchAndWidenTheBounds) {
    cellLeaves(9, 9, 12, 12);
    const struct {
        const char* name;
        D3DXVECTOR2 start, end;
        std::vector<std::pair<int, int>> marked;
    } cases[] = {
        {"a point in a leaf", {10.5f, 10.5f}, {10.5f, 10.5f}, {{10, 10}}},
        {"crosses a bottom edge", {10.2f, 10.5f}, {11.8f, 11.7f}, {{10, 10}, {11, 11}, {10, 11}}},
        {"through a corner", {10.25f, 10.25f}, {11.75f, 11.75f}, {{10, 10}, {11, 10}, {10, 11}, {11, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (QuadTree* leaf : allLeaves())
            leaf->flags &= static_cast<uint8_t>(~QuadTree::impassableMark);
        QuadRect bounds(30, 30, 31, 31);
        tree->setPassability(c.start, c.end, &bounds);
        int markedCount = 0;
        for (QuadTree* leaf : allLeaves())
            markedCount += (leaf->flags & QuadTree::impassableMark) != 0;
        EXPECT_EQ(markedCount, static_cast<int>(c.marked.size()));
        QuadRect expected(30, 30, 31, 31);
        for (const auto& cell : c.marked) {
            QuadTree* leaf = cellLeaf(cell.first, cell.second);
            EXPECT_TRUE(leaf->flags & QuadTree::impassableMark) << cell.first << ", " << cell.second;
            expected.unite(leaf->rect);
        }
        mqtExpectRect(bounds, expected.minX, expected.minY, expected.maxX, expected.maxY);
    }

    // A leaf marked before is skipped and widens nothing.
    QuadRect bounds(30, 30, 31, 31);
    tree->setPassability(D3DXVECTOR2(10.5f, 10.5f), D3DXVECTOR2(10.6f, 10.6f), &bounds);
    mqtExpectRect(bounds, 30, 30, 31, 31);
    // A null bounds is allowed.
    tree->setPassability(D3DXVECTOR2(9.5f, 9.5f), D3DXVECTOR2(9.5f, 9.5f), nullptr);
    EXPECT_TRUE(cellLeaf(9, 9)->flags & QuadTree::impassableMark);
}

TEST_F(MapQuadTreeUpdate, aSegmentOverRemovedGroundSetsOrKeepsTheBounds) {
    cellLeaves(9, 9, 12, 12);
    for (const auto& cell : {std::make_pair(10, 10), std::make_pair(11, 10), std::make_pair(10, 11)})
        tree->setImpassable(mqtCell(cell.first, cell.second), false);

    // No leaf under the box: the bounds become the box.
    QuadRect bounds(30, 30, 31, 31);
    tree->setPassability(D3DXVECTOR2(10.5f, 10.5f), D3DXVECTOR2(10.8f, 10.2f), &bounds);
    mqtExpectRect(bounds, 10.5f, 10.2f, 10.8f, 10.5f);

    // The box reaches leaf (11, 11), the segment does not: the bounds stay.
    bounds = QuadRect(30, 30, 31, 31);
    tree->setPassability(D3DXVECTOR2(10.5f, 11.2f), D3DXVECTOR2(11.2f, 10.5f), &bounds);
    mqtExpectRect(bounds, 30, 30, 31, 31);
    EXPECT_FALSE(cellLeaf(11, 11)->flags & QuadTree::impassableMark);
}

TEST_F(MapQuadTreeUpdate, cellTypesGoToTheCellOrItsHalvesAndNotOutsideTheMap) {
    tree->setCellType(5, 6, 4, false);
    QuadTree* cell = cellLeaf(5, 6);
    mqtExpectRect(cell->rect, 5, 6, 6, 7);
    EXPECT_EQ(cell->cellType, 4);
    EXPECT_EQ(cellLeaf(4, 6)->cellType, 1);

    tree->setCellType(8, 8, 0x110, true); // only the low 8 bits count
    for (const float dx : {0.2f, 0.7f})
        for (const float dy : {0.2f, 0.7f}) {
            QuadTree* half = leafAt(8 + dx, 8 + dy);
            EXPECT_FLOAT_EQ(half->rect.width(), 0.5f);
            EXPECT_EQ(half->cellType, 16);
        }

    const size_t leaves = allLeaves().size();
    for (const auto& outside : {std::make_pair(-1, 3), std::make_pair(3, -1), std::make_pair(64, 3), std::make_pair(3, 64)})
        tree->setCellType(outside.first, outside.second, 2, true);
    EXPECT_EQ(allLeaves().size(), leaves);
}

// --- island clearing ---

TEST_F(MapQuadTreeUpdate, clearingARectangleWithoutLeavesClearsNothing) {
    labelAll();
    const uint16_t island = leafAt(1, 1)->island;
    ASSERT_NE(island, 0);
    tree->clearIslands(QuadRect(100, 100, 101, 101), true);
    EXPECT_FALSE(navigationErrorInfo.clearIslandsStatus);
    EXPECT_EQ(leafAt(1, 1)->island, island);
    EXPECT_EQ(tree->islands.getIslands().count(island), 1u);
}

TEST_F(MapQuadTreeUpdate, theClearStatusIsRaisedOnlyWhenAskedAndResetByEveryCall) {
    labelAll();
    tree->clearIslands(QuadRect(1, 1, 2, 2), false);
    EXPECT_FALSE(navigationErrorInfo.clearIslandsStatus);
    labelAll();
    tree->clearIslands(QuadRect(1, 1, 2, 2), true);
    EXPECT_TRUE(navigationErrorInfo.clearIslandsStatus);
    tree->clearIslands(QuadRect(1, 1, 2, 2), false);
    EXPECT_FALSE(navigationErrorInfo.clearIslandsStatus);
}

TEST_F(MapQuadTreeUpdate, clearingTwoSeparateIslandsRemovesBothWithoutErrors) {
    // A wall along x = 30 splits the map into two islands.
    for (int y = 0; y < 64; ++y)
        tree->setImpassable(mqtCell(30, y), false);
    labelAll();
    const uint16_t left = leafAt(1, 1)->island, right = leafAt(60, 60)->island;
    ASSERT_NE(left, right);
    tree->clearIslands(QuadRect(29, 10, 31, 11), true);
    EXPECT_EQ(leafAt(1, 1)->island, 0);
    EXPECT_EQ(leafAt(60, 60)->island, 0);
    for (QuadTree* leaf : allLeaves())
        EXPECT_EQ(leaf->island, 0);
    EXPECT_TRUE(tree->islands.getIslands().empty());
    EXPECT_EQ(navigationErrorInfo.errorBits & mqtErrorClearBits, 0u);
}

TEST_F(MapQuadTreeUpdate, aWalkIntoASecondIslandClearsItAndRecordsTheCrossing) {
    for (int y = 0; y < 64; ++y)
        tree->setImpassable(mqtCell(30, y), false);
    labelAll();
    QuadTree* a = leafAt(29.5f, 5.5f);
    QuadTree* b = leafAt(31.5f, 5.5f);
    const uint16_t idA = a->island, idB = b->island;
    ASSERT_NE(idA, idB);
    a->neighbors.push_back(b); // a stale link across the wall
    tree->clearIslands(QuadRect(0, 0, 1, 1), false);
    EXPECT_EQ(leafAt(60, 60)->island, 0);
    EXPECT_EQ(tree->islands.getIslands().count(idA), 0u);
    EXPECT_EQ(tree->islands.getIslands().count(idB), 0u);
    EXPECT_TRUE(navigationErrorInfo.errorBits & 0x2);
}

TEST_F(MapQuadTreeUpdate, aNeighbourWithChildrenIsRecordedAndStillCleared) {
    cellLeaves(4, 4, 5, 4);
    labelAll();
    QuadTree* b = cellLeaf(5, 4);
    ASSERT_NE(b->island, 0);
    // b split after the caches were made: its halves keep its island.
    ASSERT_TRUE(b->initChilds(true));
    tree->clearIslands(QuadRect(4.2f, 4.2f, 4.8f, 4.8f), false);
    EXPECT_TRUE(navigationErrorInfo.errorBits & 0x8);
    EXPECT_EQ(b->island, 0);
    mqtExpectRect(navigationErrorInfo.errorRect, 5, 4, 6, 5);
}

// --- reset ---

TEST_F(MapQuadTreeUpdate, resetRestoresEveryCellOfTheRectangleAsFreshGround) {
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            tree->setImpassable(mqtCell(x, y), x % 3 == 0);
    tree->setCellType(12, 12, 4, false);
    tree->resetRect(QuadRect(2.1f, 2.1f, 7.9f, 7.9f));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            QuadTree* leaf = cellLeaf(x, y);
            const bool inside = x >= 2 && x <= 7 && y >= 2 && y <= 7;
            if (!inside) {
                EXPECT_EQ(leaf != nullptr, x % 3 == 0) << x << ", " << y;
                continue;
            }
            ASSERT_NE(leaf, nullptr) << x << ", " << y;
            EXPECT_EQ(leaf->cellType, 1);
            EXPECT_EQ(leaf->island, 0);
            EXPECT_EQ(leaf->flags, QuadTree::flagBase);
            EXPECT_TRUE(leaf->neighbors.empty());
        }
    EXPECT_EQ(cellLeaf(12, 12)->cellType, 4);
}

TEST_F(MapQuadTreeUpdate, resetOfARectangleWithoutWholeCellsOnlyResetsItsLeaves) {
    tree->setCellType(5, 5, 4, false);
    tree->setImpassable(mqtCell(6, 5), false);
    // Cell bounds 5..4: no cell is restored, but the leaf under the rectangle is reset.
    tree->resetRect(QuadRect(5.0f, 5.0f, 5.4f, 5.4f));
    EXPECT_EQ(cellLeaf(5, 5)->cellType, 1);
    EXPECT_EQ(cellLeaf(6, 5), nullptr);
    // Cell bounds truncate towards zero (-1.1 gives -1); cells outside the root are skipped.
    tree->setImpassable(mqtCell(0, 0), false);
    ASSERT_EQ(cellLeaf(0, 0), nullptr);
    tree->resetRect(QuadRect(-1.6f, -1.6f, 0.9f, 0.9f));
    EXPECT_NE(cellLeaf(0, 0), nullptr);
}

TEST_F(MapQuadTreeUpdate, resetRecordsTheRectangleGrownByRecreatedQuadrants) {
    // Remove a whole quadrant of width 16, then reset one cell in it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tree->setImpassable(mqtCell(x, y), false);
    ASSERT_EQ(leafAt(3.5f, 3.5f), nullptr);
    navigationErrorInfo.updateRects[NavigationErrorInfo::rectRestore] = QuadRect();
    tree->resetRect(QuadRect(3.1f, 3.1f, 3.9f, 3.9f));
    EXPECT_NE(leafAt(3.5f, 3.5f), nullptr);
    EXPECT_EQ(leafAt(5.5f, 5.5f), nullptr);
    const QuadRect& restored = navigationErrorInfo.updateRects[NavigationErrorInfo::rectRestore];
    mqtExpectRect(restored, 0, 0, 16, 16);
}

// --- update: merge, neighbours, island split ---

TEST_F(MapQuadTreeUpdate, theSplitFloodsEachRegionWithOneNewId) {
    for (int y = 0; y < 64; ++y)
        tree->setImpassable(mqtCell(30, y), false);
    labelAll();
    const uint16_t left = leafAt(1, 1)->island, right = leafAt(60, 60)->island;
    EXPECT_NE(left, 0);
    EXPECT_NE(right, 0);
    EXPECT_NE(left, right);
    for (QuadTree* leaf : allLeaves())
        EXPECT_EQ(leaf->island, leaf->rect.minX < 30 ? left : right);
    EXPECT_EQ(navigationErrorInfo.lastIsland, tree->lastIslandId);
    // Areas: the two sides of the wall.
    EXPECT_FLOAT_EQ(tree->islands.getIslands().at(left).area, 30.0f * 64.0f);
    EXPECT_FLOAT_EQ(tree->islands.getIslands().at(right).area, 33.0f * 64.0f);
}

TEST_F(MapQuadTreeUpdate, anIslandThatWasNotClearedKeepsItsIdAndIsNotCrossed) {
    for (int y = 0; y < 64; ++y)
        tree->setImpassable(mqtCell(30, y), false);
    labelAll();
    const uint16_t right = leafAt(60, 60)->island;
    // Open the wall at one cell, clearing only the left island.
    tree->clearIslands(QuadRect(1, 1, 2, 2), false);
    tree->resetRect(QuadRect(30.1f, 10.1f, 30.9f, 10.9f));
    tree->updateRect(QuadRect(30, 10, 31, 11));
    EXPECT_EQ(leafAt(60, 60)->island, right);
    EXPECT_NE(leafAt(1, 1)->island, 0);
    EXPECT_NE(leafAt(1, 1)->island, right);
}

TEST_F(MapQuadTreeUpdate, aClearedRegionOutOfReachOfTheRectangleKeepsNoId) {
    for (int y = 0; y < 64; ++y)
        tree->setImpassable(mqtCell(30, y), false);
    labelAll();
    tree->clearIslands(QuadRect(1, 1, 2, 2), false);
    tree->clearIslands(QuadRect(60, 60, 61, 61), false);
    tree->updateRect(QuadRect(1, 1, 2, 2));
    EXPECT_NE(leafAt(1, 1)->island, 0);
    EXPECT_EQ(leafAt(60, 60)->island, 0);
}

TEST_F(MapQuadTreeUpdate, aRectangleWithoutLeavesHandsOutNoId) {
    labelAll();
    const uint16_t last = tree->lastIslandId;
    tree->updateRect(QuadRect(100, 100, 101, 101));
    EXPECT_EQ(tree->lastIslandId, last);
}

TEST_F(MapQuadTreeUpdate, theIslandCounterWrapsToOne) {
    tree->lastIslandId = 65535;
    labelAll();
    EXPECT_EQ(leafAt(1, 1)->island, 1);
    EXPECT_EQ(tree->lastIslandId, 1);
    EXPECT_EQ(navigationErrorInfo.lastIsland, 1);
}

TEST_F(MapQuadTreeUpdate, theMergeDropsMarkedLeavesAndTheNeighboursForgetThem) {
    tree->setImpassable(D3DXVECTOR2(10.5f, 10.5f), true);
    labelAll();
    EXPECT_EQ(leafAt(10.5f, 10.5f), nullptr);
    QuadTree* left = cellLeaf(9, 10);
    ASSERT_NE(left, nullptr);
    for (QuadTree* n : left->neighbors)
        EXPECT_FALSE(n->rect.contains(10.5f, 10.5f));
}

} // namespace
