// Adds repair work to a building.
#pragma once

#include "game/citizens/BuildingWorkTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskRepairBuilding : public BuildingWorkTask {
public:
    TaskRepairBuilding(LiveObject* owner, ObjectUID buildingUid, int32_t work)
        : BuildingWorkTask(owner, buildingUid, work) {}

    std::string getTypeName() const override { return "TaskRepairBuilding"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void doTask(uint64_t ms) override;
};

} // namespace QNL
