#include "game/citizens/TaskRepairBuilding.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"

namespace QNL {

static_assert(sizeof(TaskRepairBuilding) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskRepairBuilding::TaskRepairBuilding(LiveObject* owner, ObjectUID buildingUid_, int32_t work_)
    : AiTask(owner, std::string()), work(work_), buildingUid(buildingUid_) {}

void TaskRepairBuilding::doTask(uint64_t) {
    if (const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid))
        building->repair(static_cast<float>(work));
    finished = true;
}

void TaskRepairBuilding::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("time").set_value(work);
}

} // namespace QNL
