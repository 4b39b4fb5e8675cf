#include "game/terrain/BuildingPlaceGrid.h"

#include "game/buildings/Building.h"

namespace QNL {

BuildingPlaceGrid::BuildingPlaceGrid(const Landscape* land)
    : BuildingBaseGrid<BuildingCell>(land, "building map grid", 64) {}

void BuildingPlaceGrid::onCellChanged(int index) {
    BuildingCell& cell = getCell(index);
    const float size = getCellSize();
    cell.refill(D3DXVECTOR2(cell.originX, cell.originY), D3DXVECTOR2(cell.originX + size, cell.originY + size));
}

Building* BuildingPlaceGrid::findBuildingAt(float x, float y) const {
    for (const std::weak_ptr<Building>& entry : getCell(cellIndex(D3DXVECTOR2(x, y))).buildings) {
        const std::shared_ptr<Building> building = entry.lock();
        if (!building)
            continue;
        const BuildingArea& area = building->area;
        if (static_cast<float>(area.x0) <= x && x < static_cast<float>(area.x1 + 1) &&
            static_cast<float>(area.y0) <= y && y < static_cast<float>(area.y1 + 1))
            return building.get();
    }
    return nullptr;
}

} // namespace QNL
