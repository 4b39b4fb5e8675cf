#include "game/citizens/TaskStand.h"

#include "game/world/LiveObject.h"

namespace QNL {

TaskStand::TaskStand(LiveObject* owner, uint64_t ms) : TaskWait(owner, ms) {}

void TaskStand::doTask(uint64_t ms) {
    if (owner && owner->getTasksCount() >= 2) {
        finished = true;
        return;
    }
    TaskWait::doTask(ms);
}

} // namespace QNL
