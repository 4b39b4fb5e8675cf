// The quad tree tidied up: marked leaves dropped, alike leaves collapsed, nodes reset and the
// small-island marks cleared.
#include "tests/navigation/QuadTreeTestSupport.h"

#include "Navigation/IslandManager.h"
#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <gtest/gtest.h>

using namespace QNL;
using quadtreetest::countNodes;
using quadtreetest::sameRect;

class QuadTreeMerge : public quadtreetest::QuadTreeFixture {};

TEST_F(QuadTreeMerge, FourAlikeLeavesCollapseIntoOneThatTakesTheLastIslandAndTheRepresentatives) {
    makeRoot(4.0f);
    ASSERT_TRUE(root->initChilds(false));
    IslandManager islands;
    for (int i = 0; i < 4; ++i) {
        root->childs[i]->island = static_cast<uint16_t>(i + 1);
        root->childs[i]->flags |= QuadTree::islandMark;
        islands.updateIsland(root->childs[i]);
    }
    QuadRect grow(3, 3, 5, 5);

    root->merge(&grow, &islands);

    EXPECT_FALSE(root->haveChilds());
    EXPECT_EQ(poolDelta(), 0);
    EXPECT_EQ(root->cellType, 1);
    EXPECT_EQ(root->island, 4);
    EXPECT_TRUE(sameRect(grow, QuadRect(0, 0, 5, 5)));
    EXPECT_EQ(navigationErrorInfo.updateStatus, 301);
    EXPECT_EQ(navigationErrorInfo.errorBits, 0u) << "the islands were handed on, not destroyed";
    for (auto& entry : islands.getIslands())
        EXPECT_EQ(entry.second.node, root) << "island " << entry.first;
    root->island = 0;
}

TEST_F(QuadTreeMerge, SixteenAlikeHalfCellsCollapseTwiceInOnePass) {
    makeRoot(2.0f);
    root->setZoneDetalization(16);
    ASSERT_EQ(poolDelta(), 20);
    QuadRect grow(0, 0, 0, 0);

    root->merge(&grow, nullptr);

    EXPECT_FALSE(root->haveChilds());
    EXPECT_EQ(root->cellType, 16);
    EXPECT_EQ(poolDelta(), 0);
    EXPECT_TRUE(sameRect(grow, QuadRect(0, 0, 2, 2)));
}

TEST_F(QuadTreeMerge, AMarkedLeafIsDroppedAndItsSiblingsStay) {
    makeRoot(2.0f);
    ASSERT_TRUE(root->initChilds(false));
    root->childs[2]->flags |= QuadTree::impassableMark;
    root->childs[2]->island = 6;
    QuadRect grow(5, 5, 6, 6);

    root->merge(&grow, nullptr);

    EXPECT_EQ(root->childs[2], nullptr);
    EXPECT_EQ(root->getChildCount(), 3);
    EXPECT_EQ(poolDelta(), 3);
    EXPECT_EQ(navigationErrorInfo.updateStatus, 300);
    EXPECT_EQ(navigationErrorInfo.errorBits, 0x40u | 0x1u) << "noted by the merge and by the destruction";
    EXPECT_EQ(navigationErrorInfo.errorStatus, 300);
    EXPECT_TRUE(sameRect(navigationErrorInfo.errorRect, QuadRect(1, 1, 2, 2)));
    EXPECT_TRUE(sameRect(grow, QuadRect(5, 5, 6, 6)));
    EXPECT_FALSE(root->flags & QuadTree::impassableMark);
}

TEST_F(QuadTreeMerge, ANodeOfMarkedLeavesIsMarkedAndDroppedByItsParentInTheSamePass) {
    makeRoot(4.0f);
    ASSERT_TRUE(root->initChilds(false));
    QuadTree* corner = root->childs[0];
    ASSERT_TRUE(corner->initChilds(false));
    for (QuadTree* child : corner->childs)
        child->flags |= QuadTree::impassableMark;

    root->merge(nullptr, nullptr);

    EXPECT_EQ(root->childs[0], nullptr);
    EXPECT_EQ(root->getChildCount(), 3);
    EXPECT_EQ(poolDelta(), 3);
    EXPECT_FALSE(root->flags & QuadTree::impassableMark);

    // A root whose every child goes stays, as a marked leaf.
    for (QuadTree* child : root->childs)
        if (child)
            child->flags |= QuadTree::impassableMark;
    root->merge(nullptr, nullptr);
    EXPECT_FALSE(root->haveChilds());
    EXPECT_TRUE(root->flags & QuadTree::impassableMark);
}

