// The viking raid. (Stand-in for the disasters: the simulation step's call only; the ships
// and the raiders come with them.)
#pragma once

#include <cstdint>

namespace QNL {

class VikingRaid {
public:
    void update(uint64_t /*sliceMs*/) {}
    // Sends ships with count raiders in all.
    void createVikingShip(uint32_t /*count*/) {}
};

} // namespace QNL
