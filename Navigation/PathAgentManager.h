// The map's owner of the path agents, one for every moving living object, and of the agent
// grid: a proximity grid of 4-unit cells over the ground plane from which each agent finds its
// neighbours and the map finds the living objects near a point. The grid is a snapshot of the
// list at the last updateGrid: agents made since are not filed, moved ones are found at their
// old place.
//
// Threads: createAgent, removeAgent, updateGrid, updateAgentPositions, resetAgentQuads and
// publishMotions hold
// the mutex; teleportAgent, canWay and both queries take none. A query that meets a running
// updateGrid stops the program. The "agents paths" and "agents move" jobs walk the list in
// place without the mutex; the map keeps creation and removal apart from them. The queries
// read the other agents' published motion only (PathAgent::sharedPosition), so they may run
// while the movement jobs step those agents.
#pragma once

#include "Navigation/PathAgent.h"

#include <plat/d3dx.h>

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class dtProximityGrid;

namespace QNL {

class LiveObject;
class MapQuadTree;
class PathfindingA;
struct NavigationSettings;

// Set while updateGrid re-files the agents.
extern std::atomic<bool> agentsGridInUpdate;

class PathAgentManager {
public:
    static constexpr int gridPoolSize = 24000;
    static constexpr float gridCellSize = 4.0f;
    static constexpr int maxNeighbourIds = 30;
    static constexpr int maxRadiusIds = 500;
    // Grid ids are 16-bit list indices.
    static constexpr size_t maxAgents = 65536;
    // Boxes are filed only inside this square: the grid's cell indices are 16-bit.
    static constexpr float gridLimit = 131072.0f;

    // pathfinder (not owned) gives the quad tree and the settings. Stops the program when the
    // grid cannot be made.
    explicit PathAgentManager(PathfindingA* pathfinder);
    // Deletes the agents still listed.
    ~PathAgentManager();
    PathAgentManager(const PathAgentManager&) = delete;
    PathAgentManager& operator=(const PathAgentManager&) = delete;

    // A new agent at position, or at the nearest passable point within 10 units; null when
    // there is none. The caller sets its owner. Stops the program when the list already holds
    // maxAgents.
    PathAgent* createAgent(const D3DXVECTOR2& position, float radius, float speed);
    // Takes the agent out of the list and the grid; null or an unlisted agent changes nothing.
    // The agent is freed with the manager.
    void removeAgent(PathAgent* agent);
    void teleportAgent(PathAgent* agent, const D3DXVECTOR2& position);
    // Re-files every agent on the map (an agent whose box is not finite or leaves the
    // gridLimit square is not filed); the one longest on its way, when over the timeout and
    // Following, is sent to search again (WayUpdate).
    void updateGrid();
    void updateAgentPositions();
    void resetAgentQuads();
    // Publishes the motion of every agent (after movement steps made without publishing).
    void publishMotions();

    // Same island.
    static bool canWay(const PathAgent* agent, uint16_t islandId);
    static bool canWay(const PathAgent* agent, const QuadTreeOptimized* node);
    static bool canWay(const PathAgent* agent, const PathAgent* other);

    // Fills the buffer with the nearest agents within range of position, self left out.
    void findNeighbours(float range, const D3DXVECTOR2& position, const PathAgent* self,
                        NeighboursBuffer* neighbours) const;
    // Appends the owners of the agents within radius of position, skip left out.
    void findAgentsInRadius(float radius, const D3DXVECTOR2& position, const LiveObject* skip,
                            std::vector<LiveObject*>& result) const;

    PathfindingA* getPathfinder() const { return pathfinder; }
    // The path finder's settings, or the defaults without them.
    const NavigationSettings& getSettings() const;
    // The listed agents, in creation order.
    const std::vector<PathAgent*>& getAgents() const { return agents; }

private:
    // The agent filed under a grid id at the last refresh and still listed, else null.
    PathAgent* agentForId(unsigned short id) const;
    // The ids filed in the box, at most maxIds; the box is cut to the filed cells first, and a
    // box with a NaN edge finds nothing.
    int queryIds(float minX, float minY, float maxX, float maxY, unsigned short* ids, int maxIds) const;
    MapQuadTree* quadTree() const;

    mutable boost::mutex mutex;
    // Storage reserved for 65,536 agents (ids are 16-bit), so that creation never moves it
    // under the lock-free readers.
    std::vector<PathAgent*> agents;
    // Removed agents: freed with the manager, as other agents' obstacle lists may still point
    // at them until their next step.
    std::vector<PathAgent*> removed;
    // The agent of each grid id as of the last refresh; removeAgent nulls its entry, so the
    // queries never reach an agent that left or one that was not filed.
    std::unique_ptr<std::atomic<PathAgent*>[]> filed;
    size_t filedCount = 0;
    PathfindingA* pathfinder;
    dtProximityGrid* grid = nullptr;
};

} // namespace QNL
