#include "game/citizens/TaskExit.h"

#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskExit) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskExit::TaskExit(LiveObject* owner) : AiTask(owner, std::string()) {}

void TaskExit::doTask(uint64_t) {
    owner->setVisible(true);
    owner->exitBuilding();
    finished = true;
}

} // namespace QNL
