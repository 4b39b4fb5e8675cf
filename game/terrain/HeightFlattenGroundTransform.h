// The terraforming tool's flattening: the inner vertices move toward the mean height of the
// rectangle by the strength factor.
#pragma once

#include "game/terrain/HeighTransform.h"

namespace QNL {

class HeightFlattenGroundTransform : public HeighTransform {
public:
    // The mean is taken over every vertex of the rectangle, outer ring included.
    HeightFlattenGroundTransform(const CellRect& rect, float amount, int32_t direction);
    float apply(int32_t x, int32_t y, float current) override;

    float meanHeight;
};

} // namespace QNL
