#include "game/actions/PavementNeighbour.h"

#include "game/map/GameMap.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <vector>

namespace QNL {

namespace {

// The two values of the neighbour edge's height range.
void pavementEdgeRange(int32_t tileX, int32_t tileY, int32_t dx, int32_t dy, float& first, float& second) {
    GameMap* map = GameMap::getInstance();
    LuaMutexGuard lock(*map);
    const std::vector<float> range =
        map->luaCall("getNeigborEdgeRange", static_cast<int>(tileX), static_cast<int>(tileY),
                     static_cast<int>(dx), static_cast<int>(dy))
            .toFloatArray();
    first = range.size() > 0 ? range[0] : 0.0f;
    second = range.size() > 1 ? range[1] : 0.0f;
}

} // namespace

bool checkPavementNeighbour(int32_t tileX, int32_t tileY, float height, int32_t direction) {
    if (direction < 0) {
        QLOG(3) << "Error: wrong pavement angle";
        stopProgram();
    }
    static const int32_t steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const int32_t dx = steps[direction % 4][0], dy = steps[direction % 4][1];
    GameMap* map = GameMap::getInstance();
    if (map->hasPavement(tileX - dx, tileY - dy))
        return true;
    float first = 0.0f, second = 0.0f;
    if (height >= 0.0f) {
        pavementEdgeRange(tileX, tileY, -dx, -dy, first, second);
        if (first <= height)
            return true;
    }
    if (map->hasPavement(tileX + dx, tileY + dy))
        return false;
    pavementEdgeRange(tileX, tileY, dx, dy, first, second);
    if (height + 2.0f >= second + 0.2f)
        return false;
    return true;
}

} // namespace QNL
