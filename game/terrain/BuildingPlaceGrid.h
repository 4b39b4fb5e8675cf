// The building place grid ("building map grid"): 64 x 64 cells, each listing the buildings
// whose footprint box overlaps it, so that the building at a point is found from one cell.
#pragma once

#include "game/terrain/BuildingBaseGrid.h"
#include "game/terrain/BuildingCell.h"

namespace QNL {

class Building;

class BuildingPlaceGrid : public BuildingBaseGrid<BuildingCell> {
public:
    explicit BuildingPlaceGrid(const Landscape* landscape);

    // Refills the cell over its square.
    void onCellChanged(int index) override;
    // The first building of the point's cell that still exists and whose cell bounds hold
    // the point (x0 <= x < x1 + 1, y0 <= y < y1 + 1); null when none. Not to be kept beyond
    // the current step.
    Building* findBuildingAt(float x, float y) const;
};

} // namespace QNL
