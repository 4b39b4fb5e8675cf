// Adds repair work to a building.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskRepairBuilding : public AiTask {
public:
    TaskRepairBuilding(LiveObject* owner, ObjectUID buildingUid, int32_t work);

    std::string getTypeName() const override { return "TaskRepairBuilding"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getBuildingUid() const { return buildingUid; }
    int32_t getWork() const { return work; }

private:
    int32_t work;
    ObjectUID buildingUid;
};

} // namespace QNL
