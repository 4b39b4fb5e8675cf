#include "game/citizens/TaskPlayAnimation.h"

#include "game/world/LiveObject.h"

namespace QNL {

TaskPlayAnimation::TaskPlayAnimation(LiveObject* owner, const std::string& animation, bool fromStart)
    : AiTask(owner, std::string()), animation_(animation), fromStart_(fromStart) {}

void TaskPlayAnimation::doTask(uint64_t) {
    if (getOwner()->getCharacter())
        getOwner()->playAnim(animation_, fromStart_);
    finished = true;
}

void TaskPlayAnimation::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation_.c_str());
    node.append_attribute("start").set_value(fromStart_);
}

void TaskPlayAnimation::load(const pugi::xml_node& node) {
    AiTask::load(node);
    animation_ = node.attribute("anim").as_string("");
    fromStart_ = node.attribute("start").as_bool(false);
}

} // namespace QNL
