#include "game/citizens/TaskStudy.h"

#include "game/citizens/Human.h"

namespace QNL {

static_assert(sizeof(TaskStudy) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskStudy::TaskStudy(LiveObject* owner_, uint32_t amount_) : AiTask(owner_, std::string()), amount(amount_) {}

void TaskStudy::doTask(uint64_t) {
    if (owner->isAnimal()) {
        fail();
        return;
    }
    static_cast<Human*>(owner)->study(amount, false);
    finished = true;
}

void TaskStudy::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("t").set_value(amount);
}

} // namespace QNL
