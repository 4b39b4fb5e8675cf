#include "Navigation/PathAgentManager.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <DetourProximityGrid.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace QNL {

std::atomic<bool> agentsGridInUpdate{false};

namespace {

// The nearest-node search that places a new agent.
constexpr float placeRadius = 10.0f;
constexpr float placeInset = 0.05f;
// How much wider than the radius the box of findAgentsInRadius is.
constexpr float radiusQueryMargin = 4.0f;

// Stops the program when a query meets a refresh.
void checkGridNotInUpdate() {
    if (agentsGridInUpdate.load(std::memory_order_acquire))
        QLOG_STOP << "ERROR! Agents grid is in update state";
}

} // namespace

PathAgentManager::PathAgentManager(PathfindingA* pathfinder) : pathfinder(pathfinder) {
    guardedStep(QNL_HERE, "PathAgentManager.PathAgentManager", [&] {
        agents.reserve(maxAgents);
        filed.reset(new std::atomic<PathAgent*>[maxAgents]);
        for (size_t i = 0; i < maxAgents; ++i)
            filed[i].store(nullptr, std::memory_order_relaxed);
        grid = dtAllocProximityGrid();
        if (!grid)
            QLOG_STOP << "ERROR! Can't create grid for agents";
        if (!grid->init(gridPoolSize, gridCellSize))
            QLOG_STOP << "ERROR! Can't init grid for agents";
    });
}

PathAgentManager::~PathAgentManager() {
    guardedStep(QNL_HERE, "PathAgentManager.~PathAgentManager", [&] {
        for (PathAgent* agent : agents)
            delete agent;
        agents.clear();
        for (PathAgent* agent : removed)
            delete agent;
        removed.clear();
        dtFreeProximityGrid(grid);
        grid = nullptr;
    });
}

const NavigationSettings& PathAgentManager::getSettings() const {
    static const NavigationSettings defaults;
    if (pathfinder && pathfinder->getInfo())
        return *pathfinder->getInfo();
    return defaults;
}

MapQuadTree* PathAgentManager::quadTree() const {
    return pathfinder ? pathfinder->getQuadTree() : nullptr;
}

PathAgent* PathAgentManager::createAgent(const D3DXVECTOR2& position, float radius, float speed) {
    PathAgent* created = nullptr;
    guardedStep(QNL_HERE, "PathAgentManager.createAgent", [&] {
        boost::mutex::scoped_lock lock(mutex);
        const MapQuadTree* tree = quadTree();
        if (!tree)
            return;
        D3DXVECTOR2 start = position;
        if (!tree->optimizedRoot || !tree->optimizedRoot->findQuad(start))
            if (!tree->findNearestNode(placeRadius, position, &start, QuadTree::anyCellType, placeInset))
                return;
        // One more would move the list's storage under its lock-free readers and outrun the ids.
        PathAgent* agent =
            agents.size() < maxAgents ? new (std::nothrow) PathAgent(start, radius, speed) : nullptr;
        if (!agent)
            QLOG_STOP << "ERROR! Can't create agent";
        agents.push_back(agent);
        agent->updatePosition(*tree);
        created = agent;
    });
    return created;
}

void PathAgentManager::removeAgent(PathAgent* agent) {
    guardedStep(QNL_HERE, "PathAgentManager.removeAgent", [&] {
        boost::mutex::scoped_lock lock(mutex);
        if (!agent)
            return;
        const auto listed = std::find(agents.begin(), agents.end(), agent);
        if (listed == agents.end())
            return;
        agents.erase(listed);
        for (size_t id = 0; id < filedCount; ++id)
            if (filed[id].load(std::memory_order_relaxed) == agent) {
                filed[id].store(nullptr, std::memory_order_release);
                break;
            }
        removed.push_back(agent);
    });
}

void PathAgentManager::teleportAgent(PathAgent* agent, const D3DXVECTOR2& position) {
    guardedStep(QNL_HERE, "PathAgentManager.teleportAgent", [&] {
        const MapQuadTree* tree = quadTree();
        if (agent && tree)
            agent->teleport(*tree, position);
    });
}

void PathAgentManager::updateGrid() {
    agentsGridInUpdate.store(true, std::memory_order_release);
    guardedStep(QNL_HERE, "PathAgentManager.updateGrid", [&] {
        boost::mutex::scoped_lock lock(mutex);
        grid->clear();
        PathAgent* chosen = nullptr;
        float longest = 0.0f;
        const size_t count = agents.size();
        for (size_t i = 0; i < count; ++i) {
            PathAgent* agent = agents[i];
            if (agent->wayTime > longest) {
                chosen = agent;
                longest = agent->wayTime;
            }
            PathAgent* entry = nullptr;
            if (agent->placement != PathAgent::Hidden) {
                const D3DXVECTOR2 p = agent->sharedPosition();
                const float r = agent->radius;
                const float minX = p.x - r, minY = p.y - r, maxX = p.x + r, maxY = p.y + r;
                // Written so that a NaN edge fails.
                if (minX >= -gridLimit && minY >= -gridLimit && maxX < gridLimit && maxY < gridLimit) {
                    grid->addItem(static_cast<unsigned short>(i), minX, minY, maxX, maxY);
                    entry = agent;
                }
            }
            filed[i].store(entry, std::memory_order_release);
        }
        for (size_t i = count; i < filedCount; ++i)
            filed[i].store(nullptr, std::memory_order_release);
        filedCount = count;
        if (chosen && chosen->wayTime > getSettings().pathUpdateTimeout &&
            chosen->state == PathAgent::Following) {
            chosen->state = PathAgent::WayUpdate;
            chosen->wayTime = 0.0f;
        }
        agentsGridInUpdate.store(false, std::memory_order_release);
    });
}

