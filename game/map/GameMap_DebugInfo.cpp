// The map's debug step and the accessors the frame driver reads.
#include "game/map/GameMap.h"

#include "game/world/DebugInfo.h"

#include <Navigation/PathAgentManager.h>
#include <engine/core/Log.h>

namespace QNL {

PathAgentManager* GameMap::getPathAgentManager() const {
    return PathAgentManager::hasInstance() ? PathAgentManager::getInstance() : nullptr;
}

size_t GameMap::getBuildingsRemovingCount() {
    std::lock_guard<std::mutex> lock(buildingRemoveMutex_);
    return buildingRemove_.size();
}

void GameMap::printDebugInfo() {
    DebugInfo::printGeneralInfo();
    printLevelInfo();
    QLOG(0) << "\n\tbld remove:" << getBuildingsRemovingCount();
}

} // namespace QNL
