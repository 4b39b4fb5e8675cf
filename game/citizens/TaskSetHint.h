// Shows a hint (a localization key such as "@hint_eat@") over its owner; done in one step.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskSetHint : public AiTask {
public:
    TaskSetHint(LiveObject* owner, const std::string& hint);
    std::string getTypeName() const override { return "TaskSetHint"; }
    std::string getDescription() const override { return getTypeName() + " (" + hint_ + ")"; }
    // Adds "hint".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    const std::string& getHint() const { return hint_; }

private:
    std::string hint_;
};

} // namespace QNL
