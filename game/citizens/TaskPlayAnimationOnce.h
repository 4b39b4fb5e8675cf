// Plays an animation of the owner's character once, with an optional repeated sound, and
// finishes when less than 0.01 s of it is left. A loaded task that had started plays it again
// from its start. An empty animation name, or a step without an owner, stops the program.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskPlayAnimationOnce : public AiTask {
public:
    TaskPlayAnimationOnce(LiveObject* owner, const std::string& animation, const std::string& sound);
    std::string getTypeName() const override { return "TaskPlayAnimationOnce"; }
    std::string getDescription() const override { return getTypeName() + " (" + animation_ + ")"; }
    // Adds "anim".
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;
    void doTask(uint64_t ms) override;

private:
    void startAnimation();

    std::string animation_;
};

} // namespace QNL
