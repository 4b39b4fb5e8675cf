// Reserves another living object for as long as the task is queued, or, with reserve false,
// releases it when the task goes. A pair of these brackets the job that needs the target.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

#include <string>

namespace QNL {

class TaskReserveLiveObject : public AiTask {
public:
    // reserve true: the target is reserved now (whether it was free is not asked).
    TaskReserveLiveObject(LiveObject* owner, ObjectUID targetUid, bool reserve);
    // reserve false: the target is released.
    ~TaskReserveLiveObject() override;
    std::string getTypeName() const override { return "TaskReserveLiveObject"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;
    // A target loaded after the owner is reserved now.
    void onLevelLoaded() override;

    ObjectUID getTargetUid() const { return targetUid; }
    bool isReserve() const { return reserve; }

protected:
    void reserveTarget();

    ObjectUID targetUid;
    bool reserve;
};

// Whether a task's owner still lives on a map: a queue emptied by its owner's destructor
// (the owner is no longer shared) may run while the map empties its lists, and such a task
// touches no other object.
bool isTaskOwnerAlive(const LiveObject* owner);
// The living object of that id while the owner is alive; null otherwise.
LiveObject* findTaskTarget(const LiveObject* owner, ObjectUID uid);

} // namespace QNL
