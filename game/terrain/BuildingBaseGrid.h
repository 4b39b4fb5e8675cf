// A grid of splits x splits square cells laid over the map's landscape (W world units per
// side, W the land size): cell i covers column i % splits and row i / splits. The map tells
// it about changed rectangles; what a change does to a cell is the derived grid's business.
// Made for the cell classes BuildingCell and BuildingWaysCell.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Landscape;

template <class Cell> class BuildingBaseGrid {
public:
    // Logs the grid's size and makes its cells in index order.
    BuildingBaseGrid(const Landscape* landscape, const std::string& name, uint16_t splits);
    virtual ~BuildingBaseGrid();
    BuildingBaseGrid(const BuildingBaseGrid&) = delete;
    BuildingBaseGrid& operator=(const BuildingBaseGrid&) = delete;

    // column + row * splits of the cell under the point; a point off the land is logged and
    // stops the program.
    int cellIndex(const D3DXVECTOR2& position) const;
    // A cell that a changed rectangle touches.
    virtual void onCellChanged(int index) = 0;
    // Clamps the rectangle into the land (min at least 0, max at most W - 1.05) and calls
    // onCellChanged for its cells row by row; nothing when min lies beyond W - 1.1 or max
    // below 0.
    void invalidateRect(const D3DXVECTOR2& min, const D3DXVECTOR2& max);

    uint16_t getSplits() const { return splits; }
    // W / splits, in world units.
    float getCellSize() const;
    Cell& getCell(int index) { return *cells[static_cast<size_t>(index)]; }
    const Cell& getCell(int index) const { return *cells[static_cast<size_t>(index)]; }
    const std::string& getName() const { return name; }

protected:
    float getLandWidth() const;

    uint16_t splits;
    const Landscape* landscape;
    std::vector<std::unique_ptr<Cell>> cells;
    std::string name;
};

class BuildingCell;
class BuildingWaysCell;
extern template class BuildingBaseGrid<BuildingCell>;
extern template class BuildingBaseGrid<BuildingWaysCell>;

} // namespace QNL
