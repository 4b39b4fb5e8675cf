#include "game/citizens/TaskWait.h"

namespace QNL {

TaskWait::TaskWait(LiveObject* owner, uint64_t ms) : AiTask(owner, std::string()), wait_(ms) {}

void TaskWait::doTask(uint64_t ms) {
    if (totalTime + ms >= wait_)
        finished = true;
}

void TaskWait::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("ms").set_value(static_cast<unsigned long long>(wait_));
}

void TaskWait::load(const pugi::xml_node& node) {
    AiTask::load(node);
    wait_ = node.attribute("ms").as_ullong(0);
}

} // namespace QNL
