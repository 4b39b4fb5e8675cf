// Plays an animation of the owner's character once, with an optional sound at its first
// step, and finishes when the animation has played through. (Stand-in of the citizens' task
// library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskPlayAnimationOnce : public AiTask {
public:
    // An empty animation name stops the program.
    TaskPlayAnimationOnce(LiveObject* owner, const std::string& animation, const std::string& sound);
    std::string getTypeName() const override { return "TaskPlayAnimationOnce"; }
    std::string getDescription() const override { return "TaskPlayAnimationOnce " + animation_; }
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;

protected:
    void doTask(uint64_t ms) override;

private:
    std::string animation_;
    int32_t step = 0;
};

} // namespace QNL
