// The prefab manager's storage: blocks of 917,504 bytes cut into 4-byte-aligned cells of one
// prefab each, linked through their first word while free. Cells are handed out and, for
// prefabs made only for a while, given back; blocks are freed with the pool.
//
// Threads: mutex guards every call; it is taken inside the prefab manager's mutex.
#pragma once

#include "engine/core/MemoryHolder.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace QNL {

class PrefabPool {
public:
    static constexpr uint32_t blockBytes = 917504;

    PrefabPool();
    ~PrefabPool();
    PrefabPool(const PrefabPool&) = delete;
    PrefabPool& operator=(const PrefabPool&) = delete;

    // Storage for one prefab, carving a new block when no cell is free.
    void* allocate();
    // Gives a cell back to the front of the free list.
    void release(void* cell);
    uint32_t getHandedOut() const { return handedOut; }

private:
    struct FreeCell {
        FreeCell* next;
    };

    std::mutex mutex;
    std::function<uint32_t()> blockSize;
    MemoryHolder blocks;
    FreeCell* freeList = nullptr;
    uint32_t handedOut = 0;
};

} // namespace QNL
