// Adds repair work to a building.
#pragma once

#include "game/citizens/BuildingWorkTask.h"

namespace QNL {

class TaskRepairBuilding : public BuildingWorkTask {
public:
    TaskRepairBuilding(LiveObject* owner, ObjectUID buildingUid, int32_t work)
        : BuildingWorkTask(owner, buildingUid, work) {}

    std::string getTypeName() const override { return "TaskRepairBuilding"; }
    void doTask(uint64_t ms) override;
};

} // namespace QNL
