#include "game/world/LiveObject.h"

#include "game/map/GameMap.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QNL {

namespace {
constexpr float radToDeg = 57.29578f;
constexpr float degToRad = 0.017453292f;

// Degrees in [0, 360).
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0.0f ? d + 360.0f : d;
}
} // namespace

bool LiveObject::createPathAgent(const D3DXVECTOR3& position) {
    PathAgentManager* agents = PathAgentManager::getInstance();
    if (agent_) {
        agents->removeAgent(agent_);
        agent_ = nullptr;
    }
    agent_ = agents->createAgent(this, position.x, position.z, currentSpeed_, getRadius());
    if (!agent_)
        return false;
    agent_->owner = this;
    return true;
}

D3DXVECTOR3 LiveObject::getPos3D() const {
    const D3DXVECTOR2 at = getPos();
    return D3DXVECTOR3(at.x, height_, at.y);
}

void LiveObject::setDir(const D3DXVECTOR2& dir) {
    facingX_ = dir.x;
    facingY_ = dir.y;
}

uint8_t LiveObject::teleportTo(const D3DXVECTOR2& point) {
    const uint8_t previous = cellType_;
    PathAgentManager::getInstance()->teleportAgent(agent_, point.x, point.y);
    refreshGround();
    return previous;
}

void LiveObject::refreshGround() {
    height_ = GameMap::getInstance()->getPavementOrTerrainHeight(agent_->x, agent_->y, agent_->cellType);
    if (agent_->cellType != cellType_) {
        cellType_ = agent_->cellType;
        currentSpeed_ = getCurrentSpeed();
    }
}

bool LiveObject::rotateTo(const D3DXVECTOR2& target, uint64_t ms) {
    const float a = std::atan2(facingY_, facingX_);
    const float b = std::atan2(target.y, target.x);
    if (std::fabs(a - b) <= 0.0001f)
        return true;
    const float from = wrapDegrees(a * radToDeg);
    const float to = wrapDegrees(b * radToDeg);
    float d = to - from;
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    const float distance = std::fabs(d);
    const float step = static_cast<float>(ms) * 0.18f;
    const float fraction = distance > 0.0f ? std::min(step, distance) / distance : 1.0f;
    const float angle = (from + d * fraction) * degToRad;
    facingX_ = std::cos(angle);
    facingY_ = std::sin(angle);
    return false;
}

void LiveObject::faceWay(uint64_t ms) {
    float sx = facingX_, sy = facingY_;
    agent_->smoothDirectionToPath(sx, sy);
    const float g = std::min(static_cast<float>(ms) * 0.005f, 1.0f);
    float wx = facingX_ * (1.0f - g) + sx * g;
    float wy = facingY_ * (1.0f - g) + sy * g;
    const float length = std::sqrt(wx * wx + wy * wy);
    if (length < 1e-6f)
        return;
    wx /= length;
    wy /= length;
    rotateTo(D3DXVECTOR2(wx, wy), ms);
}

void LiveObject::stopMoving() {
    if (agent_)
        agent_->resetTarget();
}

bool LiveObject::canWalk(const D3DXVECTOR2& point) const {
    const PathAgentManager* agents = PathAgentManager::getInstance();
    if (!agents->isWalkable(point.x, point.y))
        return false;
    return agents->canWay(agent_, point.x, point.y);
}

D3DXVECTOR3 LiveObject::findRandomWalkPos(float distance, float shortest, float longest) const {
    const D3DXVECTOR2 start = getPos();
    const PathAgentManager* agents = PathAgentManager::getInstance();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const float angle = static_cast<float>(std::rand()) / 32767.0f * 6.2831855f;
        const float x = start.x + std::cos(angle) * distance;
        const float y = start.y + std::sin(angle) * distance;
        // A straight way stands in for the quad tree's path search.
        if (!agents->isWalkable(x, y))
            continue;
        const float length = std::sqrt((x - start.x) * (x - start.x) + (y - start.y) * (y - start.y));
        if (length >= shortest && length <= longest)
            return D3DXVECTOR3(x, 0.0f, y);
    }
    return D3DXVECTOR3(start.x, 0.0f, start.y);
}

void LiveObject::refreshObstacles(uint64_t ms) {
    // The navigation settings of "cfg/navigation.xml" and the resource grids come with the
    // terrain; without them avoidance is off and the agent's obstacles are left alone.
    (void)ms;
}

D3DXVECTOR2 LiveObject::getVelocity() const {
    return D3DXVECTOR2(agent_->velocityX, agent_->velocityY);
}

} // namespace QNL
