// The quad tree flattened into the record buffer, small islands left out, and the records'
// links and lookups.
#include "tests/navigation/QuadTreeTestSupport.h"
#include "tests/support/StopChecks.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace QNL;
using quadtreetest::sameRect;

namespace {

constexpr size_t flattenRecordBytes = sizeof(QuadTreeOptimized);
constexpr size_t flattenLinkBytes = sizeof(QuadTreeOptimized*);

// The two passes as the map quad tree runs them, from the buffer's start.
QuadTreeOptimized* flattenTree(QuadTree* root, uint32_t* total = nullptr) {
    optimizedTreeArena.reset();
    uint32_t bytes = 0;
    QuadTreeOptimized* record = root->optimize(bytes, nullptr);
    root->replacePtr();
    if (total)
        *total = bytes;
    return record;
}

// Whether a line of log.log was written under the source name.
bool flattenLogHasSource(const std::string& source) {
    std::ifstream in("log.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\t[" + source + " | ") != std::string::npos;
}

} // namespace

class QuadTreeFlatten : public quadtreetest::QuadTreeFixture {
protected:
    void TearDown() override {
        g_pathfinderBuildingState.store(false);
        QuadTreeFixture::TearDown();
    }

    // Quadrant 0 split into cells, quadrants 1 and 3 cut out, quadrant 2 a split node.
    void makeCornerTree() {
        makeRoot(4.0f);
        ASSERT_TRUE(root->initChilds(false));
        ASSERT_TRUE(root->childs[0]->initChilds(false));
        ASSERT_TRUE(root->childs[2]->initChilds(false));
        root->removeChild(root->childs[1]);
        root->removeChild(root->childs[3]);
        root->childs[0]->childs[2]->cellType = 4;
        root->cacheNeighbors(root);
    }
};

TEST_F(QuadTreeFlatten, ALoneRootIsOneLeafRecordAtTheBufferStart) {
    makeRoot(8.0f);
    root->island = 2;
    root->cellType = 4;
    uint32_t total = 0;
    QuadTreeOptimized* record = flattenTree(root, &total);

    EXPECT_EQ(static_cast<void*>(record), static_cast<void*>(optimizedTreeArena.data()));
    EXPECT_EQ(root->optimized, record);
    EXPECT_EQ(total, flattenRecordBytes);
    EXPECT_EQ(optimizedTreeArena.used(), flattenRecordBytes);
    EXPECT_TRUE(sameRect(record->rect, root->rect));
    EXPECT_EQ(record->parent, nullptr);
    EXPECT_EQ(record->neighborCount, 0);
    EXPECT_EQ(record->island, 2);
    EXPECT_EQ(record->cellType, 4);
    EXPECT_EQ(record->childSlots, 0);
    EXPECT_EQ(record->childs(), nullptr);
    EXPECT_EQ(record->getChild(0), nullptr);
    EXPECT_EQ(static_cast<void*>(record->getCacheNeighbors()), static_cast<void*>(record + 1));
    root->island = 0;
}

TEST_F(QuadTreeFlatten, RecordsFollowInPreOrderWithChildLinksOrNeighbourLinks) {
    makeCornerTree();
    // Quadrant 2 is a small island: left out with its subtree.
    QuadTree* small = root->childs[2];
    small->flags |= QuadTree::islandMark;
    small->optimized = reinterpret_cast<QuadTreeOptimized*>(root);
    small->childs[0]->optimized = reinterpret_cast<QuadTreeOptimized*>(root);
    uint32_t total = 0;

    QuadTreeOptimized* top = flattenTree(root, &total);

    // Root, quadrant 0 and its four cells, each cell with two neighbours.
    EXPECT_EQ(total, 6 * flattenRecordBytes + (4 + 4 + 4 * 2) * flattenLinkBytes);
    EXPECT_EQ(optimizedTreeArena.used(), total);
    EXPECT_EQ(small->optimized, nullptr);
    EXPECT_EQ(small->childs[0]->optimized, nullptr);
    ASSERT_EQ(top->childSlots, 4);
    const QuadTreeOptimized* corner = top->getChild(0);
    EXPECT_EQ(static_cast<const void*>(corner), static_cast<const void*>(top->childs() + 4));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(top->getChild(i), nullptr) << i;
    EXPECT_EQ(top->neighborCount, 0);
    EXPECT_EQ(corner->parent, top);
    EXPECT_EQ(corner->cellType, 1);

    QuadTree* const* cells = root->childs[0]->childs;
    for (int i = 0; i < 4; ++i) {
        const QuadTreeOptimized* cell = corner->getChild(i);
        ASSERT_EQ(cell, cells[i]->optimized);
        EXPECT_EQ(cell->parent, corner);
        EXPECT_EQ(cell->childSlots, 0);
        EXPECT_TRUE(sameRect(cell->rect, cells[i]->rect));
        ASSERT_EQ(cell->neighborCount, cells[i]->neighbors.size());
        for (size_t n = 0; n < cells[i]->neighbors.size(); ++n)
            EXPECT_EQ(cell->getCacheNeighbors()[n], cells[i]->neighbors[n]->optimized) << i << "/" << n;
    }
    EXPECT_EQ(corner->getChild(2)->cellType, 4);

    // A second flattening writes over the first from the buffer's start.
    small->flags = QuadTree::flagBase;
    QuadTreeOptimized* again = flattenTree(root, &total);
    EXPECT_EQ(again, top);
    EXPECT_NE(top->getChild(2), nullptr);
    EXPECT_EQ(top->getChild(2)->childSlots, 4);
}

