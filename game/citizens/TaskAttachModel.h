// Puts a tool model into the owner's hand (a citizen's attachTool); done in one step. Other
// owners have no hand: the task only finishes.
#pragma once

#include "game/citizens/AiTask.h"

namespace QNL {

class TaskAttachModel : public AiTask {
public:
    TaskAttachModel(LiveObject* owner, const std::string& model);
    std::string getTypeName() const override { return "TaskAttachModel"; }
    std::string getDescription() const override { return getTypeName() + " (" + model_ + ")"; }
    // Adds "p".
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

private:
    std::string model_;
};

} // namespace QNL
