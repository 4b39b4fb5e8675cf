// The quad tree's node: splits, children, the node pool, destruction, lookups and the
// neighbour cache.
#include "tests/navigation/QuadTreeTestSupport.h"

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <engine/core/MemoryHolder.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

using namespace QNL;
using quadtreetest::cellLeaf;
using quadtreetest::leavesOf;
using quadtreetest::sameRect;
using quadtreetest::splitDownTo;

class QuadTreeNode : public quadtreetest::QuadTreeFixture {};

TEST_F(QuadTreeNode, SplitsStopAtCellsAndFineSplitsAtHalfCells) {
    struct Case {
        float width;
        bool fine;
        bool splits;
    };
    const Case cases[] = {
        {2.0f, false, true}, {1.0f, false, false}, {1.0f, true, true}, {0.5f, false, false}, {0.5f, true, false},
    };
    for (const Case& c : cases) {
        makeRoot(c.width);
        EXPECT_EQ(root->initChilds(c.fine), c.splits) << c.width << " fine " << c.fine;
        EXPECT_EQ(root->getChildCount(), c.splits ? 4 : 0);
        if (c.splits) {
            EXPECT_FLOAT_EQ(root->childs[0]->rect.width(), c.width * 0.5f);
        }
        delete root;
        root = nullptr;
    }
}

TEST_F(QuadTreeNode, ChildrenInheritTypeIslandAndFlagsAndTheSplitNodeBecomesGround) {
    makeRoot(4.0f);
    root->cellType = 16;
    root->island = 12;
    root->flags = QuadTree::flagBase | QuadTree::impassableMark;
    root->neighbors.assign(5, root);
    const size_t capacity = root->neighbors.capacity();

    ASSERT_TRUE(root->initChilds(false));

    const QuadRect quadrants[4] = {QuadRect(0, 0, 2, 2), QuadRect(2, 0, 4, 2), QuadRect(2, 2, 4, 4),
                                   QuadRect(0, 2, 2, 4)};
    for (int i = 0; i < 4; ++i) {
        QuadTree* child = root->childs[i];
        EXPECT_TRUE(sameRect(child->rect, quadrants[i])) << i;
        EXPECT_EQ(child->parent, root);
        EXPECT_EQ(child->cellType, 16);
        EXPECT_EQ(child->island, 12);
        EXPECT_EQ(child->flags, QuadTree::flagBase | QuadTree::impassableMark);
        EXPECT_EQ(child->optimized, nullptr);
        child->island = 0;
    }
    EXPECT_EQ(root->cellType, 1);
    EXPECT_EQ(root->flags, QuadTree::flagBase);
    EXPECT_EQ(root->island, 12);
    EXPECT_TRUE(root->neighbors.empty());
    EXPECT_EQ(root->neighbors.capacity(), capacity);
    root->island = 0;
}

TEST_F(QuadTreeNode, ChildRectanglesAreSumsFromTheNearCornerAndBadIndicesLeaveTheOutput) {
    QuadTree odd(nullptr, QuadRect(1, 2, 4, 9), 1, 0);
    QuadRect out;
    odd.getChildRect(2, out);
    // Half the width, whatever the height.
    EXPECT_TRUE(sameRect(out, QuadRect(2.5f, 3.5f, 4.0f, 5.0f)));
    for (int bad : {4, -1}) {
        QuadRect kept(7, 7, 8, 8);
        odd.getChildRect(bad, kept);
        EXPECT_TRUE(sameRect(kept, QuadRect(7, 7, 8, 8))) << bad;
    }
}

TEST_F(QuadTreeNode, CreatingAnExistingChildChangesNothingAndSlotsCountOneByOne) {
    makeRoot(4.0f);
    EXPECT_FALSE(root->haveChilds());
    root->createChild(3, 4, 2);
    EXPECT_TRUE(root->haveChilds());
    EXPECT_EQ(root->getChildCount(), 1);
    EXPECT_EQ(poolDelta(), 1);
    QuadTree* child = root->childs[3];
    EXPECT_TRUE(sameRect(child->rect, QuadRect(0, 2, 2, 4)));
    EXPECT_EQ(child->cellType, 4);
    EXPECT_EQ(child->island, 2);
    EXPECT_EQ(child->flags, QuadTree::flagBase);

    root->createChild(3, 8, 0);
    EXPECT_EQ(root->childs[3], child);
    EXPECT_EQ(child->cellType, 4);
    EXPECT_EQ(poolDelta(), 1);
    child->island = 0;
}

