#include "game/terrain/HeightRampTransform.h"

#include <algorithm>

namespace QNL {

float HeightRampTransform::apply(int32_t x, int32_t y, float current) {
    if (keepsVertex(x, y))
        return current;
    const float f = strengthFactor(amount);
    // A ramp one cell long has no inner vertices; u is then never used.
    float u = 0.0f, from, to;
    if (direction == 0 || direction == 2) {
        if (rect.x1 != rect.x0)
            u = static_cast<float>(x - rect.x0) / static_cast<float>(rect.x1 - rect.x0);
        from = getStoredHeight(rect.x0, y);
        to = getStoredHeight(rect.x1, y);
    } else {
        if (rect.y1 != rect.y0)
            u = static_cast<float>(y - rect.y0) / static_cast<float>(rect.y1 - rect.y0);
        from = getStoredHeight(x, rect.y0);
        to = getStoredHeight(x, rect.y1);
    }
    const float stored = getStoredHeight(x, y);
    const float h = stored + f * (from + u * (to - from) - stored);
    if (x < rect.x0 || x > rect.x1 + 1 || y < rect.y0 || y > rect.y1 + 1)
        return current;
    if (isOnBorder(x, y))
        return current;
    return std::max(h, heighTransformFloor);
}

} // namespace QNL
