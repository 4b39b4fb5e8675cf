// Leaves the building the owner is inside. (Stand-in of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskExit : public AiTask {
public:
    explicit TaskExit(LiveObject* owner);
    std::string getTypeName() const override { return "TaskExit"; }

protected:
    void doTask(uint64_t ms) override;
};

} // namespace QNL