TEST_F(QuadTreeNode, AnEmptyFreeListIsRefilledByANewBlockHandedOutFromItsLowestAddress) {
    // Take cells until one comes from a new block: the pool has handed out all the others.
    std::vector<void*> taken;
    const uint32_t totalBefore = QuadTree::pool.memoryHolder().total();
    void* first = nullptr;
    while (!first) {
        const uint32_t before = QuadTree::pool.memoryHolder().total();
        void* cell = QuadTree::pool.allocate();
        ASSERT_NE(cell, nullptr);
        if (QuadTree::pool.memoryHolder().total() != before)
            first = cell;
        else
            taken.push_back(cell);
    }
    EXPECT_EQ(QuadTree::pool.memoryHolder().total() - totalBefore, 16777216u + MemoryHolder::kBlockHeaderSize);
    void* second = QuadTree::pool.allocate();
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), static_cast<ptrdiff_t>(sizeof(QuadTree)))
        << "cells follow each other in address order";
    QuadTree::pool.release(second);
    QuadTree::pool.release(first);

    makeRoot(2.0f);
    root->createChild(0, 1, 0);
    EXPECT_EQ(static_cast<void*>(root->childs[0]), first);
    for (void* cell : taken)
        QuadTree::pool.release(cell);
}

TEST_F(QuadTreeNode, DestroyingANodeWithAnIslandIsNotedOnlyWhileRecordingIsOn) {
    makeRoot(4.0f);
    splitDownTo(root, 1.0f);
    for (QuadTree* leaf : leavesOf(root))
        leaf->island = 3;
    root->childs[1]->island = 3;
    navigationErrorInfo.updateStatus = 101;
    navigationErrorInfo.updateRects[NavigationErrorInfo::rectRestore] = QuadRect(1, 2, 3, 4);

    root->removeChild(root->childs[1]);
    EXPECT_EQ(navigationErrorInfo.errorBits, 0x1u);
    EXPECT_TRUE(sameRect(navigationErrorInfo.errorRect, QuadRect(2, 1, 3, 2))) << "the cell of slot 3 goes last";
    EXPECT_EQ(navigationErrorInfo.errorStatus, 101);
    EXPECT_TRUE(sameRect(navigationErrorInfo.errorUpdateRects[NavigationErrorInfo::rectRestore], QuadRect(1, 2, 3, 4)));

    navigationErrorInfo = NavigationErrorInfo{};
    navigationErrorInfo.recordOnDestroy = false;
    delete root;
    root = nullptr;
    EXPECT_EQ(navigationErrorInfo.errorBits, 0u);
}

// --- lookups ---

TEST_F(QuadTreeNode, RectangleQueriesCountTheirMaximumEdgesInAndTheLeavesOut) {
    makeRoot(4.0f);
    splitDownTo(root, 1.0f);
    struct Case {
        QuadRect query;
        std::vector<QuadRect> found;
    };
    const Case cases[] = {
        {QuadRect(0, 0, 1, 0), {QuadRect(0, 0, 1, 1), QuadRect(1, 0, 2, 1)}},
        {QuadRect(1, 0, 1.5f, 0.5f), {QuadRect(1, 0, 2, 1)}},
        {QuadRect(2.5f, 3.5f, 2.5f, 3.5f), {QuadRect(2, 3, 3, 4)}},
        {QuadRect(4, 4, 5, 5), {}},
        {QuadRect(0.5f, 0.5f, 1.5f, 1.5f), {QuadRect(0, 0, 1, 1), QuadRect(1, 0, 2, 1), QuadRect(1, 1, 2, 2),
                                            QuadRect(0, 1, 1, 2)}},
    };
    for (const Case& c : cases) {
        std::vector<QuadTree*> out;
        root->findQuads(c.query, out, 0xFFFF);
        ASSERT_EQ(out.size(), c.found.size()) << c.query.minX << "," << c.query.minY;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(sameRect(out[i]->rect, c.found[i])) << i;
    }
}

