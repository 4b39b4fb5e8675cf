// The memory that the optimised (flattened) quad tree is laid out in: one buffer of
// 40 MiB taken at start and kept, so that rebuilding the path-finding data never asks
// the heap for it. Every build starts again from the buffer's start.
#pragma once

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
