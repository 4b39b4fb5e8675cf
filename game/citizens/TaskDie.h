// The dying task: its first real step drops what a citizen carries and its tool (an animal
// plays its die sound), writes the death report and plays the die animation once; it
// finishes when the animation has played out. Its release leaves the owner dead with
// health 0, whether it ran or not.
#pragma once

#include "game/citizens/AiTask.h"

#include <string>

namespace QNL {

class TaskDie : public AiTask {
public:
    // logText: the death report's text, empty for none; animation: empty for none.
    TaskDie(LiveObject* owner, const std::string& logText, const std::string& animation);
    ~TaskDie() override;
    std::string getTypeName() const override { return "TaskDie"; }
    bool isDieingTask() const override { return true; }
    void save(pugi::xml_node& node) const override;
    // A dying task that had begun plays its animation again from the start.
    void load(const pugi::xml_node& node) override;
    void doTask(uint64_t ms) override;

    // Whether its first real step has run.
    bool hasStarted() const { return totalTime != 0; }
    std::string getAnimation() const;
    std::string getLogText() const;

private:
    // The die animation, the separator and the report text in one string: two strings do
    // not fit a cell of the task pool.
    std::string names_;
};

// Whether the owner's current animation has less than 0.01 s left (also without a character
// or an animation).
bool isAnimationAtEnd(const LiveObject& owner);

} // namespace QNL
