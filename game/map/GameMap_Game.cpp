#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/world/Animal.h"

#include <algorithm>
#include <cstdint>

namespace QNL {

void GameMap::changeLandscapeHeight(int x0, int y0, int x1, int y1, float delta, float min, float max) {
    if (landscape_)
        landscape_->extrudeRect(x0, y0, x1, y1, delta, min, max);
}

uint8_t GameMap::getCellType(int x, int y) const {
    return pathfinder_ ? pathfinder_->getCellType(x, y) : PathfindingA::cellFree;
}

void GameMap::setCellPassability(int x, int y, bool passable) {
    if (pathfinder_)
        pathfinder_->setPassability(x, y, passable);
}

bool GameMap::isCellPassable(int x, int y) const {
    return pathfinder_ && pathfinder_->isPassable(x, y);
}

void GameMap::onTerrainChanged() {
    refreshAfterTerrainChange();
    for (const auto& human : citizens_)
        human->onTransform();
    for (const auto& human : strangers_)
        human->onTransform();
    for (const auto& animal : animals_)
        animal->onTransform();
    for (const auto& animal : wildAnimals_)
        animal->onTransform();
    ++terrainChanges;
}

void GameMap::damageUnderwaterBuildings(uint32_t amount) {
    if (amount == 0)
        return;
    for (const auto& building : buildings_)
        if (building->getState() == BUILDING_BUILT && building->getConfig() && !building->getConfig()->damageIgnore &&
            building->getPos3D().y < -0.3f)
            addBuildingDamage(building->getUID(), amount);
}

size_t GameMap::getBuildingsRemovingCount() const {
    return buildingRemove_.size();
}

} // namespace QNL
