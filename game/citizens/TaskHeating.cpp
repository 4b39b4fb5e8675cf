#include "game/citizens/TaskHeating.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"
#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskHeating) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskHeating::TaskHeating(LiveObject* owner, ObjectUID buildingUid_)
    : AiTask(owner, std::string()), buildingUid(buildingUid_) {}

void TaskHeating::doTask(uint64_t ms) {
    const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(buildingUid);
    if (!building || !building->isBuilt() || !building->consumeHeatingFuel()) {
        fail();
        return;
    }
    if (owner->getHeat() >= owner->getHeatNormal())
        finished = true;
    if (ms < time) {
        time -= static_cast<uint32_t>(ms);
        return;
    }
    if (owner->isHungry())
        finished = true;
}

void TaskHeating::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("time").set_value(time);
}

void TaskHeating::load(const pugi::xml_node& node) {
    AiTask::load(node);
    time = node.attribute("time").as_uint(0);
}

void TaskHeating::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "u", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
