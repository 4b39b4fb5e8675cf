// The earthquake. (Stand-in for the disasters: the simulation step's call only; the shaking
// and the damage come with them.)
#pragma once

#include <cstdint>

namespace QNL {

class Earthquake {
public:
    void update(uint64_t /*sliceMs*/, uint64_t /*frameMs*/) {}
};

} // namespace QNL
