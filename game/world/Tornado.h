// The tornado. (Stand-in for the disasters: the simulation step's call only; the path, the
// damage and the sound come with them.)
#pragma once

#include <cstdint>

namespace QNL {

class Tornado {
public:
    void update(uint64_t /*sliceMs*/) {}
};

} // namespace QNL
