// The nearest other agents of one movement step, nearest first: the manager's neighbour query
// fills it and the agent's step takes its dynamic obstacles from it.
//
// Threads: none of its own. Each "agents move" job owns one buffer, so no two workers share it.
#pragma once

#include <cstdint>

namespace QNL {

class PathAgent;

struct NeighboursBuffer {
    static constexpr uint32_t capacity = 6;
    struct Entry {
        PathAgent* agent;
        float distanceSq;
    };
    // Sorted insert; a new entry goes before entries of equal distance; a full buffer drops
    // the farthest.
    void addNeighbour(PathAgent* agent, float distanceSq);

    Entry entries[capacity];
    uint32_t count = 0;
};

} // namespace QNL
