#include "game/terrain/BuildingCell.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"

namespace QNL {

BuildingCell::~BuildingCell() {
    BuildingCell::clear();
}

void BuildingCell::clear() {
    buildings.clear();
}

void BuildingCell::refill(const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    clear();
    for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings()) {
        const BuildingArea& area = building->area;
        if (area.rectX0 <= max.x && area.rectX1 >= min.x && area.rectY0 <= max.y && area.rectY1 >= min.y)
            buildings.push_back(building);
    }
}

} // namespace QNL
