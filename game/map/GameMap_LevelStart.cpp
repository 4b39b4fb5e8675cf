// The start of a new level and the sun direction the scripts keep on the map.
#include "game/map/GameMap.h"

#include "game/world/GameTime.h"

namespace QNL {

D3DXVECTOR3 GameMap::getSunDir() const {
    std::lock_guard<std::mutex> lock(sunDirMutex_);
    return sunDir_;
}

void GameMap::setSunDir(const D3DXVECTOR3& direction) {
    std::lock_guard<std::mutex> lock(sunDirMutex_);
    sunDir_ = direction;
}

void GameMap::createLevel() {
    reinitStuff();
    GameTime::getInstance()->resetForNewLevel();
    cacheHumansIslands();
}

} // namespace QNL
