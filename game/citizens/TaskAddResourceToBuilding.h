// Puts resources into a usable building's storage, holding a put reservation for them while
// it is queued (a task before it takes the resources out of the owner).
#pragma once

#include "game/citizens/BuildingResourceTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskAddResourceToBuilding : public BuildingResourceTask {
public:
    TaskAddResourceToBuilding(LiveObject* owner, ObjectUID buildingUid, const std::string& resType, uint32_t count);

    std::string getTypeName() const override { return "TaskAddResourceToBuilding"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    // Fails when the building is gone, not usable or refuses.
    void doTask(uint64_t ms) override;
};

} // namespace QNL
