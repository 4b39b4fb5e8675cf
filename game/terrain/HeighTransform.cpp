#include "game/terrain/HeighTransform.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"

#include <algorithm>

namespace QNL {

bool HeighTransform::isOnBorder(int32_t x, int32_t y) const {
    return x == rect.x0 || y == rect.y0 || x == rect.x1 + 1 || y == rect.y1 + 1;
}

bool HeighTransform::contains(int32_t x, int32_t y) const {
    return x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1;
}

float HeighTransform::getStoredHeight(int32_t x, int32_t y) {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    return landscape ? landscape->getHeightMap().getSample(x, y) : -10.0f;
}

bool HeighTransform::isBuildingOrPavementCell(int32_t x, int32_t y) {
    const PathfindingA* pathfinder = GameMap::getInstance()->getPathfinder();
    if (!pathfinder)
        return false;
    const int32_t cells[4][2] = {{x, y}, {x - 1, y}, {x, y - 1}, {x - 1, y - 1}};
    for (const auto& cell : cells) {
        const uint8_t type = pathfinder->getCellType(cell[0], cell[1]);
        if (type == PathfindingA::cellBuilding || type == PathfindingA::cellPavement)
            return true;
    }
    return false;
}

float HeighTransform::strengthFactor(float amount) {
    const float f = 0.1f * amount;
    if (f <= 0.0f)
        return 0.0f;
    return std::min(f, 1.0f);
}

} // namespace QNL
