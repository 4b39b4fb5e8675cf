// One vertex of a building's foundation that terramorphing reshapes.
#pragma once

#include <cstdint>

namespace QNL {

struct TerramorphingCell {
    float targetHeight = 0.0f;
    float startHeight = 0.0f;
    // The share of the whole terramorphing work that this vertex takes.
    float weight = 0.0f;
    int32_t x = 0;
    int32_t y = 0;
};

} // namespace QNL
