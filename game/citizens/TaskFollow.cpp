#include "game/citizens/TaskFollow.h"

#include "game/config/GameConfig.h"

namespace QNL {

static_assert(sizeof(TaskFollow) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskFollow::TaskFollow(LiveObject* owner_, const std::string& animation)
    : MoveTask(owner_, animation, GameConfig::getInstance()->params.getFloat("pathDefaultLenFinish")) {}

void TaskFollow::doTask(uint64_t) {
    fail();
}

} // namespace QNL
