#include "game/citizens/TaskExit.h"

#include "game/world/LiveObject.h"

namespace QNL {

TaskExit::TaskExit(LiveObject* owner) : AiTask(owner, std::string()) {}

void TaskExit::doTask(uint64_t) {
    getOwner()->exitBuilding();
    finished = true;
}

} // namespace QNL
