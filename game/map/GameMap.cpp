#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/script/GameLuaMachine.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

GameMap::GameMap() : GameLuaObject(0, "GameMap") {}

GameMap::~GameMap() = default;

void GameMap::updateVillageResurces() {
    guardedStep(QNL_HERE, "GameMap.updateVillageResurces", [&] { luaCall("updateVillageResources"); });
}

void GameMap::addBuilding(std::shared_ptr<Building> building) {
    if (building)
        buildings_.push_back(std::move(building));
}

void GameMap::removeBuilding(const Building* building) {
    buildings_.erase(
        std::remove_if(buildings_.begin(), buildings_.end(),
                       [building](const std::shared_ptr<Building>& b) { return b.get() == building; }),
        buildings_.end());
}

void GameMap::releaseObjectIcons() {
    // Citizens and buildings get their icon objects with the world objects.
    deleteIconsObjects();
}

void GameMap::deleteIconsObjects() {}

void GameMap::releaseMap() {
    // A failure passes to the caller: the shutdown reports it and goes on.
    ++releases_;
    lightning_.reset();
    buildings_.clear();
    GameLuaMachine::destroyInstance();
}

} // namespace QNL
