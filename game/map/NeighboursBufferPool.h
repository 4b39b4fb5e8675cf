// The neighbour buffers lent to the map's "agents move" jobs: one process-wide pool that makes
// a buffer when none is free and keeps every buffer it made for the program's life. A job
// takes one with acquire when it is made and gives it back with release when it goes.
#pragma once

#include <Navigation/NeighboursBuffer.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace QNL {

class NeighboursBufferPool {
public:
    // The pool, made on the first call; the first call comes before any agent job exists.
    static NeighboursBufferPool& getInstance();

    // The last free buffer, or a new one with count 0; lent until released.
    NeighboursBuffer* acquire();
    // Empties the buffer and puts it back on the free list; a buffer not lent out is left
    // where it is.
    void release(NeighboursBuffer* buffer);

    size_t inUseCount() const;
    size_t freeCount() const;

private:
    NeighboursBufferPool() = default;

    mutable std::mutex mutex;
    std::vector<NeighboursBuffer*> free;
    std::vector<NeighboursBuffer*> inUse;
};

} // namespace QNL
