// Cells taken out of the quad tree's passable ground, marked, unmarked and removed.
#include "tests/navigation/QuadTreeTestSupport.h"

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <gtest/gtest.h>

#include <limits>

using namespace QNL;
using quadtreetest::countNodes;
using quadtreetest::leavesOf;
using quadtreetest::sameRect;

class QuadTreePassability : public quadtreetest::QuadTreeFixture {};

TEST_F(QuadTreePassability, PointsOutsideTheTreeChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const D3DXVECTOR2 points[] = {D3DXVECTOR2(8, 1), D3DXVECTOR2(1, 8), D3DXVECTOR2(-1, 1), D3DXVECTOR2(nan, 1),
                                  D3DXVECTOR2(1, nan)};
    makeRoot(8.0f);
    for (const D3DXVECTOR2& p : points) {
        EXPECT_FALSE(root->setImpassable(p, false, false));
        EXPECT_FALSE(root->setImpassable(p, true, true));
        EXPECT_FALSE(root->restorePassability(p, true));
    }
    EXPECT_FALSE(root->haveChilds());
    EXPECT_EQ(root->flags, QuadTree::flagBase);
}

TEST_F(QuadTreePassability, AWiderLeafIsSplitAndOnlyTheCellOfThePointRemovedOrMarked) {
    for (bool keep : {false, true}) {
        makeRoot(2.0f);
        EXPECT_TRUE(root->setImpassable(D3DXVECTOR2(1.5f, 0.5f), false, keep));
        EXPECT_EQ(root->getChildCount(), keep ? 4 : 3) << keep;
        for (QuadTree* leaf : leavesOf(root)) {
            EXPECT_FLOAT_EQ(leaf->rect.width(), 1.0f);
            const bool isPointCell = sameRect(leaf->rect, QuadRect(1, 0, 2, 1));
            EXPECT_EQ((leaf->flags & QuadTree::impassableMark) != 0, isPointCell) << keep;
        }
        EXPECT_EQ(root->childs[1] == nullptr, !keep);
        delete root;
        root = nullptr;
    }
}

TEST_F(QuadTreePassability, CellsAndHalfCellsAreNotSplitAgain) {
    struct Case {
        float width;
        bool fine;
    };
    for (const Case& c : {Case{1.0f, false}, Case{0.5f, true}, Case{0.5f, false}}) {
        makeRoot(c.width);
        EXPECT_TRUE(root->setImpassable(D3DXVECTOR2(0.1f, 0.1f), c.fine, true));
        EXPECT_FALSE(root->haveChilds());
        EXPECT_TRUE(root->flags & QuadTree::impassableMark);
        EXPECT_TRUE(root->setImpassable(D3DXVECTOR2(0.1f, 0.1f), c.fine, true)) << "marked again";
        EXPECT_TRUE(root->flags & QuadTree::impassableMark);
        // The root is never removed.
        EXPECT_TRUE(root->setImpassable(D3DXVECTOR2(0.1f, 0.1f), c.fine, false));
        delete root;
        root = nullptr;
    }
}

TEST_F(QuadTreePassability, RemovingTheLastChildRemovesTheEmptiedParentsUpToOneThatKeepsAChild) {
    makeRoot(4.0f);
    ASSERT_TRUE(root->initChilds(false));
    QuadTree* corner = root->childs[0];
    ASSERT_TRUE(corner->initChilds(false));
    corner->removeChild(corner->childs[0]);
    corner->removeChild(corner->childs[1]);
    corner->removeChild(corner->childs[3]);
    ASSERT_EQ(poolDelta(), 5);

    EXPECT_TRUE(root->setImpassable(D3DXVECTOR2(1.5f, 1.5f), false, false));
    EXPECT_EQ(root->childs[0], nullptr);
    EXPECT_EQ(root->getChildCount(), 3);
    EXPECT_EQ(poolDelta(), 3);
    EXPECT_FALSE(root->setImpassable(D3DXVECTOR2(1.5f, 1.5f), false, false)) << "the quadrant is absent now";
}

