#include "game/terrain/BuildingBaseGrid.h"

#include "game/render/Landscape.h"
#include "game/terrain/BuildingCell.h"
#include "game/terrain/BuildingWaysCell.h"

#include <engine/core/Log.h>

#include <algorithm>

namespace QNL {

template <class Cell>
BuildingBaseGrid<Cell>::BuildingBaseGrid(const Landscape* land, const std::string& gridName, uint16_t cellsPerSide)
    : splits(cellsPerSide), landscape(land), name(gridName) {
    const float size = getCellSize();
    QLOG(0) << "\tCreate building grid [" << name << "] " << splits << "x" << splits << " splits, cell size: " << size;
    cells.reserve(static_cast<size_t>(splits) * splits);
    for (int i = 0; i < splits * splits; ++i)
        cells.emplace_back(new Cell(static_cast<float>(i % splits) * size, static_cast<float>(i / splits) * size));
}

template <class Cell> BuildingBaseGrid<Cell>::~BuildingBaseGrid() = default;

template <class Cell> float BuildingBaseGrid<Cell>::getLandWidth() const {
    return static_cast<float>(landscape->getLandSize());
}

template <class Cell> float BuildingBaseGrid<Cell>::getCellSize() const {
    return getLandWidth() / static_cast<float>(splits);
}

template <class Cell> int BuildingBaseGrid<Cell>::cellIndex(const D3DXVECTOR2& position) const {
    const float land = getLandWidth();
    const float cells = static_cast<float>(splits);
    const float column = cells * position.x / land;
    const float row = position.y * cells / land;
    // Truncation toward zero: (-1, splits) holds the columns 0 .. splits - 1; NaN fails too.
    if (!(column > -1.0f && column < cells && row > -1.0f && row < cells)) {
        QLOG_STOP << "\tBuildingWaysGrid[" << name << "]::cellIndex position " << position.x << " " << position.y
                  << " outside of map";
    }
    return static_cast<int>(column) + static_cast<int>(row) * splits;
}

template <class Cell> void BuildingBaseGrid<Cell>::invalidateRect(const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    const float land = getLandWidth();
    const D3DXVECTOR2 lo(std::max(min.x, 0.0f), std::max(min.y, 0.0f));
    const D3DXVECTOR2 hi(std::min(max.x, land - 1.05f), std::min(max.y, land - 1.05f));
    if (lo.x > land - 1.1f || lo.y > land - 1.1f || hi.x < 0.0f || hi.y < 0.0f)
        return;
    const int first = cellIndex(lo);
    const int last = cellIndex(hi);
    for (int row = first / splits; row <= last / splits; ++row)
        for (int column = first % splits; column <= last % splits; ++column)
            onCellChanged(column + row * splits);
}

template class BuildingBaseGrid<BuildingCell>;
template class BuildingBaseGrid<BuildingWaysCell>;

} // namespace QNL
