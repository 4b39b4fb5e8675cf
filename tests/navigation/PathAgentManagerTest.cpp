// The agent manager on a built map: creating agents at or near a point, removing them, the
// agent grid as a snapshot of the last refresh (new, moved, removed and hidden agents), the
// choice of the agent whose way is renewed, both queries with their limits, the stops, and
// the pool of grid entries running out.
#include "tests/navigation/PathAgentTestSupport.h"
#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace QNL;
using namespace agenttest;

namespace {

// 63 x 63 cells, all free but a block at (20..22, 20..22).
std::vector<std::string> managerRows() {
    std::vector<std::string> rows = openAgentRows(63);
    for (int y = 20; y <= 22; ++y)
        for (int x = 20; x <= 22; ++x)
            rows[y][x] = '#';
    return rows;
}

class PathAgentManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pathfinder = buildAgentMap(&info, managerRows());
        manager.reset(new PathAgentManager(pathfinder.get()));
    }
    void TearDown() override {
        manager.reset();
        pathfinder.reset();
    }

    PathAgent* agentAt(float x, float y, size_t tag) {
        PathAgent* agent = manager->createAgent(D3DXVECTOR2(x, y), 0.3f, 1.0f);
        EXPECT_NE(agent, nullptr);
        if (agent)
            agent->owner = owners[tag];
        return agent;
    }
    // The owners findAgentsInRadius gives for the point.
    std::vector<LiveObject*> ownersNear(float x, float y, float radius,
                                        const LiveObject* skip = nullptr) const {
        std::vector<LiveObject*> result;
        manager->findAgentsInRadius(radius, D3DXVECTOR2(x, y), skip, result);
        return result;
    }
    static bool holds(const std::vector<LiveObject*>& list, LiveObject* owner) {
        return std::find(list.begin(), list.end(), owner) != list.end();
    }
    // The agents findNeighbours buffers around the point (none left out).
    std::vector<PathAgent*> neighboursNear(float x, float y, float range,
                                           const PathAgent* self = nullptr) const {
        NeighboursBuffer buffer;
        manager->findNeighbours(range, D3DXVECTOR2(x, y), self, &buffer);
        std::vector<PathAgent*> out;
        for (uint32_t i = 0; i < buffer.count; ++i)
            out.push_back(buffer.entries[i].agent);
        return out;
    }

    AgentTestInfo info;
    std::unique_ptr<PathfindingA> pathfinder;
    std::unique_ptr<PathAgentManager> manager;
    AgentOwnerTags owners{8192};
};

struct ManagerCreateCase {
    const char* name;
    D3DXVECTOR2 at;
    bool made;
    float maxShift;
};

TEST_F(PathAgentManagerFixture, createAgentPlacesTheAgentAtOrNearThePoint) {
    const ManagerCreateCase cases[] = {
        {"on free ground", {5.5f, 5.5f}, true, 0.0f},
        {"in a block", {21.5f, 21.2f}, true, 1.6f},
        {"just off the map", {66.0f, 30.0f}, true, 4.0f},
        {"far off the map", {90.0f, 30.0f}, false, 0.0f},
    };
    for (const ManagerCreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = manager->getAgents().size();
        PathAgent* agent = manager->createAgent(c.at, 0.4f, 2.0f);
        if (!c.made) {
            EXPECT_EQ(agent, nullptr);
            EXPECT_EQ(manager->getAgents().size(), before);
            continue;
        }
        ASSERT_NE(agent, nullptr);
        ASSERT_EQ(manager->getAgents().size(), before + 1);
        EXPECT_EQ(manager->getAgents().back(), agent);
        EXPECT_LE(agentDistance(agent->position, c.at), c.maxShift);
        EXPECT_EQ(agent->quadNode, agentLeafAt(*pathfinder, agent->position));
        EXPECT_NE(agent->quadNode, nullptr);
        EXPECT_EQ(agent->islandId, agent->quadNode->island);
        EXPECT_EQ(agent->state, PathAgent::Idle);
        EXPECT_FLOAT_EQ(agent->radius, 0.4f);
        EXPECT_FLOAT_EQ(agent->speed, 2.0f);
    }
}