TEST_F(QuadTreeMerge, ChildrenThatDifferOrAreMissingOrUntypedAreKept) {
    struct Case {
        const char* name;
        uint8_t types[4];
        int missing;   // slot removed, or -1
        bool deeper;   // slot 0 split further
    };
    const Case cases[] = {
        {"a different type", {1, 1, 1, 16}, -1, false},
        {"type 0", {1, 1, 0, 1}, -1, false},
        {"all of type 0", {0, 0, 0, 0}, -1, false},
        {"three children", {1, 1, 1, 1}, 3, false},
        {"a child with children of two types", {1, 1, 1, 1}, -1, true},
    };
    for (const Case& c : cases) {
        makeRoot(4.0f);
        ASSERT_TRUE(root->initChilds(false));
        for (int i = 0; i < 4; ++i)
            root->childs[i]->cellType = c.types[i];
        if (c.missing >= 0)
            root->removeChild(root->childs[c.missing]);
        if (c.deeper) {
            ASSERT_TRUE(root->childs[0]->initChilds(false));
            root->childs[0]->childs[0]->cellType = 2;
        }
        const int nodes = countNodes(root);
        QuadRect grow(0, 0, 0, 0);

        root->merge(&grow, nullptr);

        EXPECT_EQ(countNodes(root), nodes) << c.name;
        EXPECT_TRUE(sameRect(grow, QuadRect(0, 0, 0, 0))) << c.name;
        EXPECT_EQ(root->cellType, 1) << c.name;
        delete root;
        root = nullptr;
    }
}

TEST_F(QuadTreeMerge, MergingALeafChangesNothing) {
    makeRoot(1.0f);
    root->flags |= QuadTree::impassableMark;
    root->cellType = 4;
    QuadRect grow(0, 0, 0, 0);
    root->merge(&grow, nullptr);
    EXPECT_EQ(root->flags, QuadTree::flagBase | QuadTree::impassableMark);
    EXPECT_EQ(root->cellType, 4);
    EXPECT_EQ(navigationErrorInfo.updateStatus, 0);
    EXPECT_TRUE(sameRect(grow, QuadRect(0, 0, 0, 0)));
}

TEST_F(QuadTreeMerge, ResetMakesAFreshGroundLeafAndNotesChildrenThatStillHadAnIsland) {
    makeRoot(4.0f);
    root->setZone(D3DXVECTOR2(1.2f, 1.2f), 16, true);
    root->childs[2]->island = 3;
    root->island = 2;
    root->flags |= QuadTree::islandMark | QuadTree::impassableMark;
    root->neighbors.reserve(16);

    root->reset();

    EXPECT_FALSE(root->haveChilds());
    EXPECT_EQ(poolDelta(), 0);
    EXPECT_EQ(root->island, 0);
    EXPECT_EQ(root->flags, QuadTree::flagBase);
    EXPECT_EQ(root->cellType, 1);
    EXPECT_TRUE(root->neighbors.empty());
    EXPECT_GE(root->neighbors.capacity(), 16u);
    EXPECT_EQ(navigationErrorInfo.errorBits, 0x1u);
    EXPECT_TRUE(sameRect(navigationErrorInfo.errorRect, QuadRect(2, 2, 4, 4)));
}

TEST_F(QuadTreeMerge, UnmarkingFloodsOnlyTheMarkedNodesReachedThroughNeighbours) {
    // A chain a - b - c, with d marked but linked only from the unmarked e.
    QuadTree a(nullptr, QuadRect(0, 0, 1, 1), 1, 0), b(nullptr, QuadRect(1, 0, 2, 1), 1, 0),
        c(nullptr, QuadRect(2, 0, 3, 1), 1, 0), d(nullptr, QuadRect(4, 0, 5, 1), 1, 0),
        e(nullptr, QuadRect(3, 0, 4, 1), 1, 0);
    a.neighbors = {&b};
    b.neighbors = {&a, &c};
    c.neighbors = {&b, &e};
    e.neighbors = {&c, &d};
    d.neighbors = {&e};
    for (QuadTree* marked : {&a, &b, &c, &d})
        marked->flags |= QuadTree::islandMark;

    e.unmarkSmallIsland();
    for (QuadTree* marked : {&a, &b, &c, &d})
        EXPECT_TRUE(marked->flags & QuadTree::islandMark) << "an unmarked start visits no neighbour";

    b.unmarkSmallIsland();
    for (QuadTree* cleared : {&a, &b, &c})
        EXPECT_EQ(cleared->flags, QuadTree::flagBase);
    EXPECT_TRUE(d.flags & QuadTree::islandMark) << "beyond an unmarked node";
}
