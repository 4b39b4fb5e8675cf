#include "game/citizens/TaskPlayAnimation.h"

#include "game/world/LiveObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

TaskPlayAnimation::TaskPlayAnimation(LiveObject* owner, const std::string& animation, bool fromStart)
    : AiTask(owner, std::string()), animation_(animation), fromStart_(fromStart) {
    if (animation_.empty())
        // Named by the tasks' source, as the other task lines.
        ::QNL::LogLine("AiTasks", __LINE__, true).stream() << "Animation name is empty!";
}

void TaskPlayAnimation::doTask(uint64_t) {
    if (!owner)
        QLOG_STOP << "No object";
    // The context is made only on failure: every started animation passes here.
    try {
        if (owner->getSkeleton())
            owner->playAnim(animation_, fromStart_);
    } catch (...) {
        failCurrentStep(QNL_HERE, "TaskPlayAnimation(" + animation_ + ")::doTask()");
    }
    finished = true;
}

void TaskPlayAnimation::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation_.c_str());
    node.append_attribute("fromStart").set_value(fromStart_);
}

} // namespace QNL
