// Cell types into the quad tree's leaves, half cells and quadrants brought back.
#include "tests/navigation/QuadTreeTestSupport.h"

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <gtest/gtest.h>

using namespace QNL;
using quadtreetest::cellLeaf;
using quadtreetest::countNodes;
using quadtreetest::leavesOf;
using quadtreetest::sameRect;

class QuadTreeZones : public quadtreetest::QuadTreeFixture {};

TEST_F(QuadTreeZones, OrdinaryZoneSplitsLevelByLevelAndTypesOnlyTheCellOfThePoint) {
    makeRoot(8.0f);
    EXPECT_TRUE(root->setZone(D3DXVECTOR2(5.1f, 2.1f), 4, false));

    // Three splits of four children each; three quadrants per level stay wider leaves.
    EXPECT_EQ(poolDelta(), 12);
    const auto leaves = leavesOf(root);
    ASSERT_EQ(leaves.size(), 10u);
    QuadTree* cell = cellLeaf(root, 5.0f, 2.0f);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(sameRect(cell->rect, QuadRect(5, 2, 6, 3)));
    for (QuadTree* leaf : leaves)
        EXPECT_EQ(leaf->cellType, leaf == cell ? 4 : 1);
    EXPECT_EQ(root->cellType, 1);
}

TEST_F(QuadTreeZones, PointsOnTheMaximumEdgesAreOutsideAndOnTheMinimumEdgesInside) {
    struct Case {
        D3DXVECTOR2 point;
        bool inside;
    };
    const Case cases[] = {
        {D3DXVECTOR2(8.0f, 1.0f), false},
        {D3DXVECTOR2(1.0f, 8.0f), false},
        {D3DXVECTOR2(-0.01f, 1.0f), false},
        {D3DXVECTOR2(0.0f, 0.0f), true},
    };
    for (const Case& c : cases) {
        QuadTree node(nullptr, QuadRect(0, 0, 8, 8), 1, 0);
        EXPECT_EQ(node.setZone(c.point, 2, false), c.inside) << c.point.x << "," << c.point.y;
        EXPECT_EQ(node.haveChilds(), c.inside);
        EXPECT_EQ(node.setZone(c.point, 2, false), c.inside) << "a typed cell takes the type again";
    }
}

TEST_F(QuadTreeZones, FineZoneMakesFourTypedHalfCellsAndAnOrdinaryZoneThenTypesOneOfThem) {
    makeRoot(8.0f);
    const D3DXVECTOR2 p(3.3f, 4.6f);
    EXPECT_FALSE(root->setZone(p, 16, true));

    QuadTree* half = root->findQuad(p);
    ASSERT_NE(half, nullptr);
    QuadTree* cell = half->parent;
    EXPECT_TRUE(sameRect(cell->rect, QuadRect(3, 4, 4, 5)));
    EXPECT_EQ(cell->cellType, 1);
    ASSERT_EQ(cell->getChildCount(), 4);
    for (QuadTree* child : cell->childs) {
        EXPECT_FLOAT_EQ(child->rect.width(), 0.5f);
        EXPECT_EQ(child->cellType, 16);
        EXPECT_FALSE(child->haveChilds());
    }

    EXPECT_TRUE(root->setZone(p, 2, false));
    EXPECT_EQ(cell->getChildCount(), 4);
    for (QuadTree* child : cell->childs)
        EXPECT_EQ(child->cellType, child == half ? 2 : 16);
    EXPECT_TRUE(sameRect(half->rect, QuadRect(3.0f, 4.5f, 3.5f, 5.0f)));
}

TEST_F(QuadTreeZones, ZoneInAMissingQuadrantChangesNothingUntilRestoreBringsItBack) {
    makeRoot(8.0f);
    ASSERT_TRUE(root->initChilds(false));
    root->removeChild(root->childs[2]);
    const D3DXVECTOR2 p(6.1f, 6.1f);

    EXPECT_FALSE(root->setZone(p, 4, false));
    EXPECT_EQ(countNodes(root), 4);

    EXPECT_TRUE(root->restore(p, nullptr));
    // Only the way down to the cell comes back: widths 4, 2 and 1, one child each.
    ASSERT_NE(root->childs[2], nullptr);
    EXPECT_EQ(countNodes(root), 7);
    QuadTree* cell = root->findQuad(p);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(sameRect(cell->rect, QuadRect(6, 6, 7, 7)));
    EXPECT_EQ(root->findQuad(D3DXVECTOR2(4.5f, 4.5f)), nullptr);

    EXPECT_TRUE(root->setZone(p, 4, false));
    EXPECT_EQ(root->findQuad(p)->cellType, 4);
}

