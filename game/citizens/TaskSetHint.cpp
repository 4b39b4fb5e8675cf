#include "game/citizens/TaskSetHint.h"

#include "game/world/LiveObject.h"

namespace QNL {

TaskSetHint::TaskSetHint(LiveObject* owner, const std::string& hint) : AiTask(owner, std::string()), hint_(hint) {}

void TaskSetHint::doTask(uint64_t) {
    if (owner)
        owner->setTextHint(hint_);
    finished = true;
}

void TaskSetHint::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("hint").set_value(hint_.c_str());
}

} // namespace QNL
