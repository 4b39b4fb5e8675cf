// A model that leaves the map with an animation: it tips over toward a direction and sinks,
// or only sinks, while its progress runs from 0 to 1.
#pragma once

#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

namespace QNL {

struct FallingObject {
    BrushHandle brush;
    // x, height, y of the model's base.
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    // Radians about the vertical axis.
    float yaw = 0.0f;
    float fallDirection = 0.0f;
    float progress = 0.0f;
};

} // namespace QNL