void PathAgentManager::updateAgentPositions() {
    guardedStep(QNL_HERE, "PathAgentManager.updateAgentPositions", [&] {
        boost::mutex::scoped_lock lock(mutex);
        const MapQuadTree* tree = quadTree();
        if (!tree)
            return;
        for (PathAgent* agent : agents)
            agent->updatePosition(*tree);
    });
}

void PathAgentManager::publishMotions() {
    guardedStep(QNL_HERE, "PathAgentManager.publishMotions", [&] {
        boost::mutex::scoped_lock lock(mutex);
        for (PathAgent* agent : agents)
            agent->publishMotion();
    });
}

void PathAgentManager::resetAgentQuads() {
    guardedStep(QNL_HERE, "PathAgentManager.resetAgentQuads", [&] {
        boost::mutex::scoped_lock lock(mutex);
        for (PathAgent* agent : agents)
            agent->quadNode = nullptr;
    });
}

bool PathAgentManager::canWay(const PathAgent* agent, uint16_t islandId) {
    bool same = false;
    guardedStep(QNL_HERE, "PathAgentManager.canWay", [&] { same = agent && agent->islandId == islandId; });
    return same;
}

bool PathAgentManager::canWay(const PathAgent* agent, const QuadTreeOptimized* node) {
    bool same = false;
    guardedStep(QNL_HERE, "PathAgentManager.canWay", [&] { same = node && canWay(agent, node->island); });
    return same;
}

bool PathAgentManager::canWay(const PathAgent* agent, const PathAgent* other) {
    bool same = false;
    guardedStep(QNL_HERE, "PathAgentManager.canWay", [&] { same = other && canWay(agent, other->islandId); });
    return same;
}

PathAgent* PathAgentManager::agentForId(unsigned short id) const {
    return filed[id].load(std::memory_order_acquire);
}

int PathAgentManager::queryIds(float minX, float minY, float maxX, float maxY, unsigned short* ids,
                               int maxIds) const {
    if (!(minX <= maxX && minY <= maxY))
        return 0;
    // Only the cells that hold entries, so a huge box costs no more than the filed area; the
    // box handed on runs from the centre of its first cell to the centre of its last.
    const auto cellOf = [](float v) {
        return std::floor(std::min(std::max(v, -1.0e9f), 1.0e9f) / gridCellSize);
    };
    const int* bounds = grid->getBounds();
    const float x0 = std::max(cellOf(minX), static_cast<float>(bounds[0]));
    const float y0 = std::max(cellOf(minY), static_cast<float>(bounds[1]));
    const float x1 = std::min(cellOf(maxX), static_cast<float>(bounds[2]));
    const float y1 = std::min(cellOf(maxY), static_cast<float>(bounds[3]));
    if (x0 > x1 || y0 > y1)
        return 0;
    return grid->queryItems((x0 + 0.5f) * gridCellSize, (y0 + 0.5f) * gridCellSize,
                            (x1 + 0.5f) * gridCellSize, (y1 + 0.5f) * gridCellSize, ids, maxIds);
}

void PathAgentManager::findNeighbours(float range, const D3DXVECTOR2& position, const PathAgent* self,
                                      NeighboursBuffer* neighbours) const {
    checkGridNotInUpdate();
    if (!neighbours)
        return;
    unsigned short ids[maxNeighbourIds];
    const int found = queryIds(position.x - range, position.y - range, position.x + range, position.y + range,
                               ids, maxNeighbourIds);
    neighbours->count = 0;
    const float rangeSq = range * range;
    for (int i = 0; i < found; ++i) {
        PathAgent* agent = agentForId(ids[i]);
        if (!agent || agent == self)
            continue;
        const D3DXVECTOR2 offset = agent->sharedPosition() - position;
        const float distanceSq = offset.x * offset.x + offset.y * offset.y;
        if (distanceSq <= rangeSq)
            neighbours->addNeighbour(agent, distanceSq);
    }
}

void PathAgentManager::findAgentsInRadius(float radius, const D3DXVECTOR2& position, const LiveObject* skip,
                                          std::vector<LiveObject*>& result) const {
    checkGridNotInUpdate();
    unsigned short ids[maxRadiusIds];
    const float reach = radius + radiusQueryMargin;
    const int found = queryIds(position.x - reach, position.y - reach, position.x + reach, position.y + reach,
                               ids, maxRadiusIds);
    const float radiusSq = radius * radius;
    for (int i = 0; i < found; ++i) {
        const PathAgent* agent = agentForId(ids[i]);
        if (!agent || agent->owner == skip)
            continue;
        const D3DXVECTOR2 offset = agent->sharedPosition() - position;
        if (offset.x * offset.x + offset.y * offset.y <= radiusSq)
            result.push_back(agent->owner);
    }
}

} // namespace QNL
