#include "game/citizens/TaskWalkTo.h"

#include "game/world/LiveObject.h"

#include <Navigation/PathAgent.h>

#include <sstream>

namespace QNL {

TaskWalkTo::TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float limit)
    : MoveTask(owner, animation, arrivalDistance), target_(target), limit_(limit) {}

void TaskWalkTo::doTask(uint64_t) {
    LiveObject* owner = getOwner();
    PathAgent* agent = owner->getPathAgent();
    const D3DXVECTOR2 target(target_.x, target_.z);
    if (!started) {
        started = true;
        if (!agent || !owner->canWalk(target)) {
            fail();
            return;
        }
        if (!animationName.empty() && owner->getCharacter())
            owner->playAnim(animationName, false);
        // The walk takes a hidden owner out onto the map.
        if (!owner->isVisible())
            owner->setVisible(true);
        // The way searches read the target once the state asks for a way.
        agent->target = target;
        agent->state = PathAgent::WayRequested;
        return;
    }
    // The agent searches in the frame's "agents paths" jobs and moves in the map's "agents
    // move" jobs; the task only watches. Idle means someone else ended the walk.
    if (!agent || agent->state == PathAgent::NoWay || agent->state == PathAgent::Idle) {
        fail();
        return;
    }
    if (agent->state != PathAgent::Following || agent->way.points.size() >= 2)
        return;
    const D3DXVECTOR2 left = target - agent->position;
    if (left.x * left.x + left.y * left.y <= r * r) {
        agent->resetTarget();
        finished = true;
    }
}

std::string TaskWalkTo::getDescription() const {
    std::ostringstream text;
    text << "TaskWalkTo " << target_.x << ", " << target_.z;
    return text.str();
}

void TaskWalkTo::save(pugi::xml_node& node) const {
    MoveTask::save(node);
    node.append_attribute("to_x").set_value(target_.x);
    node.append_attribute("to_y").set_value(target_.y);
    node.append_attribute("to_z").set_value(target_.z);
    node.append_attribute("max").set_value(limit_);
    node.append_attribute("r").set_value(r);
}

void TaskWalkTo::load(const pugi::xml_node& node) {
    MoveTask::load(node);
    target_ = D3DXVECTOR3(node.attribute("to_x").as_float(0.0f), node.attribute("to_y").as_float(0.0f),
                          node.attribute("to_z").as_float(0.0f));
    limit_ = node.attribute("max").as_float(1.0f);
    r = node.attribute("r").as_float(arrivalDistance);
    animationName = node.attribute("anim").as_string("");
}

} // namespace QNL
