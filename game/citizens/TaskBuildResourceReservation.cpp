#include "game/citizens/TaskBuildResourceReservation.h"

#include "game/citizens/TaskDepositInventory.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

namespace QNL {

TaskBuildResourceReservation::TaskBuildResourceReservation(LiveObject* owner, ObjectUID storage,
                                                           const std::string& resourceType, int32_t amount)
    : AiTask(owner, std::string()), resourceType_(resourceType), storage_(storage), amount_(amount) {
    if (amount_ < 0)
        return;
    if (applyReservation())
        finished = true;
    else
        fail();
}

TaskBuildResourceReservation::~TaskBuildResourceReservation() {
    // Without a map its storages are gone: asking would make a new map.
    if (amount_ < 0 && GameMap::hasInstance())
        applyReservation();
}

bool TaskBuildResourceReservation::applyReservation() const {
    const std::shared_ptr<ResourceStorage> storage = getStorageByUID(storage_);
    if (!storage)
        return false;
    storage->appendPutReservation(resourceType_, amount_);
    return true;
}

void TaskBuildResourceReservation::doTask(uint64_t) {
    finished = true;
}

void TaskBuildResourceReservation::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(storage_);
    node.append_attribute("c").set_value(amount_);
    node.append_attribute("res_type").set_value(resourceType_.c_str());
}

void TaskBuildResourceReservation::followRenumberedUids(const RenumberedObjects& renumbered) {
    storage_ = followRenumberedTaskUid(*this, "u", storage_, TaskTargetKind::Storage, renumbered);
}

} // namespace QNL