TEST_F(QuadTreePassability, RemovingEveryCellLeavesTheRootWithoutChildren) {
    makeRoot(2.0f);
    for (float x : {0.1f, 1.1f})
        for (float y : {0.1f, 1.1f})
            EXPECT_TRUE(root->setImpassable(D3DXVECTOR2(x, y), false, false));
    EXPECT_FALSE(root->haveChilds());
    EXPECT_EQ(poolDelta(), 0);
    EXPECT_EQ(root->findQuad(D3DXVECTOR2(0.5f, 0.5f)), root) << "the root is a leaf again";
}

TEST_F(QuadTreePassability, RestoringAFineHalfCellOfAMarkedCellLeavesTheOtherThreeMarked) {
    makeRoot(1.0f);
    root->flags |= QuadTree::impassableMark;
    EXPECT_TRUE(root->restorePassability(D3DXVECTOR2(0.7f, 0.2f), true));
    ASSERT_EQ(root->getChildCount(), 4);
    EXPECT_EQ(root->flags, QuadTree::flagBase);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((root->childs[i]->flags & QuadTree::impassableMark) != 0, i != 1) << i;

    // A passable half cell stays as it is.
    EXPECT_TRUE(root->restorePassability(D3DXVECTOR2(0.7f, 0.2f), true));
    EXPECT_EQ(countNodes(root), 5);
    EXPECT_EQ(root->childs[1]->flags, QuadTree::flagBase);
}

TEST_F(QuadTreePassability, LeavesWithAnIslandAreNotedAndTreatedAlike) {
    struct Case {
        const char* name;
        bool (*run)(QuadTree*);
        uint32_t bit;
    };
    const Case cases[] = {
        {"setImpassable", [](QuadTree* n) { return n->setImpassable(D3DXVECTOR2(0.2f, 0.2f), false, true); }, 0x20},
        {"restorePassability", [](QuadTree* n) { return n->restorePassability(D3DXVECTOR2(0.2f, 0.2f), false); },
         0x100},
    };
    for (const Case& c : cases) {
        navigationErrorInfo = NavigationErrorInfo{};
        makeRoot(1.0f);
        root->island = 4;
        root->neighbors.assign(3, nullptr);
        EXPECT_TRUE(c.run(root)) << c.name;
        EXPECT_EQ(navigationErrorInfo.errorBits, c.bit) << c.name;
        EXPECT_EQ(navigationErrorInfo.errorNeighborCount, 3) << c.name;
        EXPECT_EQ(root->island, 4) << c.name;
        root->island = 0;
        delete root;
        root = nullptr;
    }
}

TEST_F(QuadTreePassability, RemoveChildIgnoresNodesThatAreNotItsChildren) {
    makeRoot(2.0f);
    ASSERT_TRUE(root->initChilds(false));
    QuadTree stranger(root, QuadRect(0, 0, 1, 1), 1, 0);
    root->removeChild(&stranger);
    root->removeChild(nullptr);
    root->childs[0]->removeChild(root->childs[1]);
    EXPECT_EQ(root->getChildCount(), 4);
    EXPECT_EQ(poolDelta(), 4);
}

namespace {

// The descent written as the plain recursion over the child slots 0..3.
bool setImpassableByRecursion(QuadTree* node, const D3DXVECTOR2& point, bool fine, bool keep) {
    if (!node->rect.contains(point))
        return false;
    if (!node->haveChilds()) {
        if (node->island != 0)
            recordNavigationError(0x20, node);
        if (!node->initChilds(fine)) {
            if (keep)
                node->flags |= QuadTree::impassableMark;
            else
                node->remove();
            return true;
        }
    }
    for (QuadTree* child : node->childs)
        if (child && setImpassableByRecursion(child, point, fine, keep))
            return true;
    return false;
}

void expectSameTree(const QuadTree* a, const QuadTree* b, int& nodes) {
    ++nodes;
    ASSERT_TRUE(sameRect(a->rect, b->rect));
    ASSERT_EQ(a->cellType, b->cellType);
    ASSERT_EQ(a->flags, b->flags);
    ASSERT_EQ(a->island, b->island);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(a->childs[i] == nullptr, b->childs[i] == nullptr) << i;
        if (a->childs[i]) {
            ASSERT_EQ(a->childs[i]->parent, a);
            expectSameTree(a->childs[i], b->childs[i], nodes);
        }
    }
}

} // namespace

