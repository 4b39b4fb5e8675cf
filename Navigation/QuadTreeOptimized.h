// One record of the flat, read-only navigation tree that path searches and map queries read:
// all records lie back to back in one process-wide buffer of 40 MiB, each followed by its
// links (four child links, or one link per neighbour of a leaf). The path finder rewrites the
// buffer from its start after every update; records stay valid until the next rewrite.
//
// Threads: any number of threads read the records without a lock while no update runs; the
// checked lookups stop the program when they meet the path finder's building state.
#pragma once

#include "Navigation/QuadRect.h"

#include <plat/d3dx.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QNL {

class QuadTreeOptimized {
public:
    // The child links, or null for a leaf record.
    QuadTreeOptimized** childs();
    QuadTreeOptimized* const* childs() const;
    // The record of quadrant i (0..3); null for a leaf or a missing quadrant.
    const QuadTreeOptimized* getChild(int i) const;
    // The neighbour links: directly behind the child links, never null; neighborCount valid.
    QuadTreeOptimized** getCacheNeighbors();
    QuadTreeOptimized* const* getCacheNeighbors() const;
    // The same links without the failure guard, for the searches' inner loops.
    QuadTreeOptimized* const* neighborLinks() const {
        return reinterpret_cast<QuadTreeOptimized* const*>(this + 1) + childSlots;
    }

    // The leaf record below this one that holds the point, or null.
    const QuadTreeOptimized* findQuad(const D3DXVECTOR2& point) const;
    // Appends every leaf record below this one that overlaps r and whose cellType shares a
    // bit with mask.
    void findQuads(const QuadRect& r, std::vector<const QuadTreeOptimized*>& out, uint32_t mask) const;
    // The same, stopping the program while the path finder rebuilds.
    const QuadTreeOptimized* findQuadChecked(const D3DXVECTOR2& point) const;
    void findQuadsChecked(const QuadRect& r, std::vector<const QuadTreeOptimized*>& out, uint32_t mask) const;

    D3DXVECTOR2 center() const { return D3DXVECTOR2((rect.minX + rect.maxX) * 0.5f, (rect.minY + rect.maxY) * 0.5f); }

    QuadRect rect;
    QuadTreeOptimized* parent;
    uint16_t neighborCount;
    uint16_t island;
    uint8_t cellType;
    uint8_t childSlots;
};

// The buffer the flat tree is laid out in: taken once at start and never freed, reused from
// its start by every flattening.
class OptimizedTreeArena {
public:
    static constexpr size_t capacity = 41943040;

    OptimizedTreeArena();
    OptimizedTreeArena(const OptimizedTreeArena&) = delete;
    OptimizedTreeArena& operator=(const OptimizedTreeArena&) = delete;

    // Back to the buffer's start: the start of a flattening.
    void reset() { cursor_ = 0; }
    // The next bytes at the cursor, which moves behind them; null when there is no buffer.
    // The caller checks the limit first.
    void* take(size_t bytes);

    unsigned char* data() const { return buffer_; }
    size_t used() const { return cursor_; }

    // A record's own number: its offset over the record size, distinct for every record since
    // records lie at least that far apart; below slotCount() for the records placed.
    size_t slotOf(const QuadTreeOptimized* record) const {
        return static_cast<size_t>(reinterpret_cast<const unsigned char*>(record) - buffer_) /
               sizeof(QuadTreeOptimized);
    }
    size_t slotCount() const { return cursor_ / sizeof(QuadTreeOptimized) + 1; }

private:
    unsigned char* buffer_;
    size_t cursor_ = 0;
};

extern OptimizedTreeArena optimizedTreeArena;

// Segment against an axis-aligned box (centre and half extents): true when they overlap.
bool boxIntersectsSegment(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents, const D3DXVECTOR3& p0,
                          const D3DXVECTOR3& p1);

// The exact separating-axis test of segment a-b against an axis-aligned box (centre and half
// extents): true when they overlap; touching counts. Unlike boxIntersectsSegment, its slab tests
// do not depend on the segment's length.
bool segmentOverlapsBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& centre,
                        const D3DXVECTOR3& halfExtents);

} // namespace QNL
