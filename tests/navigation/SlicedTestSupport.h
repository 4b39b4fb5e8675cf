// Random levels built by the real path finder for the way-search tests: blocked cells at a
// chosen share, walls with one gap, one closed ring (a walled-off region), straight roads of
// cell types 2 and 4, and random points inside passable cells.
#pragma once

#include "Navigation/AStar.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreeOptimized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace slicedtest {

// Road cell types of a level.
enum class SlicedRoads { none, roads, stoneRoads };

struct SlicedMapCase {
    int size;       // the tree's side; the grid is one cell less
    double blocked; // share of blocked cells
    SlicedRoads roads;
    unsigned seed;
};

inline std::ostream& operator<<(std::ostream& out, const SlicedMapCase& c) {
    static const char* const roadNames[] = {"none", "roads", "stone roads"};
    return out << "size " << c.size << " blocked " << c.blocked << " roads "
               << roadNames[static_cast<int>(c.roads)] << " seed " << c.seed;
}

// Keeps every island, however small; no building geometry.
class SlicedMapInfo : public QNL::PathfinderInfoBase {
public:
    SlicedMapInfo() { islandSquareMin = 0.0f; }
    void onRectChanged(const D3DXVECTOR2&, const D3DXVECTOR2&) override {}
};

// One random level; only one may exist at a time (one map quad tree per process).
class SlicedMap {
public:
    explicit SlicedMap(const SlicedMapCase& c) : width(c.size - 1), random(c.seed) {
        passable.assign(cellCount(), 1);
        type.assign(cellCount(), QNL::PathfindingA::cellFree);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (uint8_t& open : passable)
            open = share(random) >= c.blocked ? 1 : 0;
        addWalls();
        addRing();
        if (c.roads != SlicedRoads::none)
            addRoads(c.roads == SlicedRoads::stoneRoads);
        info.reset(new SlicedMapInfo);
        pathfinder.reset(new QNL::PathfindingA(info.get(), width, width));
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x) {
                pathfinder->setCellType(x, y, type[index(x, y)]);
                pathfinder->setPassability(x, y, passable[index(x, y)] != 0);
            }
        pathfinder->build();
    }

    ~SlicedMap() {
        pathfinder.reset();
        info.reset();
    }

    const QNL::MapQuadTree& tree() const { return *pathfinder->getQuadTree(); }
    size_t cellCount() const { return static_cast<size_t>(width) * static_cast<size_t>(width); }
    size_t index(int x, int y) const { return static_cast<size_t>(x) + static_cast<size_t>(y) * width; }
    bool open(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < width && passable[index(x, y)];
    }

    // A point strictly inside a random passable cell.
    D3DXVECTOR2 randomOpenPoint() {
        std::uniform_int_distribution<int> at(0, width - 1);
        std::uniform_real_distribution<float> inside(0.05f, 0.95f);
        for (;;) {
            const int x = at(random), y = at(random);
            if (open(x, y))
                return D3DXVECTOR2(static_cast<float>(x) + inside(random),
                                   static_cast<float>(y) + inside(random));
        }
    }

    // A point strictly inside a random passable cell outside the closed ring.
    D3DXVECTOR2 randomOpenPointOutsideRing() {
        for (;;) {
            const D3DXVECTOR2 p = randomOpenPoint();
            if (!inRing(static_cast<int>(p.x), static_cast<int>(p.y)))
                return p;
        }
    }

    // The centre of the first open cell inside the closed ring; (-1, -1) when it has none.
    D3DXVECTOR2 openPointInRing() const {
        for (int y = ringY0 + 1; y < ringY0 + ringSide - 1; ++y)
            for (int x = ringX0 + 1; x < ringX0 + ringSide - 1; ++x)
                if (open(x, y))
                    return D3DXVECTOR2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        return D3DXVECTOR2(-1.0f, -1.0f);
    }

    bool inRing(int x, int y) const {
        return x >= ringX0 && y >= ringY0 && x < ringX0 + ringSide && y < ringY0 + ringSide;
    }

    // The closed ring's first cell and side (its edge cells are blocked).
    int ringX0 = 0, ringY0 = 0, ringSide = 0;

    int width;
    std::mt19937 random;
    std::vector<uint8_t> passable;
    std::vector<uint8_t> type;
    std::unique_ptr<SlicedMapInfo> info;
    std::unique_ptr<QNL::PathfindingA> pathfinder;

