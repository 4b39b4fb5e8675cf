// Maps for the path agent tests: a path finder built from rows of text or from random blocks,
// its settings, owner tags that stand for living objects, and a check that a point lies on a
// passable leaf.
#pragma once

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathAgent.h"
#include "Navigation/PathAgentManager.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeOptimized.h"

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace agenttest {

// The default settings, and islands of any size kept.
class AgentTestInfo : public QNL::PathfinderInfoBase {
public:
    AgentTestInfo() { islandSquareMin = 0.0f; }
    void onRectChanged(const D3DXVECTOR2&, const D3DXVECTOR2&) override {}
};

// A built path finder over the rows: row y is cell row y, '#' a blocked cell, '=' a road cell
// (type 2), anything else free ground. All rows are as long as there are rows; the grid is
// one cell smaller than the tree, so the side should be one less than a power of two.
inline std::unique_ptr<QNL::PathfindingA> buildAgentMap(QNL::PathfinderInfoBase* info,
                                                        const std::vector<std::string>& rows) {
    const int side = static_cast<int>(rows.size());
    std::unique_ptr<QNL::PathfindingA> pathfinder(new QNL::PathfindingA(info, side, side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const char c = rows[y][x];
            pathfinder->setPassability(x, y, c != '#');
            if (c == '=')
                pathfinder->setCellType(x, y, QNL::PathfindingA::cellRoad);
        }
    pathfinder->build();
    return pathfinder;
}

// side x side cells, all free.
inline std::vector<std::string> openAgentRows(int side) {
    return std::vector<std::string>(side, std::string(side, '.'));
}

// side x side cells with random square blocks of 2 to 5 cells over about blockedShare of the
// map, and a free border ring.
inline std::vector<std::string> blockedAgentRows(int side, double blockedShare, unsigned seed) {
    std::vector<std::string> rows = openAgentRows(side);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> at(2, side - 8), size(2, 5);
    const int blocks = static_cast<int>(blockedShare * side * side / 12.0);
    for (int b = 0; b < blocks; ++b) {
        const int x0 = at(random), y0 = at(random), w = size(random), h = size(random);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                rows[y][x] = '#';
    }
    return rows;
}

// The leaf of the flat tree under p, or null.
inline const QNL::QuadTreeOptimized* agentLeafAt(const QNL::PathfindingA& pathfinder, const D3DXVECTOR2& p) {
    const QNL::MapQuadTree* tree = pathfinder.getQuadTree();
    return tree->optimizedRoot ? tree->optimizedRoot->findQuad(p) : nullptr;
}

inline float agentDistance(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Distinct addresses that stand for living objects; never dereferenced.
struct AgentOwnerTags {
    explicit AgentOwnerTags(size_t count) : tags(count) {}
    QNL::LiveObject* operator[](size_t i) { return reinterpret_cast<QNL::LiveObject*>(&tags[i]); }

    struct alignas(16) Tag {
        char byte;
    };
    std::vector<Tag> tags;
};

} // namespace agenttest
