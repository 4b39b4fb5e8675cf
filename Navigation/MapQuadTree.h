// The memory that the optimised (flattened) quad tree is laid out in: one buffer of
// 40 MiB taken at start and kept, so that rebuilding the path-finding data never asks
// the heap for it. Every build starts again from the buffer's start. And the map's questions
// to the tree (MapQuadTree).
#pragma once

#include <plat/d3dx.h>

#include <cstddef>
#include <cstdint>

namespace QNL {

class OptimizedTreeArena {
public:
    static constexpr size_t capacity = 41943040;

    OptimizedTreeArena();
    OptimizedTreeArena(const OptimizedTreeArena&) = delete;
    OptimizedTreeArena& operator=(const OptimizedTreeArena&) = delete;

    // Back to the buffer's start: the start of a build.
    void reset() { cursor_ = 0; }
    // The next bytes of the buffer on a multiple of alignment; null when they do not fit.
    void* take(size_t bytes, size_t alignment = alignof(std::max_align_t));

    unsigned char* data() const { return buffer_; }
    size_t used() const { return cursor_; }

private:
    unsigned char* buffer_;
    size_t cursor_ = 0;
};

// Used by MapQuadTree::createQuadTreeOptimized.
extern OptimizedTreeArena optimizedTreeArena;

} // namespace QNL

namespace QNL {

class QuadTreeOptimized;

// The map's navigation tree as the map's searches ask it. (The least that the viking raid
// needs: the leaf at a point and whether two leaves share an island; without a built tree
// the whole land is one leaf. The tree itself comes with the navigation.)
class MapQuadTree {
public:
    // The leaf of the map's flat tree at the point, or null; stops while the tree is rebuilt.
    // Without a tree: one leaf for every point.
    static const QuadTreeOptimized* findQuad(const D3DXVECTOR2& position);
    // Both leaves exist and are the same leaf or carry the same island.
    static bool canWay(const QuadTreeOptimized* a, const QuadTreeOptimized* b);
};

} // namespace QNL
