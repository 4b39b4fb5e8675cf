#include "game/citizens/TaskEnter.h"

#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

namespace QNL {

TaskEnter::TaskEnter(LiveObject* owner, uint32_t buildingId) : AiTask(owner, std::string()), buildingId_(buildingId) {}

void TaskEnter::doTask(uint64_t) {
    Building* building = GameMap::getInstance()->getBuilding(buildingId_);
    if (!building) {
        fail();
        return;
    }
    getOwner()->setInsideBuilding(building);
    finished = true;
}

void TaskEnter::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("b").set_value(buildingId_);
}

void TaskEnter::load(const pugi::xml_node& node) {
    AiTask::load(node);
    buildingId_ = node.attribute("b").as_uint(0);
}

} // namespace QNL
