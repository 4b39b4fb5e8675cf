// A record of the flat, read-only navigation quad tree that path searches and map queries
// read. (The least that the scripts need: the rectangle, island and cell type of a node,
// its children and the lookup of the leaf at a point; the flattening comes with the
// navigation.)
#pragma once

#include <atomic>
#include <cstdint>

namespace QNL {

class QuadTreeOptimized {
public:
    QuadTreeOptimized(float x0, float y0, float x1, float y1) : x0(x0), y0(y0), x1(x1), y1(y1) {}

    // The point lies in the half-open rectangle.
    bool contains(float x, float y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
    // The leaf below this record that holds the point, or null.
    const QuadTreeOptimized* findQuad(float x, float y) const;
    // The same on the map's tree; stops while the path finder rebuilds. Null without a tree.
    static const QuadTreeOptimized* findQuadChecked(float x, float y);

    float x0, y0, x1, y1;
    uint16_t island = 0;
    uint8_t cellType = 1;
    const QuadTreeOptimized* children[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The root record of the map's flat tree; null before a level's path finder built one.
extern std::atomic<const QuadTreeOptimized*> mapOptimizedRoot;
// Set while the path finder rebuilds the tree.
extern std::atomic<bool> pathfinderBuildingState;

} // namespace QNL
