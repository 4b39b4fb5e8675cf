// A light a building added to the map, placed relative to the building.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

struct BuildingLight {
    // Relative to the building; the light sits at its translation times the building's matrix.
    D3DXMATRIX local{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The map's light id.
    uint32_t id = 0;
};

} // namespace QNL
