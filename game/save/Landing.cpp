#include "game/save/Landing.h"

#include "game/map/GameMap.h"

#include <cmath>

namespace QNL {

bool findLandingPoint(const D3DXVECTOR2& start, const D3DXVECTOR2& direction, uint32_t maxSteps,
                      D3DXVECTOR2& landing) {
    const GameMap* map = GameMap::getInstance();
    for (uint32_t k = 0; k <= maxSteps; ++k) {
        const D3DXVECTOR2 point = start + direction * static_cast<float>(k);
        if (map->getTerrainHeight(point.x, point.y) > 0.0f) {
            landing = point;
            return true;
        }
    }
    return false;
}

bool isOpenSea(const D3DXVECTOR2& start, const D3DXVECTOR2& target) {
    constexpr int points = 376;
    constexpr float radius = 30.0f;
    const GameMap* map = GameMap::getInstance();
    D3DXVECTOR2 toTarget = target - start;
    const float length = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
    toTarget = length > 0.0f ? toTarget * (1.0f / length) : D3DXVECTOR2(0.0f, 0.0f);
    const D3DXVECTOR2 centre = target - toTarget * radius;
    for (int i = 0; i < points; ++i) {
        const float angle = 6.2831855f * static_cast<float>(i) / points;
        const D3DXVECTOR2 point = centre + D3DXVECTOR2(std::cos(angle), std::sin(angle)) * radius;
        if (map->getTerrainHeight(point.x, point.y) > -0.2f)
            return false;
    }
    return true;
}

} // namespace QNL
