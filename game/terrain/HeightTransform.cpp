#include "game/terrain/HeightTransform.h"

namespace QNL {

float HeightTransform::apply(int32_t x, int32_t y, float current) {
    if (keepsVertex(x, y) || isOnBorder(x, y))
        return current;
    return amount;
}

} // namespace QNL
