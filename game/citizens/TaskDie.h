// The dying task: it stays at the front of the queue until the map removes its owner. Its
// first step takes the owner's health, plays the die animation once and writes the death
// log when it has a reason. (Stand-in of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskDie : public AiTask {
public:
    TaskDie(LiveObject* owner, const std::string& animation, const std::string& logText);
    std::string getTypeName() const override { return "TaskDie"; }
    bool isDieingTask() const override { return true; }
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;
    // Whether its first step has run.
    bool hasStarted() const { return started; }

protected:
    void doTask(uint64_t ms) override;

private:
    std::string animation() const;
    std::string logText() const;

    // The die animation, the separator and the death log text in one string: two strings
    // and the flag would not fit a cell of the task pool.
    std::string names_;
    bool started = false;
};

} // namespace QNL
