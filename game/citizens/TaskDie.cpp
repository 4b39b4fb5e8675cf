#include "game/citizens/TaskDie.h"

#include "game/world/LiveObject.h"

#include <engine/core/StringUtils.h>

namespace QNL {

TaskDie::TaskDie(LiveObject* owner, const std::string& animation, const std::string& logText)
    : AiTask(owner), animation_(animation), logText_(logText) {}

void TaskDie::doTask(uint64_t) {
    if (step_ != 0)
        return;
    step_ = 1;
    LiveObject* owner = getOwner();
    owner->setHealth(0);
    if (!animation_.empty() && owner->getCharacter())
        owner->playAnimOnce(animation_);
    if (!logText_.empty())
        owner->logDeath(std::wstring(logText_.begin(), logText_.end()), owner->getPos());
}

void TaskDie::save(pugi::xml_node node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation_.c_str());
    node.append_attribute("log").set_value(logText_.c_str());
}

void TaskDie::load(pugi::xml_node node) {
    AiTask::load(node);
    animation_ = node.attribute("anim").as_string("");
    logText_ = node.attribute("log").as_string("");
}

} // namespace QNL
