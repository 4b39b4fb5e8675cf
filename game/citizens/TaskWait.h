// Waits out a time: every step takes its elapsed ms off the remaining time, and the step whose
// ms reach what remains finishes it.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskWait : public AiTask {
public:
    TaskWait(LiveObject* owner, uint64_t ms);
    std::string getTypeName() const override { return "TaskWait"; }
    // Adds "time", the remaining ms.
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    uint64_t getRemaining() const { return remaining; }

protected:
    uint64_t remaining;
};

} // namespace QNL
