// The terraforming brush: the inner vertices take a fixed height, as it is.
#pragma once

#include "game/terrain/HeighTransform.h"

namespace QNL {

class HeightTransform : public HeighTransform {
public:
    HeightTransform(const CellRect& rect, float height) : HeighTransform(rect, height, 0, true) {}
    float apply(int32_t x, int32_t y, float current) override;
};

} // namespace QNL
