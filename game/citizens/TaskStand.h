// A wait that gives way: it stands while it is its owner's only task and finishes as soon as
// another task is queued behind it. It is not important, so planners may replace it.
#pragma once

#include "game/citizens/TaskWait.h"

namespace QNL {

class TaskStand : public TaskWait {
public:
    TaskStand(LiveObject* owner, uint64_t ms);
    std::string getTypeName() const override { return "TaskStand"; }
    bool isImportant() const override { return false; }
    void doTask(uint64_t ms) override;
};

} // namespace QNL
