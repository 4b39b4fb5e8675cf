// What the map keeps of a house for the citizens' searches. Stand-in: the house and its
// free places; objects come from the map's cache pool, which takes no lock of its own
// (the map allocates under its cache mutex).
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <cstdint>

namespace QNL {

class HouseDataCache {
public:
    QNL_POOLED_ALLOCATION(pool)

    HouseDataCache() = default;
    HouseDataCache(const HouseDataCache&) = delete;
    HouseDataCache& operator=(const HouseDataCache&) = delete;

    // Blocks of 1 MiB.
    static FixedObjectPool<NoPoolLock> pool;

    uint32_t houseUid = 0;
    int32_t freePlaces = 0;
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace QNL
