// Switches the owner's character to an animation and finishes in its first step. (Stand-in
// of the citizens' task library.)
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskPlayAnimation : public AiTask {
public:
    TaskPlayAnimation(LiveObject* owner, const std::string& animation, bool fromStart);
    std::string getTypeName() const override { return "TaskPlayAnimation"; }
    std::string getDescription() const override { return "TaskPlayAnimation " + animation_; }
    void save(pugi::xml_node& node) const override;
    void load(const pugi::xml_node& node) override;

protected:
    void doTask(uint64_t ms) override;

private:
    std::string animation_;
    bool fromStart_;
};

} // namespace QNL
