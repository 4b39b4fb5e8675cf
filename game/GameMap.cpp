#include "GameMap.h"

#include <engine/Guarded.h>

namespace QNL {

GameMap::GameMap() : GameLuaObject(0, "GameMap") {}

GameMap* GameMap::getInstance() {
    static GameMap* map = new GameMap();
    return map;
}

void GameMap::updateVillageResurces() {
    guardedStep(QNL_HERE, "GameMap.updateVillageResurces", [&] { luaCall("updateVillageResources"); });
}

} // namespace QNL
