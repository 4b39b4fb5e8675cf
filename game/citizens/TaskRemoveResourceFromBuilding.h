// Takes resources out of a usable building's storage, all or nothing, holding a pick
// reservation for them while it is queued; they do not go into the owner's own storage.
#pragma once

#include "game/citizens/BuildingResourceTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskRemoveResourceFromBuilding : public BuildingResourceTask {
public:
    TaskRemoveResourceFromBuilding(LiveObject* owner, ObjectUID buildingUid, const std::string& resType, uint32_t count);

    std::string getTypeName() const override { return "TaskRemoveResourceFromBuilding"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    // Fails when the building is gone, not usable or does not hold them all.
    void doTask(uint64_t ms) override;
};

} // namespace QNL