TEST_F(PathAgentManagerFixture, removeAgentKeepsTheOrderAndIgnoresStrangers) {
    PathAgent* a = agentAt(5, 5, 0);
    PathAgent* b = agentAt(6, 5, 1);
    PathAgent* c = agentAt(7, 5, 2);
    PathAgent stranger(D3DXVECTOR2(5, 5), 0.3f, 1.0f);
    manager->removeAgent(nullptr);
    manager->removeAgent(&stranger);
    EXPECT_EQ(manager->getAgents(), (std::vector<PathAgent*>{a, b, c}));
    manager->removeAgent(b);
    EXPECT_EQ(manager->getAgents(), (std::vector<PathAgent*>{a, c}));
    manager->removeAgent(b);
    EXPECT_EQ(manager->getAgents(), (std::vector<PathAgent*>{a, c}));
}

TEST_F(PathAgentManagerFixture, theGridIsTheSnapshotOfTheLastRefresh) {
    PathAgent* a = agentAt(10.5f, 10.5f, 0);
    PathAgent* b = agentAt(11.5f, 10.5f, 1);
    PathAgent* c = agentAt(12.5f, 10.5f, 2);
    EXPECT_TRUE(ownersNear(11, 10.5f, 3).empty()) << "nothing filed yet";
    manager->updateGrid();
    EXPECT_EQ(ownersNear(11, 10.5f, 3).size(), 3u);

    // Created since: not found by either query.
    PathAgent* d = agentAt(11.0f, 11.0f, 3);
    EXPECT_FALSE(holds(ownersNear(11, 10.5f, 3), owners[3]));
    std::vector<PathAgent*> near = neighboursNear(11, 10.5f, 3);
    EXPECT_EQ(std::count(near.begin(), near.end(), d), 0);

    // Teleported: not found at its new place.
    manager->teleportAgent(a, D3DXVECTOR2(40.5f, 40.5f));
    EXPECT_FALSE(holds(ownersNear(40.5f, 40.5f, 2), owners[0]));

    // Removed: never found again, and the agents behind it are still themselves.
    manager->removeAgent(b);
    std::vector<LiveObject*> found = ownersNear(11, 10.5f, 3);
    EXPECT_FALSE(holds(found, owners[1]));
    EXPECT_TRUE(holds(found, owners[2]));
    near = neighboursNear(12.5f, 10.5f, 3);
    EXPECT_EQ(std::count(near.begin(), near.end(), b), 0);
    EXPECT_EQ(std::count(near.begin(), near.end(), c), 1);

    manager->updateGrid();
    found = ownersNear(11, 10.5f, 3);
    EXPECT_TRUE(holds(found, owners[3]));
    EXPECT_TRUE(holds(found, owners[2]));
    EXPECT_FALSE(holds(found, owners[1]));
    EXPECT_FALSE(holds(found, owners[0]));
    EXPECT_TRUE(holds(ownersNear(40.5f, 40.5f, 2), owners[0]));
}

TEST_F(PathAgentManagerFixture, hiddenAgentsAreNeverFiledYetTheirWayTimeCounts) {
    PathAgent* hidden = agentAt(10.5f, 10.5f, 0);
    PathAgent* shown = agentAt(11.5f, 10.5f, 1);
    hidden->placement = PathAgent::Hidden;
    hidden->state = PathAgent::Following;
    hidden->wayTime = 0.9f;
    shown->state = PathAgent::Following;
    shown->wayTime = 0.8f;
    manager->updateGrid();
    EXPECT_EQ(ownersNear(11, 10.5f, 3), (std::vector<LiveObject*>{owners[1]}));
    EXPECT_EQ(neighboursNear(11, 10.5f, 3), (std::vector<PathAgent*>{shown}));
    EXPECT_EQ(hidden->state, PathAgent::WayUpdate);
    EXPECT_EQ(shown->state, PathAgent::Following);
}

