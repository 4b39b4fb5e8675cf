#include "game/citizens/TaskEnter.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

namespace QNL {

static_assert(sizeof(TaskEnter) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskEnter::TaskEnter(LiveObject* owner, ObjectUID buildingUid_)
    : AiTask(owner, std::string()), buildingUid(buildingUid_) {}

void TaskEnter::doTask(uint64_t) {
    const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid);
    if (building && building->enter(owner))
        finished = true;
    else
        fail();
}

void TaskEnter::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
}

void TaskEnter::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
