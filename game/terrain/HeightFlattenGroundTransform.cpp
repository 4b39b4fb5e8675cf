#include "game/terrain/HeightFlattenGroundTransform.h"

#include <algorithm>

namespace QNL {

HeightFlattenGroundTransform::HeightFlattenGroundTransform(const CellRect& rect, float amount,
                                                           int32_t direction)
    : HeighTransform(rect, amount, direction, true), meanHeight(0.0f) {
    float sum = 0.0f;
    int64_t count = 0;
    for (int32_t y = rect.y0; y <= rect.y1 + 1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1 + 1; ++x) {
            sum += getStoredHeight(x, y);
            ++count;
        }
    if (count > 0)
        meanHeight = sum / static_cast<float>(count);
}

float HeightFlattenGroundTransform::apply(int32_t x, int32_t y, float current) {
    if (keepsVertex(x, y))
        return current;
    const float f = strengthFactor(amount);
    if (isOnBorder(x, y))
        return current;
    return std::max(current + (meanHeight - current) * f, heighTransformFloor);
}

} // namespace QNL