// The path finder's cell-by-cell marking of a whole map, row by row with a margin outside it,
// on roots whose leaves are not whole cells: the two trees are compared node by node, and the
// neighbour caches with a search of the strips from the root.
TEST_F(QuadTreePassability, MarkingAMapGivesTheTreeOfTheRecursiveDescent) {
    struct Case {
        int cells;
        uint16_t island;
    };
    for (const Case& c : {Case{32, 0}, Case{37, 0}, Case{45, 7}}) {
        navigationErrorInfo = NavigationErrorInfo{};
        const QuadRect area(0.0f, 0.0f, static_cast<float>(c.cells + 1), static_cast<float>(c.cells + 1));
        QuadTree* walked = makeRoot(area.maxX);
        walked->island = c.island;
        QuadTree reference(nullptr, area, 1, c.island);
        for (int y = -3; y < c.cells + 3; ++y)
            for (int x = -3; x < c.cells + 3; ++x) {
                // A lake that empties whole quadrants, scattered blocked, typed and building cells.
                const int dx = x - c.cells / 3, dy = y - c.cells / 2;
                const uint32_t hash =
                    (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
                const bool outside = x < 0 || y < 0 || x >= c.cells || y >= c.cells;
                const int kind = outside || dx * dx + dy * dy <= 64 ? 1 : static_cast<int>(hash % 11);
                const D3DXVECTOR2 point(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f);
                if (kind >= 1 && kind <= 3) {
                    navigationErrorInfo.errorBits = 0;
                    const bool a = walked->setImpassable(point, false, kind != 1);
                    const uint32_t walkedBits = navigationErrorInfo.errorBits;
                    navigationErrorInfo.errorBits = 0;
                    const bool b = setImpassableByRecursion(&reference, point, false, kind != 1);
                    ASSERT_EQ(a, b) << x << "," << y;
                    ASSERT_EQ(walkedBits, navigationErrorInfo.errorBits) << x << "," << y;
                }
                if (kind == 2 || kind == 4) {
                    walked->setZone(point, 4, false);
                    reference.setZone(point, 4, false);
                } else if (kind == 3) {
                    walked->setZone(point, 16, true);
                    reference.setZone(point, 16, true);
                }
            }
        int nodes = 0;
        ASSERT_NO_FATAL_FAILURE(expectSameTree(walked, &reference, nodes)) << c.cells;
        EXPECT_GT(nodes, c.cells * c.cells / 2) << c.cells;
        EXPECT_EQ(walked->setImpassable(D3DXVECTOR2(area.maxX, 0.5f), false, false), false);
        for (float y = 0.05f; y < area.maxY; y += 0.25f)
            for (float x = 0.05f; x < area.maxX; x += 0.25f) {
                const QuadTree* a = walked->findQuad(D3DXVECTOR2(x, y));
                const QuadTree* b = reference.findQuad(D3DXVECTOR2(x, y));
                ASSERT_EQ(a == nullptr, b == nullptr) << x << "," << y;
                if (a) {
                    ASSERT_TRUE(sameRect(a->rect, b->rect)) << x << "," << y;
                }
            }
        std::vector<QuadTree*> reached;
        walked->findQuads(area, reached, QuadTree::anyCellType);
        EXPECT_EQ(reached.size(), leavesOf(&reference).size());
        // The neighbour caches hold what a search of the four strips from the root lists.
        walked->cacheNeighbors(walked);
        size_t linked = 0;
        for (QuadTree* leaf : reached) {
            std::vector<QuadTree*> expected;
            walked->findQuadsAround(leaf->rect, expected);
            ASSERT_EQ(leaf->neighbors, expected) << leaf->rect.minX << "," << leaf->rect.minY;
            linked += expected.size();
        }
        EXPECT_GT(linked, reached.size()) << c.cells;
        reference.reset();
        root->island = 0;
        delete root;
        root = nullptr;
    }
}
