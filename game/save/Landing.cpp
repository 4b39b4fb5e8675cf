#include "game/save/Landing.h"

#include "game/map/GameMap.h"

#include <cmath>

namespace QNL {

bool findLandAlongRay(D3DXVECTOR2& point, float maxSteps, float x, float y, float dx, float dy) {
    const GameMap* map = GameMap::getInstance();
    // The walk adds the step each time, as the raid has always walked it.
    for (float steps = 0.0f;;) {
        if (map->getTerrainHeight(x, y) > 0.0f) {
            point = D3DXVECTOR2(x, y);
            return true;
        }
        steps += 1.0f;
        y += dy;
        x += dx;
        if (steps > maxSteps)
            return false;
    }
}

bool isOpenWaterBehind(float fromX, float fromY, float toX, float toY) {
    constexpr int points = 376;
    constexpr float radius = 30.0f;
    const GameMap* map = GameMap::getInstance();
    const D3DXVECTOR2 target(toX, toY);
    D3DXVECTOR2 toTarget = target - D3DXVECTOR2(fromX, fromY);
    const float length = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
    toTarget = length > 0.0f ? toTarget * (1.0f / length) : D3DXVECTOR2(0.0f, 0.0f);
    const D3DXVECTOR2 centre = target - toTarget * radius;
    for (int i = 0; i < points; ++i) {
        const float angle = static_cast<float>(i) * 0.0026595744f * 3.1416f * 2.0f;
        const D3DXVECTOR2 point = centre + D3DXVECTOR2(std::cos(angle), std::sin(angle)) * radius;
        if (static_cast<double>(map->getTerrainHeight(point.x, point.y)) > -0.2)
            return false;
    }
    return true;
}

} // namespace QNL
