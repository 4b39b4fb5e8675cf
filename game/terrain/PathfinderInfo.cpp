#include "game/terrain/PathfinderInfo.h"

#include "game/map/GameMap.h"

namespace QNL {

void PathfinderInfo::onRectChanged(float minX, float minY, float maxX, float maxY) {
    GameMap::getInstance()->onNavigationRectChanged(D3DXVECTOR2(minX, minY), D3DXVECTOR2(maxX, maxY));
}

} // namespace QNL
