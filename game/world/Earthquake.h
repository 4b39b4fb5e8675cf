// The earthquake. (Stand-in for the disasters: the simulation step's call only; the shaking
// and the damage come with them.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Earthquake {
public:
    void update(uint64_t /*sliceMs*/, uint64_t /*frameMs*/) {}

    // Written by the script's start of a quake.
    D3DXVECTOR2 pos{0.0f, 0.0f};
    uint32_t timeLeft = 0;
    uint32_t realTimeLeft = 0;
    float strength = 0.0f;
    uint32_t timer = 0;
    float radius = 0.0f;
    bool destroy = true;
};

} // namespace QNL
