// The road list's stand-in insert and deletion, and the scripts' pavement answers that the
// path finder's cell types under buildings depend on.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"

#include <engine/lua/LuaMachine.h>

#include <algorithm>

namespace QNL {

void GameMap::addRoad(std::shared_ptr<Building> road) {
    if (!road)
        return;
    const auto at =
        std::upper_bound(roads_.begin(), roads_.end(), road->getUID(),
                         [](uint32_t uid, const std::shared_ptr<Building>& b) { return uid < b->getUID(); });
    roads_.insert(at, std::move(road));
}

void GameMap::deleteRoad(int32_t x, int32_t y) {
    for (const std::shared_ptr<Building>& road : roads_)
        if (road->area.containCell(x, y)) {
            queueBuildingRemoval(road);
            return;
        }
}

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
