#include "game/citizens/TaskWait.h"

namespace QNL {

TaskWait::TaskWait(LiveObject* owner, uint64_t ms) : AiTask(owner), wait_(ms) {}

void TaskWait::doTask(uint64_t elapsedMs) {
    if (elapsed_ + elapsedMs >= wait_)
        finished_ = true;
}

void TaskWait::save(pugi::xml_node node) const {
    AiTask::save(node);
    node.append_attribute("ms").set_value(static_cast<unsigned long long>(wait_));
}

void TaskWait::load(pugi::xml_node node) {
    AiTask::load(node);
    wait_ = node.attribute("ms").as_ullong(0);
}

} // namespace QNL
