#include "GameMap.h"

namespace QNL {

GameMap::GameMap() : GameLuaObject(0, "GameMap") {}

GameMap* GameMap::getInstance() {
    static GameMap* map = new GameMap();
    return map;
}

} // namespace QNL
