// The terraforming tool's raise: the inner vertices take a fixed height, not below -10.
#pragma once

#include "game/terrain/HeighTransform.h"

namespace QNL {

class HeightVerticalTransform : public HeighTransform {
public:
    HeightVerticalTransform(const CellRect& rect, float amount, int32_t direction)
        : HeighTransform(rect, amount, direction, true) {}
    float apply(int32_t x, int32_t y, float current) override;
};

} // namespace QNL
