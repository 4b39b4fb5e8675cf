#include "game/terrain/HeightVerticalTransform.h"

#include <algorithm>

namespace QNL {

float HeightVerticalTransform::apply(int32_t x, int32_t y, float current) {
    if (keepsVertex(x, y) || isOnBorder(x, y))
        return current;
    return std::max(amount, heighTransformFloor);
}

} // namespace QNL
