// The built navigation against the grid it was built from: for random grids of passable and
// blocked cells with cell types, the flat tree's islands are the 4-connected regions of the
// passable cells, every cell point answers as its grid cell, and the same holds after random
// rectangles of cells were changed and applied by the update.
#include "Navigation/MapQuadTree.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeOptimized.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

using namespace QNL;

namespace {

// Settings with a chosen minimum island area and no building geometry.
class NavPropertyInfo : public PathfinderInfoBase {
public:
    explicit NavPropertyInfo(float islandMin) { islandSquareMin = islandMin; }
    void onRectChanged(const D3DXVECTOR2&, const D3DXVECTOR2&) override {}
};

// What the test keeps of each grid cell.
struct NavPropertyCell {
    bool passable = true;
    uint8_t type = 1;
};

struct NavPropertyCase {
    int size;            // the tree's side; the grid is one cell less
    double blocked;      // share of blocked cells
    double typed;        // share of cells of a type other than 1
    unsigned seed;
    float islandMin;     // the minimum island area of the settings
};

std::ostream& operator<<(std::ostream& out, const NavPropertyCase& c) {
    return out << "size " << c.size << " blocked " << c.blocked << " typed " << c.typed << " seed " << c.seed
               << " islandMin " << c.islandMin;
}

const uint8_t navPropertyTypes[] = {2, 4, 8, 16, 32, 64, 128};

class NavigationProperty : public ::testing::TestWithParam<NavPropertyCase> {
protected:
    void SetUp() override {
        const NavPropertyCase& c = GetParam();
        width = c.size - 1;
        random.seed(c.seed);
        info.reset(new NavPropertyInfo(c.islandMin));
        pathfinder.reset(new PathfindingA(info.get(), width, width));
        cells.assign(static_cast<size_t>(width) * width, NavPropertyCell());
        fillRandom(0, 0, width - 1, width - 1);
        // A few buildings: blocks of type 16, some of them walkable.
        std::uniform_int_distribution<int> at(0, width - 1), side(1, 4);
        for (int i = 0; i < width / 8; ++i) {
            const int x0 = at(random), y0 = at(random), w = side(random), h = side(random);
            const bool walk = random() % 3 == 0;
            for (int y = y0; y < std::min(y0 + h, width); ++y)
                for (int x = x0; x < std::min(x0 + w, width); ++x)
                    cells[index(x, y)] = NavPropertyCell{walk, 16};
        }
        writeAll(0, 0, width - 1, width - 1);
    }

    void TearDown() override {
        pathfinder.reset();
        info.reset();
    }

    size_t index(int x, int y) const { return static_cast<size_t>(x) + static_cast<size_t>(y) * width; }

