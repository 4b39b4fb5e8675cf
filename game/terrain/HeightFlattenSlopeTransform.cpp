#include "game/terrain/HeightFlattenSlopeTransform.h"

#include <algorithm>

namespace QNL {

float HeightFlattenSlopeTransform::apply(int32_t x, int32_t y, float current) {
    if (keepsVertex(x, y))
        return current;
    const float f = strengthFactor(amount);
    const float u = static_cast<float>(x - rect.x0) / static_cast<float>(rect.x1 + 1 - rect.x0);
    const float v = static_cast<float>(y - rect.y0) / static_cast<float>(rect.y1 + 1 - rect.y0);
    const float a = getStoredHeight(rect.x0, rect.y0);
    const float b = getStoredHeight(rect.x1 + 1, rect.y0);
    const float c = getStoredHeight(rect.x0, rect.y1 + 1);
    const float d = getStoredHeight(rect.x1 + 1, rect.y1 + 1);
    const float target = v * ((1.0f - u) * c + u * d) + (1.0f - v) * ((1.0f - u) * a + u * b);
    return std::max(target * f + (1.0f - f) * current, heighTransformFloor);
}

} // namespace QNL
