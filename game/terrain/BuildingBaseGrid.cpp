#include "game/terrain/BuildingBaseGrid.h"

#include <engine/core/Log.h>

#include <algorithm>

namespace QNL {

BuildingBaseGrid::BuildingBaseGrid(uint16_t cellsPerSide, uint16_t landSize)
    : cells_(cellsPerSide), landSize_(landSize) {}

uint16_t BuildingBaseGrid::cellIndex(const D3DXVECTOR2& point) const {
    const float land = static_cast<float>(landSize_);
    if (point.x < 0.0f || point.y < 0.0f || point.x >= land || point.y >= land) {
        QLOG(3) << "BuildingWaysGrid[" << cells_ << "]::cellIndex position " << point.x << ", " << point.y
                << " outside of map";
    }
    const float w = static_cast<float>(cells_);
    const int cx = static_cast<int>(w * point.x / land);
    const int cy = static_cast<int>(w * point.y / land);
    return static_cast<uint16_t>(cx + cy * cells_);
}

void BuildingBaseGrid::updateRect(const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    if (cells_ == 0)
        return;
    const float land = static_cast<float>(landSize_);
    const float x0 = std::max(min.x, 0.0f);
    const float y0 = std::max(min.y, 0.0f);
    const float x1 = std::min(max.x, land - 1.05f);
    const float y1 = std::min(max.y, land - 1.05f);
    if (x0 > land - 1.1f || y0 > land - 1.1f || x1 < 0.0f || y1 < 0.0f)
        return;
    const uint16_t i0 = cellIndex(D3DXVECTOR2(x0, y0));
    const uint16_t i1 = cellIndex(D3DXVECTOR2(x1, y1));
    const uint16_t c0 = static_cast<uint16_t>(i0 % cells_);
    const uint16_t r0 = static_cast<uint16_t>(i0 / cells_);
    const uint16_t c1 = static_cast<uint16_t>(i1 % cells_);
    const uint16_t r1 = static_cast<uint16_t>(i1 / cells_);
    for (uint16_t r = r0; r <= r1; ++r)
        for (uint16_t c = c0; c <= c1; ++c)
            updateCell(static_cast<uint16_t>(c + r * cells_));
}

} // namespace QNL