    void fillRandom(int x0, int y0, int x1, int y1) {
        const NavPropertyCase& c = GetParam();
        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof navPropertyTypes) - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                NavPropertyCell& cell = cells[index(x, y)];
                cell.passable = share(random) >= c.blocked;
                cell.type = share(random) < c.typed ? navPropertyTypes[pick(random)] : 1;
            }
    }

    // Through the path finder's setters, which also record the zone.
    void writeAll(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                pathfinder->setCellType(x, y, cells[index(x, y)].type);
                pathfinder->setPassability(x, y, cells[index(x, y)].passable);
            }
    }

    // 4-connected regions of passable cells: a label per cell (-1 blocked) and each region's size.
    void floodFill(std::vector<int>& labels, std::vector<int>& sizes) const {
        labels.assign(cells.size(), -1);
        sizes.clear();
        std::vector<int> stack;
        for (int start = 0; start < static_cast<int>(cells.size()); ++start) {
            if (!cells[start].passable || labels[start] >= 0)
                continue;
            const int label = static_cast<int>(sizes.size());
            sizes.push_back(0);
            labels[start] = label;
            stack.push_back(start);
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                ++sizes[label];
                const int x = at % width, y = at / width;
                const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= width)
                        continue;
                    const int j = static_cast<int>(index(n[0], n[1]));
                    if (cells[j].passable && labels[j] < 0) {
                        labels[j] = label;
                        stack.push_back(j);
                    }
                }
            }
        }
    }

    // Every cell point (and the cell's other half cells) of the flat tree against the grid and
    // its regions.
    // Returns the number of passable cells in regions left out as small.
    int expectTreeAgreesWithGrid(const char* when) {
        const float islandMin = GetParam().islandMin;
        std::vector<int> labels, sizes;
        floodFill(labels, sizes);
        const MapQuadTree* tree = pathfinder->getQuadTree();
        std::map<int, uint16_t> islandOfRegion;
        std::map<uint16_t, int> regionOfIsland;
        int faults = 0, smallCells = 0;
        for (int y = 0; y < width + 1 && faults < 5; ++y)
            for (int x = 0; x < width + 1 && faults < 5; ++x) {
                const QuadTreeOptimized* leaf =
                    tree->findQuad(D3DXVECTOR2(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f));
                const bool inGrid = x < width && y < width;
                const int label = inGrid ? labels[index(x, y)] : -1;
                const bool kept = label >= 0 && !(static_cast<float>(sizes[label]) < islandMin);
                std::ostringstream where;
                where << when << ": cell (" << x << ", " << y << ")";
                if (!kept) {
                    smallCells += label >= 0;
                    EXPECT_EQ(leaf, nullptr) << where.str() << (label >= 0 ? " of a small region" : " blocked");
                    faults += leaf != nullptr;
                    continue;
                }
                if (!leaf) {
                    ADD_FAILURE() << where.str() << " passable but has no leaf";
                    ++faults;
                    continue;
                }
                EXPECT_EQ(leaf->cellType, cells[index(x, y)].type) << where.str();
                EXPECT_NE(leaf->island, 0) << where.str();
                // The other half cells answer as the cell's point does.
                const float halves[3][2] = {{0.6f, 0.1f}, {0.6f, 0.6f}, {0.1f, 0.6f}};
                for (const auto& h : halves) {
                    const QuadTreeOptimized* half =
                        tree->findQuad(D3DXVECTOR2(static_cast<float>(x) + h[0], static_cast<float>(y) + h[1]));
                    if (!half || half->island != leaf->island || half->cellType != leaf->cellType) {
                        ADD_FAILURE() << where.str() << ": half cell at +" << h[0] << ", +" << h[1] << " differs";
                        ++faults;
                    }
                }
                const auto region = islandOfRegion.emplace(label, leaf->island).first;
                const auto island = regionOfIsland.emplace(leaf->island, label).first;
                if (region->second != leaf->island || island->second != label) {
                    ADD_FAILURE() << where.str() << ": island " << leaf->island << " of region " << label
                                  << " (region's island " << region->second << ", island's region " << island->second
                                  << ")";
                    ++faults;
                }
            }
        return smallCells;
    }

    std::mt19937 random;
    int width = 0;
    std::vector<NavPropertyCell> cells;
    std::unique_ptr<NavPropertyInfo> info;
    std::unique_ptr<PathfindingA> pathfinder;
};

TEST_P(NavigationProperty, builtIslandsAndLeavesFollowTheGridThroughRectangleUpdates) {
    pathfinder->build();
    ASSERT_FALSE(g_pathfinderBuildingState.load());
    const int smallCells = expectTreeAgreesWithGrid("after the build");
    if (GetParam().islandMin > 1.0f) {
        EXPECT_GT(smallCells, 0) << "the case should hold small regions";
    }
    if (HasFailure())
        return;

    std::uniform_int_distribution<int> at(0, width - 1), side(1, std::max(2, width / 4));
    for (int round = 0; round < 6; ++round) {
        const int x0 = at(random), y0 = at(random);
        const int x1 = std::min(width - 1, x0 + side(random) - 1), y1 = std::min(width - 1, y0 + side(random) - 1);
        fillRandom(x0, y0, x1, y1);
        writeAll(x0, y0, x1, y1);
        EXPECT_TRUE(pathfinder->update());
        EXPECT_FALSE(pathfinder->update());
        std::ostringstream when;
        when << "after update " << round << " of (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
        expectTreeAgreesWithGrid(when.str().c_str());
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomGrids, NavigationProperty,
                         ::testing::Values(NavPropertyCase{16, 0.0, 0.0, 1, 0.0f}, NavPropertyCase{16, 0.3, 0.2, 2, 0.0f},
                                           NavPropertyCase{32, 0.1, 0.3, 3, 0.0f}, NavPropertyCase{32, 0.45, 0.1, 4, 1.0f},
                                           NavPropertyCase{64, 0.2, 0.2, 5, 0.0f}, NavPropertyCase{64, 0.4, 0.4, 6, 0.0f},
                                           NavPropertyCase{128, 0.25, 0.15, 7, 0.0f},
                                           NavPropertyCase{128, 0.35, 0.3, 8, 2.0f},
                                           // Regions under 12 cells stay out of the flat tree.
                                           NavPropertyCase{64, 0.4, 0.2, 9, 12.0f}));

} // namespace
