// A light a building added to the map.
#pragma once

#include <cstdint>

namespace QNL {

struct BuildingLight {
    // The map's light id.
    uint32_t id = 0;
};

} // namespace QNL
