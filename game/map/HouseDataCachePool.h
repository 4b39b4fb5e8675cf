// The process-wide pool of house cache cells: 1 MiB blocks cut into cells of one
// HouseDataCache each, handed out in address order, the last one given back first. No lock
// of its own: the map calls it under its house cache mutex.
#pragma once

#include "game/map/HouseDataCache.h"

#include <engine/core/FixedObjectPool.h>

#include <cstdint>

namespace QNL {

class HouseDataCachePool {
public:
    constexpr HouseDataCachePool() : cells_(sizeof(HouseDataCache), &refill, 4) {}

    // A raw cell to construct a HouseDataCache in; null when no cell can be carved.
    void* acquire() { return cells_.allocate(); }
    // The cache in the cell was destroyed; the cell is the next one handed out.
    void release(void* cell) { cells_.release(cell); }
    uint32_t inUse() const { return static_cast<uint32_t>(cells_.inUse()); }
    const MemoryHolder& memoryHolder() const { return cells_.memoryHolder(); }

    // Bytes of the next block: 1,048,576.
    static uint32_t refill() { return 1048576u; }

    static HouseDataCachePool instance;

private:
    FixedObjectPool<NoPoolLock> cells_;
};

} // namespace QNL
