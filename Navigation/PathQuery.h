// A path search that a map task queues. Stand-in: its two ends and its result; objects
// come from the path-query pool.
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <cstdint>

namespace QNL {

class PathQuery {
public:
    QNL_POOLED_ALLOCATION(pathQueryPool)

    PathQuery() = default;
    PathQuery(const PathQuery&) = delete;
    PathQuery& operator=(const PathQuery&) = delete;

    float fromX = 0.0f, fromY = 0.0f;
    float toX = 0.0f, toY = 0.0f;
    int32_t length = -1;
    bool done = false;

    // Blocks of 8 KiB.
    static FixedObjectPool<> pathQueryPool;
};

} // namespace QNL
