#include "Navigation/PathAgentManager.h"

#include <engine/core/Log.h>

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
    gridStale_ = true;
    return agent;
}

void PathAgentManager::removeAgent(PathAgent* agent) {
    if (!agent)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    agents_.erase(std::remove_if(agents_.begin(), agents_.end(),
                                 [agent](const std::unique_ptr<PathAgent>& a) { return a.get() == agent; }),
                  agents_.end());
    gridStale_ = true;
}

void PathAgentManager::teleportAgent(PathAgent* agent, float x, float y) {
    agent->x = x;
    agent->y = y;
    updatePosition(*agent);
    markGridChanged(*agent);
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
    markGridChanged(*agent);
    agent->moved = true;
    const bool arrived = agent->x == agent->targetX_ && agent->y == agent->targetY_;
    if (arrived)
        agent->resetTarget();
    return arrived;
}

bool PathAgentManager::canWay(const PathAgent*, float x, float y) const {
    return isWalkable(x, y);
}

std::atomic<bool> PathAgentManager::agentsGridUpdating{false};

int32_t PathAgentManager::gridCoordinate(float value) {
    const float cell = std::floor(value / gridCellSize);
    return static_cast<int32_t>(std::max(-32768.0f, std::min(32767.0f, cell)));
}

uint32_t PathAgentManager::gridKey(int32_t cx, int32_t cy) {
    return (static_cast<uint32_t>(cy + 32768) << 16) | static_cast<uint32_t>(cx + 32768);
}

void PathAgentManager::markGridChanged(const PathAgent& agent) {
    if (agent.gridCell.load(std::memory_order_relaxed) != gridKey(gridCoordinate(agent.x), gridCoordinate(agent.y)))
        gridStale_ = true;
}

void PathAgentManager::fileAgents() const {
    grid_.clear();
    gridMinX_ = gridMinY_ = 0;
    gridMaxX_ = gridMaxY_ = -1;
    // Indices are 16-bit: agents beyond them are not filed.
    const size_t count = std::min<size_t>(agents_.size(), 65536);
    for (size_t i = 0; i < count; ++i) {
        PathAgent& agent = *agents_[i];
        const int32_t cx = gridCoordinate(agent.x), cy = gridCoordinate(agent.y);
        const uint32_t key = gridKey(cx, cy);
        agent.gridCell.store(key, std::memory_order_relaxed);
        grid_[key].push_back(static_cast<uint16_t>(i));
        if (gridMaxX_ < gridMinX_) {
            gridMinX_ = gridMaxX_ = cx;
            gridMinY_ = gridMaxY_ = cy;
        } else {
            gridMinX_ = std::min(gridMinX_, cx);
            gridMaxX_ = std::max(gridMaxX_, cx);
            gridMinY_ = std::min(gridMinY_, cy);
            gridMaxY_ = std::max(gridMaxY_, cy);
        }
    }
    gridStale_ = false;
}

void PathAgentManager::updateGrid() {
    gridUpdates.fetch_add(1);
    agentsGridUpdating = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fileAgents();
    }
    agentsGridUpdating = false;
}

size_t PathAgentManager::queryGrid(float x0, float y0, float x1, float y1, uint16_t* indices, size_t max) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queryFiled(x0, y0, x1, y1, indices, max);
}

size_t PathAgentManager::queryFiled(float x0, float y0, float x1, float y1, uint16_t* indices, size_t max) const {
    if (gridStale_)
        fileAgents();
    const int32_t cx0 = std::max(gridCoordinate(x0), gridMinX_), cx1 = std::min(gridCoordinate(x1), gridMaxX_);
    const int32_t cy0 = std::max(gridCoordinate(y0), gridMinY_), cy1 = std::min(gridCoordinate(y1), gridMaxY_);
    size_t count = 0;
    for (int32_t cy = cy0; cy <= cy1 && count < max; ++cy) {
        for (int32_t cx = cx0; cx <= cx1 && count < max; ++cx) {
            const auto cell = grid_.find(gridKey(cx, cy));
            if (cell == grid_.end())
                continue;
            for (const uint16_t index : cell->second) {
                if (count == max)
                    break;
                indices[count++] = index;
            }
        }
    }
    return count;
}

void PathAgentManager::collectAgentOwnersInRadius(float x, float y, float radius, const void* excluded,
                                                  std::vector<void*>& result) const {
    if (agentsGridUpdating)
        QLOG_STOP << "ERROR! Agents grid is in update state";
    const float reach = radius + gridCellSize;
    uint16_t indices[maxQueryAgents];
    const float squaredRadius = radius * radius;
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = queryFiled(x - reach, y - reach, x + reach, y + reach, indices, maxQueryAgents);
    for (size_t i = 0; i < count; ++i) {
        if (indices[i] >= agents_.size())
            continue;
        const PathAgent& agent = *agents_[indices[i]];
        if (agent.owner == excluded)
            continue;
        const float dx = agent.x - x, dy = agent.y - y;
        if (dx * dx + dy * dy <= squaredRadius)
            result.push_back(agent.owner);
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
