#include "Navigation/PathAgent.h"

#include <cmath>

namespace QNL {

PathAgent::PathAgent(void* owner, float x, float y, float speed, float radius)
    : owner(owner), x(x), y(y), speed(speed), radius(radius) {}

void PathAgent::resetTarget() {
    hasTarget_ = false;
    movementState = 0;
    velocityX = velocityY = 0.0f;
}

void PathAgent::setTarget(float tx, float ty) {
    hasTarget_ = true;
    targetX_ = tx;
    targetY_ = ty;
    movementState = 3;
}

void PathAgent::smoothDirectionToPath(float& outX, float& outY) const {
    const float dx = targetX_ - x, dy = targetY_ - y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!hasTarget_ || length < 1e-6f) {
        outX = velocityX;
        outY = velocityY;
        return;
    }
    outX = dx / length;
    outY = dy / length;
}

void PathAgent::addStaticObstacle(float ox, float oy, float r) {
    if (staticObstacles.size() < maxStaticObstacles)
        staticObstacles.push_back(AgentObstacle{ox, oy, r});
}

} // namespace QNL