TEST_F(QuadTreeNode, QueriesFilterByTheMaskAndAppend) {
    makeRoot(2.0f);
    ASSERT_TRUE(root->initChilds(false));
    root->childs[0]->cellType = 0;
    root->childs[1]->cellType = 4;
    root->childs[2]->flags |= QuadTree::impassableMark;
    const QuadRect all(0, 0, 2, 2);
    std::vector<QuadTree*> out{root};

    root->findQuads(all, out, 0);
    EXPECT_EQ(out.size(), 1u);
    root->findQuads(all, out, 0xFFFF);
    EXPECT_EQ(out, (std::vector<QuadTree*>{root, root->childs[1], root->childs[2], root->childs[3]}));
    out.clear();
    root->findQuads(all, out, 0x104);
    EXPECT_EQ(out, (std::vector<QuadTree*>{root->childs[1]}));
}

TEST_F(QuadTreeNode, PointLookupGivesTheHoldingLeafOrNull) {
    makeRoot(4.0f);
    splitDownTo(root, 1.0f);
    root->childs[1]->removeChild(root->childs[1]->childs[2]);
    root->childs[0]->childs[0]->flags |= QuadTree::impassableMark;
    root->childs[0]->childs[1]->cellType = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    EXPECT_EQ(root->findQuad(D3DXVECTOR2(0.0f, 0.0f)), root->childs[0]->childs[0]) << "marks do not filter";
    EXPECT_EQ(root->findQuad(D3DXVECTOR2(1.0f, 0.0f)), root->childs[0]->childs[1]) << "nor type 0";
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(4, 1), D3DXVECTOR2(1, 4), D3DXVECTOR2(nan, 1), D3DXVECTOR2(3.5f, 1.5f)})
        EXPECT_EQ(root->findQuad(p), nullptr) << p.x << "," << p.y;

    // A point query as a rectangle lists what findQuad gives.
    std::vector<QuadTree*> out;
    root->findQuads(QuadRect(2.0f, 1.0f, 2.0f, 1.0f), out, 0xFF);
    EXPECT_EQ(out, (std::vector<QuadTree*>{root->findQuad(D3DXVECTOR2(2.0f, 1.0f))}));
}

TEST_F(QuadTreeNode, NeighboursAreTheLeavesSharingAnEdgeSideBySide) {
    // Cells of width 1 in quadrant 0, wider leaves elsewhere, quadrant 3 cut out.
    makeRoot(4.0f);
    ASSERT_TRUE(root->initChilds(false));
    ASSERT_TRUE(root->childs[0]->initChilds(false));
    root->removeChild(root->childs[3]);
    QuadTree* const right = root->childs[1];
    QuadTree* const far = root->childs[2];
    QuadTree* const* cells = root->childs[0]->childs;

    struct Case {
        QuadTree* leaf;
        std::vector<QuadTree*> neighbors;
    };
    const Case cases[] = {
        {cells[0], {cells[1], cells[3]}},            // the map's corner: right and above only
        {cells[1], {cells[0], right, cells[2]}},     // left, the larger leaf once, above
        {right, {cells[1], cells[2], far}},          // two smaller leaves on one side
        {cells[2], {cells[1], cells[3], right}},     // nothing above: the quadrant is cut out
        {far, {right}},                              // cells[2] only touches its corner
    };
    for (const Case& c : cases) {
        std::vector<QuadTree*> out;
        c.leaf->findNeighbors(root, out);
        EXPECT_EQ(out, c.neighbors) << c.leaf->rect.minX << "," << c.leaf->rect.minY;
    }

    // The cache: every leaf, emptied first, room for 8; type 0 is no neighbour.
    cells[3]->cellType = 0;
    far->neighbors.assign(3, far);
    root->cacheNeighbors(root);
    EXPECT_EQ(far->neighbors, (std::vector<QuadTree*>{right}));
    EXPECT_GE(far->neighbors.capacity(), 8u);
    EXPECT_EQ(cells[0]->neighbors, (std::vector<QuadTree*>{cells[1]}));
    EXPECT_EQ(cells[3]->neighbors, (std::vector<QuadTree*>{cells[0], cells[2]}));
    EXPECT_TRUE(root->neighbors.empty());

    // findNeighbors appends.
    std::vector<QuadTree*> out{far};
    far->findNeighbors(root, out);
    EXPECT_EQ(out, (std::vector<QuadTree*>{far, right}));
}
