// Construction work and completion. (Stand-in: work is summed into buildWork.)
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"
#include "game/terrain/GameGeometry.h"

namespace QNL {

bool Building::build(int32_t work) {
    {
        std::lock_guard<std::mutex> lock(buildMutex);
        const int64_t total = static_cast<int64_t>(buildWork) + work;
        buildWork = static_cast<uint32_t>(std::max<int64_t>(0, std::min<int64_t>(total, getBuildTimeMax())));
    }
    // The cells under the building follow its construction state.
    if (GameMap::hasInstance())
        updateBuildingCells(*this, true);
    return false;
}

void Building::updateWorldGeometry() {}

bool Building::instantlyBuild() {
    buildWork = getBuildTimeMax();
    durability = getDurabilityMax();
    setState(BUILDING_BUILT);
    return true;
}

bool Building::addBuildWork(float work) {
    GameMap::getInstance()->addBuildWork(getUID(), static_cast<int32_t>(work));
    return true;
}

} // namespace QNL
