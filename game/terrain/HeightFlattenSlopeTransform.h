// The terraforming tool's slope: every vertex, outer ring included, moves toward the plane
// spanned bilinearly by the rectangle's four corner heights.
#pragma once

#include "game/terrain/HeighTransform.h"

namespace QNL {

class HeightFlattenSlopeTransform : public HeighTransform {
public:
    HeightFlattenSlopeTransform(const CellRect& rect, float amount, int32_t direction)
        : HeighTransform(rect, amount, direction, true) {}
    float apply(int32_t x, int32_t y, float current) override;
};

} // namespace QNL
