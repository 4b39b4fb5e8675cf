#include "game/citizens/TaskConstructBuilding.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

namespace QNL {

static_assert(sizeof(TaskConstructBuilding) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

void TaskConstructBuilding::doTask(uint64_t) {
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<Building> building = map->findBuilding(buildingUid);
    if (building) {
        const unsigned int state = building->getState();
        if (state == BUILDING_TERRAMORPHING || state == BUILDING_CONSTRUCTION || state == BUILDING_DEMOLITION)
            map->addBuildWork(building->getUID(), work);
    }
    finished = true;
}

void TaskConstructBuilding::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
