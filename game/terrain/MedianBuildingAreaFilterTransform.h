// A building's foundation: the median filter over the cells of its footprint.
#pragma once

#include "game/actions/BuildingArea.h"
#include "game/terrain/MedianAreaFilterTransform.h"

namespace QNL {

class MedianBuildingAreaFilterTransform : public MedianAreaFilterTransform {
public:
    // The rectangle is the footprint's cell bounds; the footprint is copied.
    MedianBuildingAreaFilterTransform(const BuildingArea& area, int32_t radius);
    // A contained cell with an edge neighbour outside the footprint.
    bool isOnBorder(int32_t x, int32_t y) const override;
    // The footprint contains the cell.
    bool contains(int32_t x, int32_t y) const override;

    BuildingArea area;
};

} // namespace QNL
