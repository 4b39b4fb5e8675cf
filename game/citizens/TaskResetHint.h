// Clears its owner's hint when it is released: popped after its one step, or dropped with a
// cleared queue. Queued behind long work, the hint stays until the queue lets this task go.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskResetHint : public AiTask {
public:
    explicit TaskResetHint(LiveObject* owner);
    ~TaskResetHint() override;
    std::string getTypeName() const override { return "TaskResetHint"; }
    void doTask(uint64_t ms) override;
};

} // namespace QNL
