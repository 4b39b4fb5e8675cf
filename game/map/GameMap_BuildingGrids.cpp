// The building place grid and the building ways grid over the level's landscape.
#include "game/map/GameMap.h"

#include "game/render/Landscape.h"
#include "game/terrain/BuildingPlaceGrid.h"
#include "game/terrain/BuildingWaysGrid.h"

namespace QNL {

void GameMap::createBuildingGrids() {
    releaseBuildingGrids();
    if (!landscape_)
        return;
    buildingPlaceGrid_.reset(new BuildingPlaceGrid(landscape_.get()));
    buildingWaysGrid_.reset(new BuildingWaysGrid(landscape_.get()));
}

void GameMap::releaseBuildingGrids() {
    {
        std::lock_guard<std::mutex> lock(houseWaysMutex_);
        houseWays_.clear();
    }
    // The task's searches and cell belong to the grid and the path finder of this land.
    buildingsWaysTask_.clear();
    buildingWaysGrid_.reset();
    buildingPlaceGrid_.reset();
}

void GameMap::invalidateBuildingGrids(const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    if (buildingWaysGrid_)
        buildingWaysGrid_->invalidateRect(min, max);
    if (buildingPlaceGrid_)
        buildingPlaceGrid_->invalidateRect(min, max);
}

Building* GameMap::findBuildingAt(float x, float y) const {
    return buildingPlaceGrid_ ? buildingPlaceGrid_->findBuildingAt(x, y) : nullptr;
}

} // namespace QNL