TEST_F(QuadTreeFlatten, PointLookupsOnRecordsFindTheLeafOrNull) {
    makeCornerTree();
    root->childs[2]->flags |= QuadTree::islandMark;
    const QuadTreeOptimized* top = flattenTree(root);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    EXPECT_EQ(top->findQuad(D3DXVECTOR2(1.0f, 0.0f)), root->childs[0]->childs[1]->optimized)
        << "a point on an edge belongs to the record beyond it";
    EXPECT_EQ(top->findQuad(D3DXVECTOR2(1.5f, 1.5f)), root->childs[0]->childs[2]->optimized);
    const D3DXVECTOR2 nowhere[] = {D3DXVECTOR2(3, 1),    D3DXVECTOR2(3, 3), D3DXVECTOR2(4, 0.5f),
                                   D3DXVECTOR2(0.5f, 4), D3DXVECTOR2(-1, 1), D3DXVECTOR2(nan, 1)};
    for (const D3DXVECTOR2& p : nowhere)
        EXPECT_EQ(top->findQuad(p), nullptr) << p.x << "," << p.y;
    EXPECT_EQ(top->findQuadChecked(D3DXVECTOR2(0.5f, 0.5f)), root->childs[0]->childs[0]->optimized);
}

TEST_F(QuadTreeFlatten, RectangleLookupsOnRecordsFilterAppendAndTakeLines) {
    makeCornerTree();
    const QuadTreeOptimized* top = flattenTree(root);
    QuadTree* const* cells = root->childs[0]->childs;
    std::vector<const QuadTreeOptimized*> out;

    top->findQuads(QuadRect(0, 0, 4, 4), out, 0);
    EXPECT_TRUE(out.empty());
    top->findQuads(QuadRect(0, 0, 1, 0), out, 255);
    EXPECT_EQ(out, (std::vector<const QuadTreeOptimized*>{cells[0]->optimized, cells[1]->optimized}))
        << "a record beginning at the line's far end is found";
    top->findQuads(QuadRect(1, 1, 1, 1), out, 4);
    EXPECT_EQ(out.size(), 3u) << "appended";
    EXPECT_EQ(out.back(), cells[2]->optimized);
    out.clear();
    top->findQuadsChecked(QuadRect(0, 0, 4, 4), out, 0xFFFF);
    EXPECT_EQ(out.size(), 8u);
}

TEST_F(QuadTreeFlatten, CheckedLookupsStopWhileThePathFinderRebuilds) {
    makeRoot(2.0f);
    const QuadTreeOptimized* top = flattenTree(root);
    std::vector<const QuadTreeOptimized*> out;
    EXPECT_STOPS_LOGGING(
        {
            g_pathfinderBuildingState.store(true);
            top->findQuadChecked(D3DXVECTOR2(1, 1));
        },
        "ERROR! Pathfinder have building state");
    EXPECT_TRUE(flattenLogHasSource(QuadTree::logSource));
    EXPECT_STOPS_LOGGING(
        {
            g_pathfinderBuildingState.store(true);
            top->findQuadsChecked(QuadRect(0, 0, 1, 1), out, 255);
        },
        "ERROR! Pathfinder have building state");
}

TEST_F(QuadTreeFlatten, ALeafNextToASmallIslandStops) {
    makeRoot(2.0f);
    ASSERT_TRUE(root->initChilds(false));
    root->cacheNeighbors(root);
    root->childs[1]->flags |= QuadTree::islandMark;
    EXPECT_STOPS_LOGGING(flattenTree(root), "ERROR! Optimize failed, neighbor is SMALL");
    EXPECT_TRUE(flattenLogHasSource(QuadTree::logSource));
}

TEST_F(QuadTreeFlatten, ANeighbourWithoutARecordStopsWithBothCountsAndWidths) {
    makeRoot(2.0f);
    QuadTree outsider(nullptr, QuadRect(2, 0, 3, 1), 1, 0);
    root->neighbors = {&outsider};
    EXPECT_STOPS_LOGGING(flattenTree(root), "ERROR! Replace ptr failed, neighbor is NULL: 1 == 1, 2 == 2");
}

