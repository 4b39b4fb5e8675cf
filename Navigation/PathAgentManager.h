// The path-agent manager: creates, moves and removes the agents of living objects and
// answers which agents stand within a radius. (Stand-in: a plain list under one lock, a
// walkability test in place of the map's quad tree, and straight walks; the agent grid,
// islands and path queries come with the path agents.)
#pragma once

#include "Navigation/PathAgent.h"

#include <engine/core/TheSingleton.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace QNL {

class PathAgentManager : public TheSingleton<PathAgentManager> {
public:
    // The path-finder cell type at a point of the ground plane, or -1 where nothing is
    // walkable; empty means cell type 0 everywhere.
    using CellTypeTest = std::function<int(float x, float y)>;

    // The agent at (x, y), or the nearest walkable point within 10.0 units; null when there
    // is neither.
    PathAgent* createAgent(void* owner, float x, float y, float speed, float radius);
    // Removes the agent; null does nothing.
    void removeAgent(PathAgent* agent);
    // Moves the agent to the point and refreshes its position.
    void teleportAgent(PathAgent* agent, float x, float y);
    // Walks the agent towards its target for ms at its speed; arrives exactly on it.
    // Answers whether the agent stands on its target.
    bool stepAgent(PathAgent* agent, uint64_t ms);
    // Whether the agent can reach the point (same island; here: the point is walkable).
    bool canWay(const PathAgent* agent, float x, float y) const;
    // The owners of the agents within radius of (x, y), in creation order.
    void findAgentsInRadius(float radius, float x, float y, std::vector<void*>& owners) const;
    // A walkable node at the point, or the nearest within maxDistance sampled every step;
    // false when none. A node of the cell type avoid (when not -1) does not count.
    bool findNearestNode(float x, float y, float maxDistance, float step, float& outX, float& outY,
                         int avoid = -1) const;
    // The point that leads away from the danger point at the given distance.
    void getFleePoint(float x, float y, float dangerX, float dangerY, float distance, float& outX,
                      float& outY) const;
    size_t agentCount() const;
    // Re-files the agents in the agent grid. (Stand-in: no grid yet; counts the refreshes.)
    void updateGrid() { gridUpdates.fetch_add(1); }
    std::atomic<uint32_t> gridUpdates{0};
    // One job's share of the agents' move of a step. (Stand-in: the agents walk in their
    // owners' tasks.)
    void moveAgents(uint64_t /*sliceMs*/, uint64_t /*frameMs*/) {}
    // After a navigation rebuild: the agents' cached quads are dropped (stand-in: none are
    // cached) and every agent is filed again at its position.
    void resetAgentQuads();
    void updateAgentPositions();

    void setCellTypeTest(CellTypeTest test) { cellTypes_ = std::move(test); }
    int cellTypeAt(float x, float y) const { return cellTypes_ ? cellTypes_(x, y) : 0; }
    bool isWalkable(float x, float y) const { return cellTypeAt(x, y) >= 0; }

private:
    // Takes the point under the agent, else the nearest within 10.0 units (moving it there);
    // without either the agent is stranded (mode 1).
    void updatePosition(PathAgent& agent);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PathAgent>> agents_;
    CellTypeTest cellTypes_;
};

} // namespace QNL
