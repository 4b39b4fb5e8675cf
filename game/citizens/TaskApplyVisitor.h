// Brackets a citizen's visit of a building: the task with apply registers the citizen as the
// building's visitor when it is made (or is failed at once when the building is gone or not
// usable); the task without apply unregisters the citizen when it is destroyed, run or not.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class Human;

class TaskApplyVisitor : public AiTask {
public:
    TaskApplyVisitor(Human* owner, ObjectUID buildingUid, bool apply);
    ~TaskApplyVisitor() override;

    std::string getTypeName() const override { return "TaskApplyVisitor"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t) override { finished = true; }

    ObjectUID getBuildingUid() const { return buildingUid; }
    bool isApply() const { return apply; }

private:
    ObjectUID buildingUid;
    bool apply;
};

} // namespace QNL
