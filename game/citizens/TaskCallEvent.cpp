#include "game/citizens/TaskCallEvent.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

namespace QNL {

TaskCallEvent::TaskCallEvent(LiveObject* owner, ObjectUID building, const std::string& eventName, int32_t p1,
                             int32_t p2)
    : AiTask(owner, std::string()), building_(building), p1_(p1), p2_(p2), eventName_(eventName) {}

void TaskCallEvent::doTask(uint64_t) {
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<Building> building = map ? map->findBuilding(building_) : nullptr;
    if (!building) {
        fail();
        return;
    }
    building->doEvent(eventName_, p1_, p2_);
    finished = true;
}

void TaskCallEvent::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(building_);
    node.append_attribute("s").set_value(eventName_.c_str());
    node.append_attribute("p1").set_value(p1_);
    node.append_attribute("p2").set_value(p2_);
}

void TaskCallEvent::followRenumberedUids(const RenumberedObjects& renumbered) {
    building_ = followRenumberedTaskUid(*this, "u", building_, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
