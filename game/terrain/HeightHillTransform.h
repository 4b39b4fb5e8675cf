// The terraforming tool's hill: a cone of the amount's height over the rectangle's centre
// (a negative amount digs a pit).
#pragma once

#include "game/terrain/HeighTransform.h"

namespace QNL {

class HeightHillTransform : public HeighTransform {
public:
    HeightHillTransform(const CellRect& rect, float amount, int32_t direction)
        : HeighTransform(rect, amount, direction, true) {}
    float apply(int32_t x, int32_t y, float current) override;
};

} // namespace QNL
