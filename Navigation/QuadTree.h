// A node of the navigation quad tree over the map's passable ground. A node is a leaf or has
// up to four quadrant children (0 low x low y, 1 high x low y, 2 high x high y, 3 low x high
// y); a missing quadrant is impassable ground cut out of the tree, a leaf with
// impassableMark is impassable until the next merge drops it, every other leaf is passable
// ground of its cellType. Ordinary leaves go down to one cell, fine ones to half a cell.
//
// The root is an ordinary heap object that MapQuadTree owns; every other node lives in the
// node pool. Nothing here takes a lock: the tree is changed by the path finder's update only,
// one at a time, while the building state keeps the readers of the flat tree out.
#pragma once

#include "Navigation/QuadRect.h"

#include <engine/core/FixedObjectPool.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

class IslandManager;
class QuadTreeOptimized;

class QuadTree {
public:
    static constexpr uint8_t flagBase = 1;
    static constexpr uint8_t islandMark = 2;
    static constexpr uint8_t impassableMark = 4;
    // The cell-type mask that matches every leaf whose cell type is not 0.
    static constexpr uint32_t anyCellType = 0xFFFF;
    // The source name of the log lines of the tree and of its flat records.
    static constexpr const char* logSource = "QuadTree";

    QuadTree(QuadTree* parent, const QuadRect& rect, uint8_t cellType, uint16_t island);
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    // --- node, children and neighbour cache ---
    // The rectangle of quadrant i; an index outside 0..3 leaves out untouched.
    void getChildRect(int i, QuadRect& out) const;
    // Four pointers read: nothing in it can fail, so it is not a guarded step.
    bool haveChilds() const { return childs[0] || childs[1] || childs[2] || childs[3]; }
    int getChildCount() const;
    // Splits the leaf into four children of its type, island and flags; false (and nothing
    // changed) below width 1.1, or 0.55 when fine.
    bool initChilds(bool fine);
    // A pooled child in quadrant i, unless the slot is set already.
    void createChild(int i, uint8_t cellType, uint16_t island);
    // Refills the neighbour caches of every leaf below this node.
    void cacheNeighbors(QuadTree* root);

    // --- zones and detail levels ---
    // True when a leaf too narrow to split took the type.
    bool setZone(const D3DXVECTOR2& point, uint8_t cellType, bool fine);
    void setZoneDetalization(uint8_t cellType);
    // Re-creates the quadrants cut out on the way to the cell of the point; bounds (may be
    // null) grows by every re-created quadrant. True when the cell was reached.
    bool restore(const D3DXVECTOR2& point, QuadRect* bounds);

    // --- passability marking and removal ---
    bool setImpassable(const D3DXVECTOR2& point, bool fine, bool keep);
    bool restorePassability(const D3DXVECTOR2& point, bool fine);
    // Detaches this node from its parent (and an emptied parent from its own, up to the root).
    void remove();
    void removeChild(QuadTree* child);

    // --- merge, reset and small islands ---
    void merge(QuadRect* grow, IslandManager* islands);
    void removeChilds(bool destroying, IslandManager* islands);
    void reset();
    void unmarkSmallIsland();

    // --- lookups ---
    // Appends every leaf overlapping r whose cellType shares a bit with mask.
    void findQuads(const QuadRect& r, std::vector<QuadTree*>& out, uint32_t mask);
    // The leaf holding the point, or null.
    QuadTree* findQuad(const D3DXVECTOR2& point);
    // Appends the leaves sharing an edge with this node (below, left, right, above).
    void findNeighbors(QuadTree* root, std::vector<QuadTree*>& out);
    // Appends the leaves under the four strips 0.1 outside r's edges and 0.1 short of its
    // corners (below, left, right, above), searched from this node.
    void findQuadsAround(const QuadRect& r, std::vector<QuadTree*>& out);

    // --- flattening ---
    void markSmallIsland();
    // Writes this node's record and those of its kept subtree at the buffer's cursor.
    QuadTreeOptimized* optimize(uint32_t& total, QuadTreeOptimized* parent);
    void replacePtr();
    void clearOptimized();

    QuadTree* childs[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<QuadTree*> neighbors;
    QuadTree* parent;
    QuadRect rect;
    uint16_t island;
    uint8_t cellType;
    uint8_t flags = flagBase;
    QuadTreeOptimized* optimized = nullptr;

    // Blocks of 16 MiB; no lock (one writer).
    static FixedObjectPool<NoPoolLock> pool;

private:
    // The child whose rectangle holds the point (half-open rectangles: one at most), or null.
    QuadTree* childHolding(const D3DXVECTOR2& point) const;
    // Destroys the child of the slot, gives its cell back to the pool and clears the slot.
    void destroyChild(int i);
};

} // namespace QNL
