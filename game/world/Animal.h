// An animal of the map. Stand-in: a position and its state; objects come from the animal
// pool and are counted while they live.
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class Animal {
public:
    QNL_POOLED_ALLOCATION(pool)

    Animal();
    virtual ~Animal();
    Animal(const Animal&) = delete;
    Animal& operator=(const Animal&) = delete;

    // The animal callback names, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    // Blocks of 4 MiB, cells on multiples of 8.
    static FixedObjectPool<> pool;
    // Existing animals.
    static std::atomic<uint64_t> liveCount;

    float x = 0.0f;
    float y = 0.0f;
    int32_t state = 0;
};

} // namespace QNL
