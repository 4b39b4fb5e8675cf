#include "game/citizens/TaskWait.h"

namespace QNL {

TaskWait::TaskWait(LiveObject* owner, uint64_t ms) : AiTask(owner, std::string()), remaining(ms) {}

void TaskWait::doTask(uint64_t ms) {
    // The finishing step leaves what remained, so a save still shows it.
    if (ms >= remaining)
        finished = true;
    else
        remaining -= ms;
}

void TaskWait::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("time").set_value(static_cast<unsigned long long>(remaining));
}

} // namespace QNL
