// The tornado. (Stand-in for the disasters: the simulation step's call only; the path, the
// damage and the sound come with them.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Tornado {
public:
    void update(uint64_t /*sliceMs*/) {}
    // Starts a tornado that moves from start to end over lifeTime game ms.
    void start(const D3DXVECTOR2& /*start*/, const D3DXVECTOR2& /*end*/, uint32_t /*lifeTime*/) {}
};

} // namespace QNL
