// The base of the tasks that add a citizen's work to a building in one step: the building by
// id and the amount of work, saved as "u" and "time".
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class BuildingWorkTask : public AiTask {
public:
    void save(pugi::xml_node& node) const override;

    ObjectUID getBuildingUid() const { return buildingUid; }
    int32_t getWork() const { return work; }

protected:
    BuildingWorkTask(LiveObject* owner, ObjectUID buildingUid, int32_t work);

    int32_t work;
    ObjectUID buildingUid;
};

} // namespace QNL
