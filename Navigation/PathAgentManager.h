// The path-agent manager: creates, moves and removes the agents of living objects and
// answers which agents stand within a radius through its agent grid. (Stand-in: a plain list
// under one lock, a walkability test in place of the map's quad tree, straight walks, and a
// grid of coarse cells that is also re-filed on demand after agents came, went or changed
// cell; islands and path queries come with the path agents.)
#pragma once

#include "Navigation/PathAgent.h"

#include <engine/core/TheSingleton.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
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
    // --- agent grid ---
    // Side of a grid cell in world units; the radius query widens its rectangle by this.
    static constexpr float gridCellSize = 4.0f;
    // The most agents one radius query looks at.
    static constexpr size_t maxQueryAgents = 500;
    // Set while the grid is re-filed; a radius query then stops the program.
    static std::atomic<bool> agentsGridUpdating;
    // Re-files every agent in the cell under it.
    void updateGrid();
    // The indices of the agents filed in the cells that the rectangle covers, cell row by
    // cell row, at most max of them; answers their count.
    size_t queryGrid(float x0, float y0, float x1, float y1, uint16_t* indices, size_t max) const;
    // Appends the owner of every agent among the first 500 of the grid rectangle
    // (x +- (r + 4), y +- (r + 4)) that lies within r of (x, y), leaving out the excluded owner.
    void collectAgentOwnersInRadius(float x, float y, float radius, const void* excluded,
                                    std::vector<void*>& result) const;
    // A walkable node at the point, or the nearest within maxDistance sampled every step;
    // false when none. A node of the cell type avoid (when not -1) does not count.
    bool findNearestNode(float x, float y, float maxDistance, float step, float& outX, float& outY,
                         int avoid = -1) const;
    // The point that leads away from the danger point at the given distance.
    void getFleePoint(float x, float y, float dangerX, float dangerY, float distance, float& outX,
                      float& outY) const;
    size_t agentCount() const;
    // How often updateGrid ran.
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

    static int32_t gridCoordinate(float value);
    static uint32_t gridKey(int32_t cx, int32_t cy);
    // Under mutex_.
    void fileAgents() const;
    size_t queryFiled(float x0, float y0, float x1, float y1, uint16_t* indices, size_t max) const;
    void markGridChanged(const PathAgent& agent);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PathAgent>> agents_;
    // Cell key to the indices of the agents filed there, and the bounds of the filed cells.
    mutable std::unordered_map<uint32_t, std::vector<uint16_t>> grid_;
    mutable int32_t gridMinX_ = 0, gridMinY_ = 0, gridMaxX_ = -1, gridMaxY_ = -1;
    // Agents came, went or left their cell since the grid was filed.
    mutable std::atomic<bool> gridStale_{true};
    CellTypeTest cellTypes_;
};

} // namespace QNL