struct ManagerRenewAgent {
    float wayTime;
    PathAgent::State state;
    PathAgent::Placement placement;
};

struct ManagerRenewCase {
    const char* name;
    std::vector<ManagerRenewAgent> agents;
    int renewed; // index, or -1
};

TEST_F(PathAgentManagerFixture, refreshRenewsTheWayOfTheAgentLongestOnItsWay) {
    const PathAgent::State F = PathAgent::Following;
    const PathAgent::Placement M = PathAgent::OnMap;
    const ManagerRenewCase cases[] = {
        {"the longest", {{0.6f, F, M}, {0.9f, F, M}, {0.7f, F, M}}, 1},
        {"equal times: the first", {{0.8f, F, M}, {0.8f, F, M}}, 0},
        {"exactly the timeout", {{0.5f, F, M}, {0.4f, F, M}}, -1},
        {"the longest is not following", {{0.9f, PathAgent::WayRequested, M}, {0.8f, F, M}}, -1},
        {"the longest is idle and hidden", {{0.9f, PathAgent::Idle, PathAgent::Hidden}, {0.8f, F, M}}, -1},
        {"the longest already updating", {{0.9f, PathAgent::WayUpdate, M}, {0.8f, F, M}}, -1},
        {"no time on any way", {{0.0f, F, M}, {0.0f, F, M}}, -1},
        {"negative times", {{-1.0f, F, M}}, -1},
    };
    for (const ManagerRenewCase& c : cases) {
        SCOPED_TRACE(c.name);
        manager.reset(new PathAgentManager(pathfinder.get()));
        std::vector<PathAgent*> agents;
        for (const ManagerRenewAgent& r : c.agents) {
            PathAgent* agent = agentAt(5.5f + static_cast<float>(agents.size()), 5.5f, agents.size());
            agent->wayTime = r.wayTime;
            agent->state = r.state;
            agent->placement = r.placement;
            agents.push_back(agent);
        }
        manager->updateGrid();
        for (size_t i = 0; i < agents.size(); ++i) {
            const bool renewed = static_cast<int>(i) == c.renewed;
            EXPECT_EQ(agents[i]->state, renewed ? PathAgent::WayUpdate : c.agents[i].state) << "agent " << i;
            EXPECT_EQ(agents[i]->wayTime, renewed ? 0.0f : c.agents[i].wayTime) << "agent " << i;
        }
    }
    info.pathUpdateTimeout = 0.85f;
    PathAgent* longest = manager->getAgents().front();
    longest->state = PathAgent::Following;
    longest->wayTime = 0.8f;
    manager->updateGrid();
    EXPECT_EQ(longest->state, PathAgent::Following) << "under the timeout of the settings";
}

TEST_F(PathAgentManagerFixture, findNeighboursGivesTheNearestOthersWithinRange) {
    PathAgent* self = agentAt(30.0f, 30.0f, 0);
    PathAgent* atRange = agentAt(33.0f, 30.0f, 1);
    PathAgent* nearer = agentAt(30.0f, 31.0f, 2);
    PathAgent* beyond = agentAt(33.1f, 30.0f, 3);
    PathAgent* diagonal = agentAt(32.0f, 32.0f, 4);
    manager->updateGrid();
    NeighboursBuffer buffer;
    buffer.count = 5; // emptied by the query
    manager->findNeighbours(3.0f, self->position, self, &buffer);
    ASSERT_EQ(buffer.count, 3u);
    EXPECT_EQ(buffer.entries[0].agent, nearer);
    EXPECT_FLOAT_EQ(buffer.entries[0].distanceSq, 1.0f);
    EXPECT_EQ(buffer.entries[1].agent, diagonal);
    EXPECT_EQ(buffer.entries[2].agent, atRange);
    EXPECT_FLOAT_EQ(buffer.entries[2].distanceSq, 9.0f);
    (void)beyond;
    manager->findNeighbours(3.0f, self->position, self, nullptr);
    EXPECT_EQ(neighboursNear(30.0f, 30.0f, 3.0f).front(), self) << "without self, the agent itself is found";
}

