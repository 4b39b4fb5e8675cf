// Calls a named event of a building's script class with two numbers; done in one step. A
// building that is gone fails the task (silently), which drops the owner's queue.
#pragma once

#include "game/citizens/AiTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class TaskCallEvent : public AiTask {
public:
    TaskCallEvent(LiveObject* owner, ObjectUID building, const std::string& eventName, int32_t p1, int32_t p2);
    std::string getTypeName() const override { return "TaskCallEvent"; }
    // A kept id follows the objects that the end of the load renumbered.
    void followRenumberedUids(const RenumberedObjects& renumbered) override;
    std::string getDescription() const override { return getTypeName() + " (" + eventName_ + ")"; }
    // Adds "u", "s", "p1" and "p2".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

private:
    ObjectUID building_;
    int32_t p1_;
    int32_t p2_;
    std::string eventName_;
};

} // namespace QNL
