#include "game/terrain/MedianBuildingAreaFilterTransform.h"

namespace QNL {

MedianBuildingAreaFilterTransform::MedianBuildingAreaFilterTransform(const BuildingArea& area, int32_t radius)
    : MedianAreaFilterTransform(CellRect::boundsOf(area), radius), area(area) {}

bool MedianBuildingAreaFilterTransform::isOnBorder(int32_t x, int32_t y) const {
    return area.isEdgeCell(x, y);
}

bool MedianBuildingAreaFilterTransform::contains(int32_t x, int32_t y) const {
    return area.containCell(x, y);
}

} // namespace QNL
