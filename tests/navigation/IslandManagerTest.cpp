// The island table: areas, multi-area islands, representatives and removal.
#include "Navigation/IslandManager.h"
#include "Navigation/QuadTree.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QNL;

namespace {

QuadTree* islandTestNode(float side, uint8_t type, uint16_t island) {
    return new QuadTree(nullptr, QuadRect(0, 0, side, side * 0.5f), type, island);
}

} // namespace

class IslandManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (QuadTree* node : nodes) {
            node->island = 0;
            delete node;
        }
    }
    QuadTree* node(float side, uint8_t type, uint16_t island) {
        nodes.push_back(islandTestNode(side, type, island));
        return nodes.back();
    }
    std::vector<QuadTree*> nodes;
    IslandManager islands;
};

TEST_F(IslandManagerTest, UnknownAndRemovedIslandsAreNotMultiArea) {
    EXPECT_FALSE(islands.isIslandMultiArea(1));
    islands.updateIsland(node(2, 1, 1));
    islands.updateIsland(node(2, 4, 1));
    EXPECT_TRUE(islands.isIslandMultiArea(1));
    islands.removeIsland(1);
    EXPECT_FALSE(islands.isIslandMultiArea(1));
    islands.removeIsland(77);
    EXPECT_TRUE(islands.getIslands().empty());
}

TEST_F(IslandManagerTest, AnotherCellTypeMakesTheIslandMultiAreaForGood) {
    EXPECT_FALSE(islands.updateIsland(node(2, 1, 5)));
    EXPECT_TRUE(islands.updateIsland(node(1, 2, 5)));
    EXPECT_TRUE(islands.updateIsland(node(1, 1, 5))) << "the first type again";
    EXPECT_TRUE(islands.isIslandMultiArea(5));
    const IslandInfo& info = islands.getIslands().at(5);
    EXPECT_EQ(info.cellType, 1);
    EXPECT_EQ(info.node, nodes[0]);
    EXPECT_FLOAT_EQ(info.area, 2.0f + 0.5f + 0.5f);
}

TEST_F(IslandManagerTest, NodesOfOneTypeAddUpTheirAreasPerIsland) {
    EXPECT_FALSE(islands.updateIsland(node(4, 16, 65535)));
    EXPECT_FALSE(islands.updateIsland(node(2, 16, 65535)));
    EXPECT_FALSE(islands.updateIsland(node(2, 16, 1)));
    EXPECT_FLOAT_EQ(islands.getIslands().at(65535).area, 8.0f + 2.0f);
    EXPECT_FLOAT_EQ(islands.getIslands().at(1).area, 2.0f);
    EXPECT_FALSE(islands.isIslandMultiArea(65535));
}

TEST_F(IslandManagerTest, OnlyTheRepresentativeIsReplaced) {
    QuadTree* first = node(2, 1, 3);
    QuadTree* second = node(2, 1, 3);
    QuadTree* merged = node(4, 1, 3);
    islands.updateIsland(first);
    islands.updateIsland(second);

    islands.findAndReplace(second, merged);
    EXPECT_EQ(islands.getIslands().at(3).node, first);
    islands.findAndReplace(first, merged);
    EXPECT_EQ(islands.getIslands().at(3).node, merged);

    QuadTree* stray = node(2, 1, 9);
    islands.findAndReplace(stray, merged);
    EXPECT_EQ(islands.getIslands().count(9), 0u);
}
