// Enters a building; fails when the building is gone or refuses the owner.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskEnter : public AiTask {
public:
    TaskEnter(LiveObject* owner, ObjectUID buildingUid);

    std::string getTypeName() const override { return "TaskEnter"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    ObjectUID getBuildingUid() const { return buildingUid; }

private:
    ObjectUID buildingUid;
};

} // namespace QNL