TEST_F(QuadTreeFlatten, ReachingTheBufferSizeStopsBeforeWriting) {
    // One leaf whose links would end exactly at the buffer's end.
    const size_t links = (OptimizedTreeArena::capacity - flattenRecordBytes) / flattenLinkBytes;
    ASSERT_EQ(flattenRecordBytes + links * flattenLinkBytes, OptimizedTreeArena::capacity);
    makeRoot(2.0f);
    root->neighbors.assign(links, root);
    EXPECT_STOPS_LOGGING(flattenTree(root), "ERROR! Buffer for quad tree too small, 41943040 of 41943040");

    // One link fewer fits.
    root->neighbors.pop_back();
    optimizedTreeArena.reset();
    uint32_t total = 0;
    root->optimize(total, nullptr);
    EXPECT_EQ(total, OptimizedTreeArena::capacity - flattenLinkBytes);
    std::vector<QuadTree*>().swap(root->neighbors);
}

TEST_F(QuadTreeFlatten, BoxSegmentOverlapIncludesTouching) {
    const D3DXVECTOR3 centre(0, 0, 0), half(1, 1, 1);
    struct Case {
        D3DXVECTOR3 p0, p1;
        bool overlaps;
    };
    const Case cases[] = {
        {D3DXVECTOR3(0.5f, 0.5f, 0.5f), D3DXVECTOR3(0.5f, 0.5f, 0.5f), true},  // a point inside
        {D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(1, 1, 1), true},                    // a point on a corner
        {D3DXVECTOR3(1.01f, 0, 0), D3DXVECTOR3(1.01f, 0, 0), false},           // a point just outside
        {D3DXVECTOR3(-0.5f, 0, 0), D3DXVECTOR3(0.5f, 0, 0), true},             // through the middle
        {D3DXVECTOR3(-3, 2, 0), D3DXVECTOR3(-1.5f, 2, 0), false},              // beside the box
        {D3DXVECTOR3(-3, 5.5f, 0), D3DXVECTOR3(5.5f, -3, 0), false},           // past a corner
        {D3DXVECTOR3(-2, 2, 0), D3DXVECTOR3(2, -2, 0), true},                  // across a diagonal
    };
    for (const Case& c : cases)
        EXPECT_EQ(boxIntersectsSegment(centre, half, c.p0, c.p1), c.overlaps)
            << c.p0.x << "," << c.p0.y << " - " << c.p1.x << "," << c.p1.y;
}

// The small-island rule as the map quad tree runs it: islands below the minimum area are left
// out of the flat tree, and no mark is left behind.
class QuadTreeSmallIslands : public ::testing::Test {
protected:
    void SetUp() override {
        map = new MapQuadTree(QuadRect(0, 0, 4, 4));
        // Two islands of area 4 that touch only at a corner.
        ASSERT_TRUE(map->root->initChilds(false));
        map->root->removeChild(map->root->childs[1]);
        map->root->removeChild(map->root->childs[3]);
        map->root->cacheNeighbors(map->root);
        uint16_t id = 0;
        for (QuadTree* child : map->root->childs)
            if (child) {
                child->island = ++id;
                map->islands.updateIsland(child);
            }
    }
    void TearDown() override { delete map; }
    MapQuadTree* map = nullptr;
};

TEST_F(QuadTreeSmallIslands, AnIslandOfExactlyTheMinimumAreaStays) {
    EXPECT_EQ(map->findQuad(D3DXVECTOR2(1, 1)), nullptr) << "not flattened yet";
    map->createQuadTreeOptimized(4.0f);
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(1, 1), D3DXVECTOR2(3, 3)}) {
        const QuadTreeOptimized* leaf = map->findQuad(p);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->island, map->root->findQuad(p)->island);
    }
}

TEST_F(QuadTreeSmallIslands, SmallerIslandsAreLeftOutAndUnmarkedAfterwards) {
    map->createQuadTreeOptimized(4.5f);
    EXPECT_EQ(map->findQuad(D3DXVECTOR2(1, 1)), nullptr);
    EXPECT_EQ(map->findQuad(D3DXVECTOR2(3, 3)), nullptr);
    ASSERT_NE(map->optimizedRoot, nullptr);
    EXPECT_EQ(map->optimizedRoot->childSlots, 4);
    for (QuadTree* child : map->root->childs)
        if (child) {
            EXPECT_EQ(child->flags & QuadTree::islandMark, 0);
            EXPECT_EQ(child->optimized, nullptr);
        }
    // The islands stay in the tree and come back once the minimum allows.
    map->createQuadTreeOptimized(1.0f);
    EXPECT_NE(map->findQuad(D3DXVECTOR2(3, 3)), nullptr);
}
