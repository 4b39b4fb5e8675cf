#include "game/citizens/BuildingResourceTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskDepositInventory.h"
#include "game/map/GameMap.h"

namespace QNL {

BuildingResourceTask::BuildingResourceTask(LiveObject* owner, ObjectUID buildingUid_, const std::string& resType_,
                                           uint32_t count_, bool pick_)
    : AiTask(owner, std::string()), buildingUid(buildingUid_), resType(resType_), count(count_), pick(pick_) {
    reserve(1);
}

BuildingResourceTask::~BuildingResourceTask() {
    if (GameMap::hasInstance())
        reserve(-1);
}

std::shared_ptr<Building> BuildingResourceTask::findBuilding() const {
    return GameMap::getInstance()->findBuilding(buildingUid);
}

void BuildingResourceTask::reserve(int32_t sign) const {
    const std::shared_ptr<Building> building = findBuilding();
    if (!building)
        return;
    const int32_t amount = sign * reservationAmount(count);
    // Pick reservations count down.
    if (pick)
        building->appendPickReservation(resType, -amount);
    else
        building->appendPutReservation(resType, amount);
}

void BuildingResourceTask::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(buildingUid);
    node.append_attribute("res_type").set_value(resType.c_str());
    node.append_attribute("c").set_value(count);
}

} // namespace QNL
