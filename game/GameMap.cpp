#include "GameMap.h"

#include "GameLuaMachine.h"

#include <engine/Guarded.h>

namespace QNL {

GameMap::GameMap() : GameLuaObject(0, "GameMap") {}

GameMap::~GameMap() = default;

void GameMap::updateVillageResurces() {
    guardedStep(QNL_HERE, "GameMap.updateVillageResurces", [&] { luaCall("updateVillageResources"); });
}

void GameMap::releaseObjectIcons() {
    // No citizens or buildings live on the map yet; their icon objects come with them.
    deleteIconsObjects();
}

void GameMap::deleteIconsObjects() {}

void GameMap::releaseMap() {
    guardedStep(QNL_HERE, "releaseMap", [&] {
        ++releases_;
        lightning_.reset();
        GameLuaMachine::destroyInstance();
    });
}

} // namespace QNL
