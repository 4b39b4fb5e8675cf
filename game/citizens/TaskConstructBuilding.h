// Adds construction work to a building under construction (its states 2, 3 and 6); the map's
// update hands the summed work to the building. Saved as "TaskContructBuilding".
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskConstructBuilding : public AiTask {
public:
    TaskConstructBuilding(LiveObject* owner, ObjectUID buildingUid, int32_t work);

    std::string getTypeName() const override { return "TaskContructBuilding"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getBuildingUid() const { return buildingUid; }
    int32_t getWork() const { return work; }

private:
    int32_t work;
    ObjectUID buildingUid;
};

} // namespace QNL
