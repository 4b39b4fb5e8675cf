// The map's debug step and the accessors the frame driver reads.
#include "game/map/GameMap.h"

#include "game/world/DebugInfo.h"

#include <Navigation/PathAgentManager.h>
#include <engine/core/Log.h>

namespace QNL {

PathAgentManager* GameMap::getPathAgentManager() const {
    return PathAgentManager::hasInstance() ? PathAgentManager::getInstance() : nullptr;
}

void GameMap::printDebugInfo() {
    DebugInfo::printGeneralInfo();
    printLevelInfo();
    QLOG(0) << "\n\tbld remove:" << getBuildingsRemovingCount();
}

} // namespace QNL