TEST_F(PathAgentManagerFixture, findNeighboursLooksAtThirtyIdsAtMost) {
    // 36 agents in one grid cell; the six nearest to (9, 9) are the first three and the last
    // three made, so whichever thirty ids the grid hands out, some of them are missing.
    std::vector<PathAgent*> agents;
    for (int i = 0; i < 36; ++i) {
        const bool nearest = i < 3 || i >= 33;
        const float d =
            nearest ? 0.1f + 0.05f * static_cast<float>(i % 3) : 1.0f + 0.05f * static_cast<float>(i);
        agents.push_back(agentAt(9.0f + d * 0.5f, 9.0f + d * 0.5f, static_cast<size_t>(i)));
    }
    manager->updateGrid();
    const std::vector<PathAgent*> found = neighboursNear(9.0f, 9.0f, 3.0f);
    ASSERT_EQ(found.size(), 6u);
    int nearestFound = 0;
    for (PathAgent* a : found)
        for (int i : {0, 1, 2, 33, 34, 35})
            nearestFound += a == agents[i];
    EXPECT_LT(nearestFound, 6);
    EXPECT_GE(nearestFound, 3);
}

TEST_F(PathAgentManagerFixture, findAgentsInRadiusAppendsTheOwnersWithinTheRadius) {
    agentAt(30.0f, 30.0f, 0);
    agentAt(32.0f, 30.0f, 1); // exactly at the radius
    agentAt(30.0f, 32.1f, 2); // beyond it
    agentAt(29.0f, 29.0f, 3);
    PathAgent* ownerless = agentAt(30.5f, 30.0f, 4);
    ownerless->owner = nullptr;
    manager->updateGrid();
    std::vector<LiveObject*> result{owners[100]};
    manager->findAgentsInRadius(2.0f, D3DXVECTOR2(30.0f, 30.0f), owners[3], result);
    ASSERT_GE(result.size(), 1u);
    EXPECT_EQ(result.front(), owners[100]) << "appended, not emptied";
    std::sort(result.begin() + 1, result.end());
    std::vector<LiveObject*> expected{owners[0], owners[1], nullptr};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<LiveObject*>(result.begin() + 1, result.end()), expected);
    // With nothing to skip, the agents without an owner are the ones left out.
    const std::vector<LiveObject*> all = ownersNear(30.0f, 30.0f, 2.0f);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_FALSE(holds(all, nullptr));
}

TEST_F(PathAgentManagerFixture, aTinyQueryFindsAnAgentAnywhereInTheFiledArea) {
    // The corners of the filed area lie on both sides of their cells' centres.
    const D3DXVECTOR2 places[] = {{8.4f, 8.4f},   {11.6f, 8.4f},  {8.4f, 11.6f}, {35.6f, 35.6f},
                                  {35.6f, 32.4f}, {32.4f, 35.6f}, {20.0f, 30.0f}};
    std::vector<PathAgent*> agents;
    for (const D3DXVECTOR2& p : places)
        agents.push_back(agentAt(p.x, p.y, agents.size()));
    manager->updateGrid();
    for (size_t i = 0; i < agents.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "at (" << places[i].x << ", " << places[i].y << ")");
        EXPECT_EQ(ownersNear(places[i].x, places[i].y, 0.01f), (std::vector<LiveObject*>{owners[i]}));
        EXPECT_EQ(neighboursNear(places[i].x, places[i].y, 0.01f), (std::vector<PathAgent*>{agents[i]}));
    }
}

TEST_F(PathAgentManagerFixture, findAgentsInRadiusLooksAtFiveHundredIdsAtMost) {
    for (size_t i = 0; i < 520; ++i)
        agentAt(40.0f + 0.01f * static_cast<float>(i % 100), 40.0f + 0.2f * static_cast<float>(i / 100), i);
    manager->updateGrid();
    EXPECT_EQ(ownersNear(40.5f, 40.5f, 3.0f).size(), 500u);
}

