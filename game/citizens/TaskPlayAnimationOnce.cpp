#include "game/citizens/TaskPlayAnimationOnce.h"

#include "game/world/LiveObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/scene/SkeletalCharacter.h>

namespace QNL {

namespace {

// Less than this much of the animation left counts as played through.
constexpr float playOnceEnd = 0.01f;

} // namespace

TaskPlayAnimationOnce::TaskPlayAnimationOnce(LiveObject* owner, const std::string& animation,
                                             const std::string& sound)
    : AiTask(owner, std::string()), animation_(animation) {
    if (animation_.empty())
        // Named by the tasks' source, as the other task lines.
        ::QNL::LogLine("AiTasks", __LINE__, true).stream() << "Animation name is empty!";
    setSound(sound);
}

void TaskPlayAnimationOnce::startAnimation() {
    // The context is made only on failure: every started animation passes here.
    try {
        if (owner->getSkeleton())
            owner->playAnimOnce(animation_);
    } catch (...) {
        failCurrentStep(QNL_HERE, "TaskPlayAnimationOnce(" + animation_ + ")::doTask()");
    }
}

void TaskPlayAnimationOnce::doTask(uint64_t) {
    if (!owner)
        QLOG_STOP << "No object";
    if (totalTime == 0)
        startAnimation();
    SkeletalCharacter* character = owner->getSkeleton();
    const AnimationLine* line = character ? character->getCurrentLine() : nullptr;
    // Without a character there is nothing to wait for.
    if (!line || line->duration() - line->time < playOnceEnd)
        finished = true;
}

void TaskPlayAnimationOnce::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation_.c_str());
}

void TaskPlayAnimationOnce::load(const pugi::xml_node& node) {
    AiTask::load(node);
    if (totalTime != 0 && owner)
        startAnimation();
}

} // namespace QNL
