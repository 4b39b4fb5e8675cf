#include "game/terrain/HeightHillTransform.h"

#include <algorithm>
#include <cmath>

namespace QNL {

float HeightHillTransform::apply(int32_t x, int32_t y, float current) {
    if (keepsVertex(x, y))
        return current;
    const float cx = static_cast<float>(rect.x1 - rect.x0 + 1) * 0.5f + static_cast<float>(rect.x0);
    const float cy = static_cast<float>(rect.y1 - rect.y0 + 1) * 0.5f + static_cast<float>(rect.y0);
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float radius =
        std::max(static_cast<float>(rect.x1 - rect.x0) * 0.5f, static_cast<float>(rect.y1 - rect.y0) * 0.5f);
    // A one-cell rectangle has only border vertices.
    const float k = radius > 0.0f ? std::min(distance / radius, 1.0f) : 1.0f;
    if (isOnBorder(x, y))
        return current;
    return std::max(current + (1.0f - k) * amount, heighTransformFloor);
}

} // namespace QNL
