#include "game/citizens/TaskRemoveResourceFromBuilding.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"

namespace QNL {

static_assert(sizeof(TaskRemoveResourceFromBuilding) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskRemoveResourceFromBuilding::TaskRemoveResourceFromBuilding(LiveObject* owner, ObjectUID buildingUid_,
                                                               const std::string& resType_, uint32_t count_)
    : AiTask(owner, std::string()), buildingUid(buildingUid_), resType(resType_), count(count_) {
    // Pick reservations count down.
    reserve(-1);
}

TaskRemoveResourceFromBuilding::~TaskRemoveResourceFromBuilding() {
    if (GameMap::hasInstance())
        reserve(1);
}

void TaskRemoveResourceFromBuilding::reserve(int32_t sign) const {
    if (const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid))
        building->appendPickReservation(resType, sign * static_cast<int32_t>(count));
}

void TaskRemoveResourceFromBuilding::doTask(uint64_t) {
    const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid);
    if (building && building->isBuilt() && building->retrieve({{resType, count}}))
        finished = true;
    else
        fail();
}

void TaskRemoveResourceFromBuilding::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("res_type").set_value(resType.c_str());
    node.append_attribute("c").set_value(count);
}

} // namespace QNL
