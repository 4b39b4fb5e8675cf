#include "game/citizens/TaskHeal.h"

#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskHeal) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskHeal::TaskHeal(LiveObject* owner_, uint32_t time_) : AiTask(owner_, std::string()), time(time_) {}

void TaskHeal::doTask(uint64_t ms) {
    owner->setSatiety(owner->getSatietyMax());
    owner->setHeat(owner->getHeatMax());
    if (ms < time) {
        time -= static_cast<uint32_t>(ms);
        return;
    }
    owner->setDisease(nullptr);
    finished = true;
}

void TaskHeal::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("time").set_value(time);
}

} // namespace QNL
