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
    bool isDieTask() const override { return true; }
    void save(pugi::xml_node node) const override;
    void load(pugi::xml_node node) override;

protected:
    void doTask(uint64_t elapsedMs) override;

private:
    std::string animation_;
    std::string logText_;
};

} // namespace QNL
