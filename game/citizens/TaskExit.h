// Leaves the building the owner is inside; the owner is drawn and steers again.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskExit : public AiTask {
public:
    explicit TaskExit(LiveObject* owner);

    std::string getTypeName() const override { return "TaskExit"; }
    void doTask(uint64_t ms) override;
};

} // namespace QNL
