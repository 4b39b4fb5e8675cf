#include "game/citizens/TaskWalkTo.h"

#include "game/world/LiveObject.h"

#include <Navigation/PathAgent.h>

#include <cstdio>

namespace QNL {

TaskWalkTo::TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float r_,
                       float max)
    : MoveTask(owner, animation, r_), target_(target), max_(max) {}

TaskWalkTo::TaskWalkTo(LiveObject* owner, const D3DXVECTOR3& target, const std::string& animation, float max)
    : TaskWalkTo(owner, target, animation, arrivalDistance, max) {}

void TaskWalkTo::start() {
    started = true;
    PathAgent* agent = owner->getPathAgent();
    if (owner->isInside()) {
        if (agent->placement == PathAgent::Lost)
            agent->placement = PathAgent::OnMap;
        owner->setVisible(true);
        owner->exitBuilding();
    } else if (!owner->isVisible()) {
        // A hidden owner comes out onto the map as well.
        owner->setVisible(true);
    }
    agent->target = getTargetPosition();
    agent->state = PathAgent::WayRequested;
}

void TaskWalkTo::doTask(uint64_t) {
    // Without an agent there is no way to walk.
    if (!owner || !owner->getPathAgent()) {
        fail();
        return;
    }
    PathAgent* agent = owner->getPathAgent();
    if (!started) {
        // A target on another island has no way: no search is asked for.
        if (!owner->canWalk(getTargetPosition())) {
            started = true;
            fail();
            return;
        }
        start();
    }
    const int state = agent->state;
    if (state == PathAgent::WayRequested)
        return;
    if (state != PathAgent::WayUpdate && state != PathAgent::Following) {
        fail();
        return;
    }
    setMoveState(state);
    const D3DXVECTOR2 goal = agent->target;
    const D3DXVECTOR2 aim = getTargetPosition();
    const D3DXVECTOR2 off = goal - aim;
    if (max_ * max_ <= off.x * off.x + off.y * off.y) {
        fail();
        return;
    }
    const D3DXVECTOR2 left = goal - owner->getPos();
    if (r * r > left.x * left.x + left.y * left.y) {
        agent->resetTarget();
        finished = true;
    }
}

std::string TaskWalkTo::getDescription() const {
    // The stream's default form of each number, without a stream: the turn of every walk asks.
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " (%g, %g, %g)", static_cast<double>(target_.x),
                  static_cast<double>(target_.y), static_cast<double>(target_.z));
    return getTypeName() + numbers;
}

void TaskWalkTo::save(pugi::xml_node& node) const {
    MoveTask::save(node);
    node.append_attribute("to_x").set_value(target_.x);
    node.append_attribute("to_y").set_value(target_.y);
    node.append_attribute("to_z").set_value(target_.z);
    node.append_attribute("max").set_value(max_);
    node.append_attribute("r").set_value(r);
}

} // namespace QNL
