#include "game/citizens/TaskEat.h"

#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskEat) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskEat::TaskEat(LiveObject* owner_, uint32_t amount_, const std::string& food_)
    : AiTask(owner_, std::string()), amount(amount_), food(food_) {}

void TaskEat::doTask(uint64_t) {
    owner->eat(amount, food);
    finished = true;
}

void TaskEat::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("s").set_value(amount);
    node.append_attribute("f").set_value(food.c_str());
}

} // namespace QNL
