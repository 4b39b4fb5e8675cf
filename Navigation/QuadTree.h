// A node of the navigation quad tree over the map's passability. Stand-in: its square and
// its four children. Nodes come from one pool that takes no lock: the tree is built and
// changed by one thread at a time.
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <cstdint>

namespace QNL {

class QuadTree {
public:
    QNL_POOLED_ALLOCATION(pool)

    QuadTree(int32_t x, int32_t y, int32_t size) : x(x), y(y), size(size) {}
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    bool isLeaf() const { return children[0] == nullptr; }
    // Splits a leaf into four children of half its size.
    void split();

    int32_t x, y, size;
    uint32_t island = 0;
    bool passable = true;
    QuadTree* children[4] = {nullptr, nullptr, nullptr, nullptr};

    // Blocks of 16 MiB.
    static FixedObjectPool<NoPoolLock> pool;
};

} // namespace QNL
