// Reserves a living object (or frees it); fails when the target is gone or already reserved.
// (Stand-in of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

#include <map>
#include <string>

namespace QNL {

class TaskReserveLiveObject : public AiTask {
public:
    TaskReserveLiveObject(LiveObject* owner, uint32_t targetId, bool reserve);
    std::string getTypeName() const override { return "TaskReserveLiveObject"; }

protected:
    void doTask(uint64_t ms) override;

private:
    uint32_t targetId_;
    bool reserve_;
};

} // namespace QNL
