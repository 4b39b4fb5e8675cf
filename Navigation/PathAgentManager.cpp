#include "Navigation/PathAgentManager.h"

#include <algorithm>
#include <cmath>

namespace QNL {

PathAgent* PathAgentManager::createAgent(void* owner, float x, float y, float speed, float radius) {
    float startX = x, startY = y;
    if (!findNearestNode(x, y, 10.0f, 0.05f, startX, startY))
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    agents_.push_back(std::make_unique<PathAgent>(owner, startX, startY, speed, radius));
    PathAgent* agent = agents_.back().get();
    updatePosition(*agent);
    return agent;
}

void PathAgentManager::removeAgent(PathAgent* agent) {
    if (!agent)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    agents_.erase(std::remove_if(agents_.begin(), agents_.end(),
                                 [agent](const std::unique_ptr<PathAgent>& a) { return a.get() == agent; }),
                  agents_.end());
}

void PathAgentManager::teleportAgent(PathAgent* agent, float x, float y) {
    agent->x = x;
    agent->y = y;
    updatePosition(*agent);
}

bool PathAgentManager::stepAgent(PathAgent* agent, uint64_t ms) {
    if (!agent->hasTarget_)
        return true;
    const float dx = agent->targetX_ - agent->x, dy = agent->targetY_ - agent->y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float reach = agent->speed * static_cast<float>(ms) * 0.001f;
    if (reach >= distance) {
        agent->x = agent->targetX_;
        agent->y = agent->targetY_;
    } else if (distance > 0.0f) {
        agent->x += dx / distance * reach;
        agent->y += dy / distance * reach;
        agent->velocityX = dx / distance * agent->speed;
        agent->velocityY = dy / distance * agent->speed;
    }
    updatePosition(*agent);
    agent->moved = true;
    const bool arrived = agent->x == agent->targetX_ && agent->y == agent->targetY_;
    if (arrived)
        agent->resetTarget();
    return arrived;
}

bool PathAgentManager::canWay(const PathAgent*, float x, float y) const {
    return isWalkable(x, y);
}

void PathAgentManager::findAgentsInRadius(float radius, float x, float y, std::vector<void*>& owners) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& agent : agents_) {
        const float dx = agent->x - x, dy = agent->y - y;
        if (dx * dx + dy * dy <= radius * radius)
            owners.push_back(agent->owner);
    }
}

bool PathAgentManager::findNearestNode(float x, float y, float maxDistance, float step, float& outX,
                                       float& outY, int avoid) const {
    const auto usable = [this, avoid](float px, float py) {
        const int type = cellTypeAt(px, py);
        return type >= 0 && type != avoid;
    };
    if (usable(x, y)) {
        outX = x;
        outY = y;
        return true;
    }
    // Rings of growing radius, eight directions each.
    const float ringStep = std::max(step, 0.05f);
    for (float r = ringStep; r <= maxDistance; r += ringStep) {
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * 0.7853982f;
            const float px = x + std::cos(a) * r, py = y + std::sin(a) * r;
            if (usable(px, py)) {
                outX = px;
                outY = py;
                return true;
            }
        }
    }
    return false;
}

void PathAgentManager::getFleePoint(float x, float y, float dangerX, float dangerY, float distance, float& outX,
                                    float& outY) const {
    float dx = x - dangerX, dy = y - dangerY;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-6f) {
        dx = 1.0f;
        dy = 0.0f;
    } else {
        dx /= length;
        dy /= length;
    }
    outX = x + dx * distance;
    outY = y + dy * distance;
}

size_t PathAgentManager::agentCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return agents_.size();
}

void PathAgentManager::updatePosition(PathAgent& agent) {
    float nx = agent.x, ny = agent.y;
    if (findNearestNode(agent.x, agent.y, 10.0f, 0.05f, nx, ny)) {
        agent.x = nx;
        agent.y = ny;
        agent.cellType = static_cast<uint8_t>(cellTypeAt(nx, ny));
        agent.islandId = 1;
        return;
    }
    agent.cellType = 1;
    agent.islandId = 0;
    agent.mode = 1;
}

void PathAgentManager::resetAgentQuads() {
    std::lock_guard<std::mutex> lock(mutex_);
}

void PathAgentManager::updateAgentPositions() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<PathAgent>& agent : agents_)
        updatePosition(*agent);
}

} // namespace QNL
