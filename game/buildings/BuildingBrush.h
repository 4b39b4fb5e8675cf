// An extra prefab brush a building's script attached to the model. It is a scene brush
// handle with the local transform that places it relative to the building.
#pragma once

#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

struct BuildingBrush : BrushHandle {
    BuildingBrush() = default;
    BuildingBrush(const BrushHandle& handle, uint32_t key) : BrushHandle(handle), key(key) {}

    // Relative to the building; the brush's world matrix is local times the building's matrix.
    D3DXMATRIX local{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Drawn from the object-id counter, so keys never meet object ids or light ids.
    uint32_t key = 0;
    // The brush must be placed again by the next pre-render.
    bool dirty = true;
};

} // namespace QNL
