#include "game/citizens/TaskRepairBuilding.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

namespace QNL {

static_assert(sizeof(TaskRepairBuilding) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

void TaskRepairBuilding::doTask(uint64_t) {
    if (const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid))
        building->repair(static_cast<float>(work));
    finished = true;
}

void TaskRepairBuilding::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
