// A citizen. Stand-in: a position and its state; objects come from the citizen pool and
// are counted while they live.
#pragma once

#include "game/world/StatusIcons.h"

#include <engine/core/FixedObjectPool.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

// When a citizen last ate a food type (the type's name hash; game milliseconds).
struct FoodTypeRecord {
    uint32_t type = 0;
    uint64_t lastEaten = 0;
};

class Human {
public:
    QNL_POOLED_ALLOCATION(pool)

    Human();
    virtual ~Human();
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    // The citizen callback names, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    // Blocks of 4 MiB, cells on multiples of 8.
    static FixedObjectPool<> pool;
    // Existing citizens.
    static std::atomic<uint64_t> liveCount;

    float x = 0.0f;
    float y = 0.0f;
    int32_t state = 0;
    double age = 0.0;
    // Oldest meal first.
    std::vector<FoodTypeRecord> foodTypes;
};

} // namespace QNL
