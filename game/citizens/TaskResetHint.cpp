#include "game/citizens/TaskResetHint.h"

#include "game/world/LiveObject.h"

namespace QNL {

TaskResetHint::TaskResetHint(LiveObject* owner) : AiTask(owner, std::string()) {}

TaskResetHint::~TaskResetHint() {
    if (owner)
        owner->resetTextHint();
}

void TaskResetHint::doTask(uint64_t) {
    finished = true;
}

} // namespace QNL
