#include "game/terrain/BuildingPlaceGrid.h"

namespace QNL {

BuildingPlaceGrid::BuildingPlaceGrid(uint16_t cellsPerSide, uint16_t landSize)
    : BuildingBaseGrid(cellsPerSide, landSize), updates_(static_cast<size_t>(cellsPerSide) * cellsPerSide, 0) {}

void BuildingPlaceGrid::updateCell(uint16_t index) {
    ++updates_[index];
}

} // namespace QNL