private:
    // Walls of half the level's side or more, each with a gap, so that ways make detours.
    void addWalls() {
        std::uniform_int_distribution<int> at(1, width - 2), length(width / 2, width);
        for (int i = 0; i < width / 16; ++i) {
            const bool across = i % 2 == 0;
            const int line = at(random), from = at(random) - width / 2, to = from + length(random);
            const int gap = std::uniform_int_distribution<int>(from, to)(random);
            for (int k = std::max(0, from); k < std::min(width, to); ++k) {
                const int x = across ? k : line, y = across ? line : k;
                passable[index(x, y)] = std::abs(k - gap) <= 1 ? 1 : 0;
            }
        }
    }

    // A square ring of blocked cells: the open cells inside are cut off from the rest.
    void addRing() {
        ringSide = std::max(4, width / 6);
        std::uniform_int_distribution<int> at(0, width - ringSide - 1);
        ringX0 = at(random);
        ringY0 = at(random);
        for (int y = ringY0; y < ringY0 + ringSide; ++y)
            for (int x = ringX0; x < ringX0 + ringSide; ++x) {
                const bool edge =
                    x == ringX0 || y == ringY0 || x == ringX0 + ringSide - 1 || y == ringY0 + ringSide - 1;
                passable[index(x, y)] = edge ? 0 : 1;
            }
    }

    // Straight roads of open cells across walls and blocked cells (not across the ring).
    void addRoads(bool stone) {
        std::uniform_int_distribution<int> at(0, width - 1);
        for (int i = 0; i < std::max(2, width / 8); ++i) {
            const bool across = i % 2 == 0;
            const int line = at(random);
            int from = at(random), to = at(random);
            if (from > to)
                std::swap(from, to);
            const uint8_t roadType =
                stone && i % 3 != 0 ? QNL::PathfindingA::cellStoneRoad : QNL::PathfindingA::cellRoad;
            for (int k = from; k <= to; ++k) {
                const int x = across ? k : line, y = across ? line : k;
                if (inRing(x, y))
                    continue;
                passable[index(x, y)] = 1;
                type[index(x, y)] = roadType;
            }
        }
    }
};

// The expansions a whole search from `from` to `to` needs before it takes the goal; -1 when
// the search is refused or finds no way.
inline int slicedExpansionsOf(const QNL::MapQuadTree& tree, const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
    QNL::QuadTreeMapQueryManager* pool = QNL::QuadTreeMapQueryManager::getInstance();
    QNL::QuadTreePathQuery* query = pool->getQuery();
    int total = -1;
    if (QNL::QuadTreeAStar::startFindWay(tree, *query, from, to)) {
        std::vector<const QNL::QuadTreeOptimized*> way;
        int sum = 0;
        for (;;) {
            uint32_t expansions = 0;
            const int result = QNL::QuadTreeAStar::continueFindWay(tree, *query, from, to, way, expansions);
            sum += static_cast<int>(expansions);
            if (result == QNL::QuadTreeAStar::notFinished)
                continue;
            total = result == QNL::QuadTreeAStar::wayFound ? sum : -1;
            break;
        }
    }
    pool->freeQuery(query);
    return total;
}

// Two points and the expansions their whole search needs.
struct SlicedPair {
    D3DXVECTOR2 from;
    D3DXVECTOR2 to;
    int expansions;
};

// The first of the level's random pairs whose search needs low to high expansions (both
// included); false when none turned up in the tries.
inline bool slicedFindPair(SlicedMap& map, int low, int high, SlicedPair& out, int tries = 2000) {
    for (int i = 0; i < tries; ++i) {
        const D3DXVECTOR2 from = map.randomOpenPoint(), to = map.randomOpenPoint();
        const int expansions = slicedExpansionsOf(map.tree(), from, to);
        if (low <= expansions && expansions <= high) {
            out = SlicedPair{from, to, expansions};
            return true;
        }
    }
    return false;
}

} // namespace slicedtest
