// A grid of W x W cells laid over the land (L world units per side) whose cells are
// re-examined when a rectangle of the land changes. The base of the building place grid and
// the building ways grid. (Stand-in: the cell bookkeeping only; what a cell holds is the
// derived grid's business.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class BuildingBaseGrid {
public:
    BuildingBaseGrid(uint16_t cellsPerSide, uint16_t landSize);
    virtual ~BuildingBaseGrid() = default;
    BuildingBaseGrid(const BuildingBaseGrid&) = delete;
    BuildingBaseGrid& operator=(const BuildingBaseGrid&) = delete;

    uint16_t getCellsPerSide() const { return cells_; }
    uint16_t getLandSize() const { return landSize_; }

    // cx + cy * W with cx = int(W * x / L), cy likewise; a point off the map is logged.
    uint16_t cellIndex(const D3DXVECTOR2& point) const;
    // Re-examines one cell.
    virtual void updateCell(uint16_t index) = 0;
    // Every cell of the rectangle, row by row, after both corners were clamped into the land
    // (0 below, L - 1.05 above); a rectangle wholly off the land visits nothing.
    void updateRect(const D3DXVECTOR2& min, const D3DXVECTOR2& max);

protected:
    uint16_t cells_;
    uint16_t landSize_;
};

} // namespace QNL