TEST_F(PathAgentManagerFixture, queriesOutsideTheFiledAreaOrWithoutNumbersFindNothingQuickly) {
    agentAt(30.0f, 30.0f, 0);
    manager->updateGrid();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ownersNear(nan, 30.0f, 2.0f).empty());
    EXPECT_TRUE(ownersNear(30.0f, 30.0f, nan).empty());
    EXPECT_TRUE(neighboursNear(30.0f, nan, 3.0f).empty());
    EXPECT_TRUE(ownersNear(-5000.0f, 30.0f, 100.0f).empty());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ownersNear(0.0f, 0.0f, 1.0e7f).size(), 1u) << "the whole filed area, no more";
    EXPECT_EQ(neighboursNear(0.0f, 0.0f, 1.0e30f).size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(PathAgentManagerFixture, agentsWithoutANumberOrBeyondTheGridAreNotFiled) {
    PathAgent* fine = agentAt(30.0f, 30.0f, 0);
    PathAgent* nan = agentAt(31.0f, 30.0f, 1);
    PathAgent* far = agentAt(31.0f, 31.0f, 2);
    // Positions written behind the agent's back, published as an update would.
    nan->position = D3DXVECTOR2(std::numeric_limits<float>::quiet_NaN(), 30.0f);
    nan->publishMotion();
    far->position = D3DXVECTOR2(140000.0f, 30.0f);
    far->publishMotion();
    manager->updateGrid();
    EXPECT_EQ(ownersNear(30.0f, 30.0f, 3.0f), (std::vector<LiveObject*>{owners[0]}));
    EXPECT_TRUE(ownersNear(140000.0f, 30.0f, 3.0f).empty());
    (void)fine;
}

TEST_F(PathAgentManagerFixture, eitherQueryStopsWhileTheGridIsRefreshed) {
    agentAt(30.0f, 30.0f, 0);
    manager->updateGrid();
    EXPECT_FALSE(agentsGridInUpdate.load());
    EXPECT_STOPS_LOGGING(
        {
            agentsGridInUpdate = true;
            NeighboursBuffer buffer;
            manager->findNeighbours(3.0f, D3DXVECTOR2(30, 30), nullptr, &buffer);
        },
        "ERROR! Agents grid is in update state");
    EXPECT_STOPS_LOGGING(
        {
            agentsGridInUpdate = true;
            manager->findNeighbours(3.0f, D3DXVECTOR2(30, 30), nullptr, nullptr);
        },
        "ERROR! Agents grid is in update state");
    EXPECT_STOPS_LOGGING(
        {
            agentsGridInUpdate = true;
            std::vector<LiveObject*> result;
            manager->findAgentsInRadius(3.0f, D3DXVECTOR2(30, 30), nullptr, result);
        },
        "ERROR! Agents grid is in update state");
}

TEST_F(PathAgentManagerFixture, agentsFiledAfterThePoolRanOutAreMissing) {
    // Each agent on a grid corner takes four cell entries: 6000 of them fill the pool.
    std::vector<PathAgent*> corner;
    for (size_t i = 0; i < 6000; ++i)
        corner.push_back(agentAt(8.0f, 8.0f, i));
    agentAt(42.0f, 42.0f, 6000); // one cell entry
    manager->updateGrid();
    EXPECT_TRUE(ownersNear(42.0f, 42.0f, 1.0f).empty());
    EXPECT_EQ(ownersNear(8.0f, 8.0f, 1.0f).size(), 500u);
    manager->removeAgent(corner[17]);
    manager->updateGrid();
    EXPECT_EQ(ownersNear(42.0f, 42.0f, 1.0f), (std::vector<LiveObject*>{owners[6000]}));
}

TEST_F(PathAgentManagerFixture, creationStopsWhenTheIdsAreUsedUp) {
    EXPECT_STOPS_LOGGING(
        {
            for (size_t i = 0; i <= PathAgentManager::maxAgents; ++i)
                manager->createAgent(D3DXVECTOR2(30.0f, 30.0f), 0.3f, 1.0f);
        },
        "ERROR! Can't create agent");
}

struct ManagerCanWayCase {
    const char* name;
    bool agent, target;
    uint16_t agentIsland, targetIsland;
    PathAgent::Placement placement;
    bool expected;
};

TEST(PathAgentCanWay, sameIslandWithNullsFalse) {
    const ManagerCanWayCase cases[] = {
        {"same island", true, true, 3, 3, PathAgent::OnMap, true},
        {"other island", true, true, 3, 4, PathAgent::OnMap, false},
        {"hidden agent, same island", true, true, 3, 3, PathAgent::Hidden, true},
        {"lost agent against island 0", true, true, 0, 0, PathAgent::Lost, true},
        {"no agent", false, true, 3, 3, PathAgent::OnMap, false},
        {"no target", true, false, 3, 3, PathAgent::OnMap, false},
    };
    for (const ManagerCanWayCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathAgent agent(D3DXVECTOR2(0, 0), 0.3f, 1.0f), other(D3DXVECTOR2(1, 1), 0.3f, 1.0f);
        agent.islandId = c.agentIsland;
        agent.placement = c.placement;
        other.islandId = c.targetIsland;
        QuadTreeOptimized node{};
        node.island = c.targetIsland;
        const PathAgent* a = c.agent ? &agent : nullptr;
        EXPECT_EQ(PathAgentManager::canWay(a, c.target ? &node : nullptr), c.expected);
        EXPECT_EQ(PathAgentManager::canWay(a, c.target ? &other : nullptr), c.expected);
        if (c.target) {
            EXPECT_EQ(PathAgentManager::canWay(a, c.targetIsland), c.expected);
        }
    }
}

TEST_F(PathAgentManagerFixture, afterARebuildAgentsForgetTheirLeavesAndLocateAgain) {
    PathAgent* agent = agentAt(40.5f, 40.5f, 0);
    PathAgent* other = agentAt(10.5f, 10.5f, 1);
    for (int y = 39; y <= 41; ++y)
        for (int x = 39; x <= 41; ++x)
            pathfinder->setPassability(x, y, false);
    ASSERT_TRUE(pathfinder->update());
    manager->resetAgentQuads();
    EXPECT_EQ(agent->quadNode, nullptr);
    EXPECT_EQ(other->quadNode, nullptr);
    manager->updateAgentPositions();
    EXPECT_NE(agent->quadNode, nullptr);
    EXPECT_EQ(agent->quadNode, agentLeafAt(*pathfinder, agent->position));
    EXPECT_GE(agentDistance(agent->position, D3DXVECTOR2(40.5f, 40.5f)), 1.5f) << "snapped out of the block";
    EXPECT_EQ(other->quadNode, agentLeafAt(*pathfinder, other->position));
    EXPECT_EQ(agent->sharedPosition(), agent->position);
}

TEST(PathAgentManagerSettings, withoutSettingsTheDefaultsAndWithoutATreeNoAgents) {
    std::unique_ptr<PathfindingA> pathfinder(new PathfindingA(nullptr, 15, 15));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            pathfinder->setPassability(x, y, true);
    pathfinder->build();
    {
        PathAgentManager manager(pathfinder.get());
        EXPECT_FLOAT_EQ(manager.getSettings().pathUpdateTimeout, 0.5f);
        EXPECT_FLOAT_EQ(manager.getSettings().forceMax, 0.5f);
        EXPECT_NE(manager.createAgent(D3DXVECTOR2(5, 5), 0.3f, 1.0f), nullptr);
    }
    PathAgentManager none(nullptr);
    EXPECT_EQ(none.createAgent(D3DXVECTOR2(5, 5), 0.3f, 1.0f), nullptr);
    none.updateGrid();
    none.updateAgentPositions();
    std::vector<LiveObject*> result;
    none.findAgentsInRadius(5.0f, D3DXVECTOR2(5, 5), nullptr, result);
    EXPECT_TRUE(result.empty());
}

} // namespace
