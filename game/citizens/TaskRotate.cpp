#include "game/citizens/TaskRotate.h"

#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskRotate) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskRotate::TaskRotate(LiveObject* owner_, D3DXVECTOR2 direction_) : AiTask(owner_, std::string()), direction(direction_) {}

void TaskRotate::doTask(uint64_t ms) {
    if (owner->rotateTo(direction, static_cast<uint32_t>(ms)))
        finished = true;
}

void TaskRotate::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("dir_x").set_value(direction.x);
    node.append_attribute("dir_y").set_value(direction.y);
}

} // namespace QNL
