// Works for a time: every step takes the owner's work for its elapsed ms (its efficiency
// applied) off the remaining work, with a looping work animation from the first step and an
// optional repeated sound. A loaded task that had started plays its animation again at once.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskDoWork : public AiTask {
public:
    // Longer times are taken for a damaged value and become this.
    static constexpr uint32_t maxTime = 100000000;
    static constexpr uint32_t damagedTime = 10;

    TaskDoWork(LiveObject* owner, uint32_t ms, const std::string& animation, const std::string& sound);
    std::string getTypeName() const override { return "TaskDoWork"; }
    // Adds "anim" and "time", the remaining work.
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;
    void doTask(uint64_t ms) override;

    uint32_t getRemaining() const { return remaining_; }
    const std::string& getAnimation() const { return animation_; }

private:
    void startAnimation();

    uint32_t remaining_;
    std::string animation_;
};

} // namespace QNL
