// The building place grid: which building stands at a point. (Stand-in for the terrain
// grids: it counts how often each cell was re-examined; the placement data come with them.)
#pragma once

#include "game/terrain/BuildingBaseGrid.h"

#include <cstdint>
#include <vector>

namespace QNL {

class BuildingPlaceGrid : public BuildingBaseGrid {
public:
    BuildingPlaceGrid(uint16_t cellsPerSide, uint16_t landSize);

    void updateCell(uint16_t index) override;
    // How often the cell was re-examined.
    uint32_t getUpdateCount(uint16_t index) const { return updates_[index]; }

private:
    std::vector<uint32_t> updates_;
};

} // namespace QNL
