#include "game/citizens/MoveTask.h"

#include "game/world/LiveObject.h"

#include <Navigation/PathAgent.h>

namespace QNL {

MoveTask::MoveTask(LiveObject* owner_, const std::string& animationName_, float r_)
    : AiTask(owner_, std::string()), r(r_), animationName(animationName_) {}

void MoveTask::fail() {
    if (owner && owner->getPathAgent())
        owner->getPathAgent()->resetTarget();
    AiTask::fail();
}

void MoveTask::save(pugi::xml_node& node) const {
    AiTask::save(node);
    if (!animationName.empty())
        node.append_attribute("anim").set_value(animationName.c_str());
}

void MoveTask::setMoveState(int state) {
    if (moveState == 4)
        return;
    moveState = state;
    if (!animationName.empty() && owner && owner->getSkeleton())
        owner->playAnim(animationName, true);
}

} // namespace QNL
