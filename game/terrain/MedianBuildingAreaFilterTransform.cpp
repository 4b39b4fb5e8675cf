#include "game/terrain/MedianBuildingAreaFilterTransform.h"

namespace QNL {

namespace {

CellRect medianBuildingRect(const BuildingArea& area) {
    CellRect rect;
    rect.x0 = area.x0;
    rect.y0 = area.y0;
    rect.x1 = area.x1;
    rect.y1 = area.y1;
    return rect;
}

} // namespace

MedianBuildingAreaFilterTransform::MedianBuildingAreaFilterTransform(const BuildingArea& area, int32_t radius)
    : MedianAreaFilterTransform(medianBuildingRect(area), radius), area(area) {}

bool MedianBuildingAreaFilterTransform::isOnBorder(int32_t x, int32_t y) const {
    return area.isEdgeCell(x, y);
}

bool MedianBuildingAreaFilterTransform::contains(int32_t x, int32_t y) const {
    return area.containCell(x, y);
}

} // namespace QNL
