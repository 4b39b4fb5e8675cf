// The scripts' pavement answers that the path finder's cell types under buildings depend on.
#include "game/map/GameMap.h"

#include <engine/lua/LuaMachine.h>

namespace QNL {

bool GameMap::hasPavement(int32_t tileX, int32_t tileY) {
    LuaMutexGuard lock(*this);
    return luaCall("hasPavement", static_cast<int>(tileX), static_cast<int>(tileY)).toBool(false);
}

void GameMap::refreshPavementCellTypes(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    LuaMutexGuard lock(*this);
    luaCall("refreshPavementCellTypes", static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
            static_cast<int>(y1));
}

} // namespace QNL
