#include "game/citizens/TaskAddResourceToBuilding.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/world/BaseObject.h"

namespace QNL {

static_assert(sizeof(TaskAddResourceToBuilding) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskAddResourceToBuilding::TaskAddResourceToBuilding(LiveObject* owner, ObjectUID buildingUid,
                                                     const std::string& resType, uint32_t count)
    : BuildingResourceTask(owner, buildingUid, resType, count, false) {}

void TaskAddResourceToBuilding::doTask(uint64_t) {
    const std::shared_ptr<Building> building = findBuilding();
    if (building && building->isBuilt() && building->depositReserved({{resType, count}}))
        finished = true;
    else
        fail();
}

void TaskAddResourceToBuilding::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
