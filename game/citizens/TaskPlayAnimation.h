// Switches the owner's character to a looping animation, from its start when asked; done in
// one step. An empty animation name, or a step without an owner, stops the program.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskPlayAnimation : public AiTask {
public:
    TaskPlayAnimation(LiveObject* owner, const std::string& animation, bool fromStart);
    std::string getTypeName() const override { return "TaskPlayAnimation"; }
    std::string getDescription() const override { return getTypeName() + " (" + animation_ + ")"; }
    // Adds "anim" and "fromStart".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

private:
    std::string animation_;
    bool fromStart_;
};

} // namespace QNL
