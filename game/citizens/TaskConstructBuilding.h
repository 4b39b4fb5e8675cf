// Adds construction work to a building under construction (its states 2, 3 and 6); the map's
// update hands the summed work to the building. Saved as "TaskContructBuilding".
#pragma once

#include "game/citizens/BuildingWorkTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskConstructBuilding : public BuildingWorkTask {
public:
    TaskConstructBuilding(LiveObject* owner, ObjectUID buildingUid, int32_t work)
        : BuildingWorkTask(owner, buildingUid, work) {}

    std::string getTypeName() const override { return "TaskContructBuilding"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void doTask(uint64_t ms) override;
};

} // namespace QNL
