#include "game/citizens/TaskDoWork.h"

#include "game/world/LiveObject.h"

namespace QNL {

TaskDoWork::TaskDoWork(LiveObject* owner, uint32_t ms, const std::string& animation, const std::string& sound)
    : AiTask(owner, std::string()), remaining_(ms > maxTime ? damagedTime : ms), animation_(animation) {
    setSound(sound);
}

void TaskDoWork::startAnimation() {
    if (!animation_.empty() && owner && owner->getSkeleton())
        owner->playAnim(animation_, true);
}

void TaskDoWork::doTask(uint64_t ms) {
    if (totalTime == 0)
        startAnimation();
    const uint32_t work = owner ? owner->getWork(static_cast<uint32_t>(ms)) : static_cast<uint32_t>(ms);
    if (work >= remaining_)
        finished = true;
    else
        remaining_ -= work;
}

void TaskDoWork::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation_.c_str());
    node.append_attribute("time").set_value(remaining_);
}

void TaskDoWork::load(const pugi::xml_node& node) {
    AiTask::load(node);
    if (totalTime != 0)
        startAnimation();
}

} // namespace QNL