TEST_F(QuadTreeZones, DetalizationTypesEveryLeafAndSplitsItDownToHalfCells) {
    struct Case {
        float width;
        size_t leaves;
    };
    for (const Case& c : {Case{0.5f, 1}, Case{1.0f, 4}, Case{2.0f, 16}}) {
        makeRoot(c.width);
        root->setZoneDetalization(8);
        const auto leaves = leavesOf(root);
        EXPECT_EQ(leaves.size(), c.leaves) << "width " << c.width;
        for (QuadTree* leaf : leaves) {
            EXPECT_EQ(leaf->cellType, 8);
            EXPECT_FLOAT_EQ(leaf->rect.width(), 0.5f);
        }
        if (c.leaves > 1) {
            EXPECT_EQ(root->cellType, 1) << "an inner node keeps the type of its split";
        }
        delete root;
        root = nullptr;
    }
}

TEST_F(QuadTreeZones, RestoreOfACellDropsItsHalfCellsAndIslandButKeepsTypeAndFlags) {
    makeRoot(1.0f);
    ASSERT_TRUE(root->initChilds(true));
    root->childs[1]->island = 5;
    root->island = 7;
    root->cellType = 16;
    root->flags |= QuadTree::impassableMark;

    EXPECT_TRUE(root->restore(D3DXVECTOR2(0.2f, 0.7f), nullptr));
    EXPECT_FALSE(root->haveChilds());
    EXPECT_EQ(poolDelta(), 0);
    EXPECT_EQ(root->island, 0);
    EXPECT_EQ(root->cellType, 16);
    EXPECT_EQ(root->flags, QuadTree::flagBase | QuadTree::impassableMark);
    EXPECT_EQ(navigationErrorInfo.errorBits, 0x1u) << "the half cell still had an island";
}

TEST_F(QuadTreeZones, RestoreRecreatesTheQuadrantsOnTheWayAndGrowsTheBounds) {
    makeRoot(4.0f);
    ASSERT_TRUE(root->initChilds(false));
    root->removeChild(root->childs[1]);
    root->island = 3;
    QuadTree stale(nullptr, QuadRect(4, 0, 5, 1), 1, 0);
    root->neighbors.push_back(&stale);
    QuadRect bounds(0, 0, 1, 1);

    EXPECT_TRUE(root->restore(D3DXVECTOR2(3.5f, 0.5f), &bounds));

    EXPECT_TRUE(sameRect(bounds, QuadRect(0, 0, 4, 2)));
    EXPECT_TRUE(root->neighbors.empty());
    QuadTree* two = root->childs[1];
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getChildCount(), 1);
    QuadTree* one = two->childs[1];
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(sameRect(one->rect, QuadRect(3, 0, 4, 1)));
    for (QuadTree* fresh : {two, one}) {
        EXPECT_EQ(fresh->island, 0);
        EXPECT_EQ(fresh->flags, QuadTree::flagBase);
    }
    EXPECT_EQ(one->cellType, 1);
    EXPECT_EQ(navigationErrorInfo.errorBits, 0x200u);
    EXPECT_TRUE(sameRect(navigationErrorInfo.errorRect, root->rect));
}

TEST_F(QuadTreeZones, RestoreInsideAWiderLeafKeepsOnlyTheQuadrantsOnTheWay) {
    makeRoot(4.0f);
    EXPECT_TRUE(root->restore(D3DXVECTOR2(0.5f, 3.5f), nullptr));
    EXPECT_EQ(countNodes(root), 3);
    EXPECT_NE(root->childs[3], nullptr);
    EXPECT_NE(root->findQuad(D3DXVECTOR2(0.5f, 3.5f)), nullptr);
    EXPECT_EQ(root->findQuad(D3DXVECTOR2(2.5f, 0.5f)), nullptr);
}

TEST_F(QuadTreeZones, LeavesWithAnIslandAreNotedWithTheBitOfTheOperation) {
    struct Case {
        const char* name;
        float width; // too narrow to split: the leaf is met once
        void (*run)(QuadTree*);
        uint32_t bit;
    };
    const Case cases[] = {
        {"setZone", 1.0f, [](QuadTree* n) { n->setZone(D3DXVECTOR2(0.2f, 0.2f), 2, false); }, 0x10},
        {"setZoneDetalization", 0.5f, [](QuadTree* n) { n->setZoneDetalization(2); }, 0x80},
    };
    for (const Case& c : cases) {
        navigationErrorInfo = NavigationErrorInfo{};
        navigationErrorInfo.updateStatus = 402;
        makeRoot(c.width);
        root->island = 9;
        c.run(root);
        EXPECT_EQ(root->cellType, 2) << c.name;
        EXPECT_EQ(navigationErrorInfo.errorBits, c.bit) << c.name;
        EXPECT_EQ(navigationErrorInfo.errorStatus, 402) << c.name;
        EXPECT_TRUE(sameRect(navigationErrorInfo.errorRect, root->rect)) << c.name;
        navigationErrorInfo.recordOnDestroy = false;
        delete root;
        root = nullptr;
        navigationErrorInfo.recordOnDestroy = true;
    }
}
