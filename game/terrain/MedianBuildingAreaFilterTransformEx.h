// A building's foundation with the offsets of its configuration (the scripts' getTerraOffset):
// the median plus the offset of the inner vertex, the offset table turned with the building.
#pragma once

#include "game/terrain/MedianBuildingAreaFilterTransform.h"

#include <vector>

namespace QNL {

class MedianBuildingAreaFilterTransformEx : public MedianBuildingAreaFilterTransform {
public:
    // offsets: nr rows of nc values (nc = x1 - x0, nr = y1 - y0 of the footprint's bounds),
    // given for the unturned building; angle is its rotation in radians. Any other count logs
    // "Error: wrong terra offset" and stops the program.
    MedianBuildingAreaFilterTransformEx(const BuildingArea& area, int32_t radius, float angle,
                                        const std::vector<float>& offsets);
    float apply(int32_t x, int32_t y, float current) override;

    // nr rows of nc values for the turned building; row 0 is the footprint's top edge.
    std::vector<float> terraOffsets;
};

} // namespace QNL
