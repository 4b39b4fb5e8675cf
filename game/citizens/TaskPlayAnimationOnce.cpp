#include "game/citizens/TaskPlayAnimationOnce.h"

#include "game/world/LiveObject.h"

#include <engine/core/Log.h>
#include <engine/scene/SkeletalCharacter.h>

namespace QNL {

TaskPlayAnimationOnce::TaskPlayAnimationOnce(LiveObject* owner, const std::string& animation,
                                             const std::string& sound)
    : AiTask(owner, std::string()), animation_(animation) {
    if (animation_.empty())
        QLOG_STOP << "Animation name is empty!";
    soundFile = sound;
}

void TaskPlayAnimationOnce::doTask(uint64_t) {
    SkeletalCharacter* character = getOwner()->getSkeleton();
    if (!character) {
        finished = true;
        return;
    }
    if (step == 0) {
        step = 1;
        getOwner()->playAnimOnce(animation_);
        if (!soundFile.empty())
            getOwner()->playSound(soundFile);
        return;
    }
    if (character->currentLineLoops() >= 1)
        finished = true;
}

void TaskPlayAnimationOnce::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation_.c_str());
    node.append_attribute("step").set_value(step);
}

void TaskPlayAnimationOnce::load(const pugi::xml_node& node) {
    AiTask::load(node);
    animation_ = node.attribute("anim").as_string("");
    step = 0;
}

} // namespace QNL
