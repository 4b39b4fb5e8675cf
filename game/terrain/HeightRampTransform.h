// The terraforming tool's ramp: the inner vertices move toward the line between the first and
// the last inner column (direction 0 or 2) or row (1 or 3).
#pragma once

#include "game/terrain/HeighTransform.h"

namespace QNL {

class HeightRampTransform : public HeighTransform {
public:
    HeightRampTransform(const CellRect& rect, float amount, int32_t direction)
        : HeighTransform(rect, amount, direction, true) {}
    float apply(int32_t x, int32_t y, float current) override;
};

} // namespace QNL
