#include "Navigation/MapQuadTree.h"

#include "Navigation/QuadTreeOptimized.h"

#include <cfloat>

namespace QNL {

// The buffer is never freed: it lives as long as the process.
OptimizedTreeArena::OptimizedTreeArena() : buffer_(new unsigned char[capacity]) {}

void* OptimizedTreeArena::take(size_t bytes, size_t alignment) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(buffer_);
    const uintptr_t at = (base + cursor_ + alignment - 1) / alignment * alignment;
    const size_t offset = static_cast<size_t>(at - base);
    if (offset > capacity || capacity - offset < bytes)
        return nullptr;
    cursor_ = offset + bytes;
    return buffer_ + offset;
}

OptimizedTreeArena optimizedTreeArena;

const QuadTreeOptimized* MapQuadTree::findQuad(const D3DXVECTOR2& position) {
    if (const QuadTreeOptimized* quad = QuadTreeOptimized::findQuadChecked(position.x, position.y))
        return quad;
    // Until the path finder builds a tree, the land is one island.
    static const QuadTreeOptimized wholeLand(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
    return mapOptimizedRoot.load() ? nullptr : &wholeLand;
}

bool MapQuadTree::canWay(const QuadTreeOptimized* a, const QuadTreeOptimized* b) {
    return a && b && (a == b || a->island == b->island);
}

} // namespace QNL
