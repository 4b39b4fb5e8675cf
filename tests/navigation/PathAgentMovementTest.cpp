// The agent on a built map: way requests and their states, the movement step (its way-point
// advance, its numbers, what it does in each state), the position bookkeeping on the quad
// tree (snapping back, getting lost), teleports and the facing towards the next way point.
#include "tests/navigation/PathAgentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace agenttest;

namespace {

// 31 x 31 cells: a wall at x = 15 from y = 0 to 24, a closed pocket at (25..27, 3..5), a block
// at (8..9, 12..13) and a road along y = 28.
std::vector<std::string> movementRows() {
    std::vector<std::string> rows = openAgentRows(31);
    for (int y = 0; y <= 24; ++y)
        rows[y][15] = '#';
    for (int y = 2; y <= 6; ++y)
        for (int x = 24; x <= 28; ++x)
            if (y == 2 || y == 6 || x == 24 || x == 28)
                rows[y][x] = '#';
    for (int y = 12; y <= 13; ++y)
        for (int x = 8; x <= 9; ++x)
            rows[y][x] = '#';
    for (int x = 0; x < 31; ++x)
        rows[28][x] = '=';
    return rows;
}

void movementExpectVec(const D3DXVECTOR2& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_NEAR(actual.y, y, 1e-4f);
}

const char* movementStateName(PathAgent::State s) {
    static const char* const names[] = {"Idle", "NoWay", "WayRequested", "WayUpdate", "Following"};
    return names[s];
}

class PathAgentMovement : public ::testing::Test {
protected:
    void SetUp() override {
        pathfinder = buildAgentMap(&info, movementRows());
        manager.reset(new PathAgentManager(pathfinder.get()));
    }
    void TearDown() override {
        manager.reset();
        pathfinder.reset();
    }

    const MapQuadTree& tree() const { return *pathfinder->getQuadTree(); }

    // A located agent in the manager's list.
    PathAgent* agentAt(float x, float y, float speed = 1.0f) {
        PathAgent* agent = manager->createAgent(D3DXVECTOR2(x, y), 0.3f, speed);
        EXPECT_NE(agent, nullptr);
        return agent;
    }
    // The agent follows the given points (target first).
    static void follow(PathAgent* agent, const std::vector<D3DXVECTOR2>& points) {
        agent->way.points = points;
        agent->target = points.front();
        agent->state = PathAgent::Following;
    }

    AgentTestInfo info;
    std::unique_ptr<PathfindingA> pathfinder;
    std::unique_ptr<PathAgentManager> manager;
};

TEST_F(PathAgentMovement, updatePathSearchesOnlyInTheRequestingStates) {
    const std::vector<D3DXVECTOR2> marker{D3DXVECTOR2(1, 1), D3DXVECTOR2(2, 2)};
    for (PathAgent::State s : {PathAgent::Idle, PathAgent::NoWay, PathAgent::Following}) {
        SCOPED_TRACE(movementStateName(s));
        PathAgent* agent = agentAt(5.5f, 5.5f);
        agent->target = D3DXVECTOR2(10.5f, 20.5f);
        agent->way.points = marker;
        agent->state = s;
        agent->wayTime = 2.0f;
        agent->updatePath(tree());
        EXPECT_EQ(agent->state, s);
        EXPECT_EQ(agent->way.points, marker);
        EXPECT_EQ(agent->wayTime, 2.0f);
    }
    for (PathAgent::State s : {PathAgent::WayRequested, PathAgent::WayUpdate}) {
        SCOPED_TRACE(movementStateName(s));
        PathAgent* agent = agentAt(5.5f, 5.5f);
        agent->target = D3DXVECTOR2(20.5f, 10.5f); // behind the wall
        agent->way.points = marker;
        agent->state = s;
        agent->wayTime = 2.0f;
        agent->updatePath(tree());
        EXPECT_EQ(agent->state, PathAgent::Following);
        EXPECT_EQ(agent->wayTime, 0.0f);
        ASSERT_GE(agent->way.points.size(), 3u) << "round the wall";
        movementExpectVec(agent->way.points.front(), 20.5f, 10.5f);
        movementExpectVec(agent->way.points.back(), 5.5f, 5.5f);
    }
}

TEST_F(PathAgentMovement, unreachableTargetLeavesNoWayAndAnEmptyWay) {
    PathAgent* agent = agentAt(5.5f, 5.5f);
    agent->way.points = {D3DXVECTOR2(1, 1), D3DXVECTOR2(2, 2)};
    agent->target = D3DXVECTOR2(26.5f, 4.5f); // inside the closed pocket
    agent->state = PathAgent::WayRequested;
    agent->updatePath(tree());
    EXPECT_EQ(agent->state, PathAgent::NoWay);
    EXPECT_TRUE(agent->way.points.empty());
}

TEST_F(PathAgentMovement, resetTargetDropsTheWalk) {
    PathAgent* agent = agentAt(5.5f, 5.5f);
    follow(agent, {D3DXVECTOR2(10, 5), D3DXVECTOR2(5.5f, 5.5f)});
    agent->wayTime = 3.0f;
    agent->resetTarget();
    EXPECT_EQ(agent->state, PathAgent::Idle);
    EXPECT_TRUE(agent->way.points.empty());
    movementExpectVec(agent->target, 5.5f, 5.5f);
    EXPECT_EQ(agent->wayTime, 0.0f);
}

TEST_F(PathAgentMovement, firstStepFromRestTakesTheSmoothedSeekForce) {
    PathAgent* agent = agentAt(5.0f, 5.0f);
    follow(agent, {D3DXVECTOR2(12, 5), D3DXVECTOR2(5, 5)});
    agent->update(*manager, nullptr, 0.1f);
    // Seek (0.5, 0) at forceMax, no correction, no avoidance; smoothing 0.6 of it.
    movementExpectVec(agent->steering, 0.3f, 0.0f);
    movementExpectVec(agent->velocity, 0.3f, 0.0f);
    movementExpectVec(agent->position, 5.03f, 5.0f);
    movementExpectVec(agent->forward, 1.0f, 0.0f);
    movementExpectVec(agent->sharedPosition(), 5.03f, 5.0f);
    movementExpectVec(agent->sharedVelocity(), 0.3f, 0.0f);
    EXPECT_TRUE(agent->moved);
    EXPECT_FLOAT_EQ(agent->wayTime, 0.1f);
    EXPECT_EQ(agent->way.points.size(), 2u);
}

TEST_F(PathAgentMovement, stepOffTheWayAddsTheCorrectionTowardsIt) {
    PathAgent* agent = agentAt(5.0f, 6.0f);
    follow(agent, {D3DXVECTOR2(12, 5), D3DXVECTOR2(5, 5)});
    agent->update(*manager, nullptr, 0.2f);
    // Q = (5.5, 6), N = (5.5, 5): correction seek((5.5, 5)) = (0.5, -1) limited to 0.5, times 0.5;
    // seek((12, 5)) = (7, -1) / |.| limited to 0.5; smoothing 0.6.
    const float len = std::sqrt(50.0f);
    const D3DXVECTOR2 correction = D3DXVECTOR2(0.5f, -1.0f) * (0.5f / std::sqrt(1.25f)) * 0.5f;
    const D3DXVECTOR2 seekTerm = D3DXVECTOR2(7.0f, -1.0f) * (0.5f / len);
    const D3DXVECTOR2 expected = (correction + seekTerm) * 0.6f;
    movementExpectVec(agent->steering, expected.x, expected.y);
    movementExpectVec(agent->position, 5.0f + expected.x * 0.2f, 6.0f + expected.y * 0.2f);
}

struct MovementWayAdvanceCase {
    const char* name;
    std::vector<D3DXVECTOR2> way; // target first
    D3DXVECTOR2 position;
    size_t pointsAfter;
    bool moves;
};

TEST_F(PathAgentMovement, wayPointsAreDroppedWhenReachedOrPassed) {
    const MovementWayAdvanceCase cases[] = {
        {"last segment uses the end distance", {{12, 5}, {5, 5}}, {11.75f, 5}, 2, true},
        {"longer way uses the way-point distance", {{12, 12}, {12, 5}, {5, 5}}, {11.75f, 5}, 2, true},
        {"outside the way-point distance", {{12, 12}, {12, 5}, {5, 5}}, {11.6f, 5}, 3, true},
        {"nearer the following segment skips the point", {{12, 20}, {12, 5}, {5, 5}}, {11.5f, 8}, 2, true},
        {"two points reached in one step", {{12, 20}, {12, 5.2f}, {12, 5}, {5, 5}}, {12, 5.05f}, 2, true},
        {"reaching the target empties the way without moving", {{12, 5}, {5, 5}}, {11.9f, 5}, 0, false},
        {"a single point is no way", {{12, 5}}, {6, 5}, 1, false},
    };
    for (const MovementWayAdvanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathAgent* agent = agentAt(c.position.x, c.position.y);
        follow(agent, c.way);
        agent->update(*manager, nullptr, 0.1f);
        EXPECT_EQ(agent->way.points.size(), c.pointsAfter);
        EXPECT_EQ(agent->moved, c.moves);
        EXPECT_EQ(agent->state, PathAgent::Following);
        EXPECT_FLOAT_EQ(agent->wayTime, 0.1f);
        if (!c.moves)
            movementExpectVec(agent->position, c.position.x, c.position.y);
    }
}

TEST_F(PathAgentMovement, onlyFollowingAgentsMoveButEveryAgentGathersNeighbours) {
    PathAgent* other = agentAt(6.0f, 5.0f);
    (void)other;
    for (PathAgent::State s : {PathAgent::Idle, PathAgent::NoWay, PathAgent::WayRequested,
                               PathAgent::Following, PathAgent::WayUpdate}) {
        SCOPED_TRACE(movementStateName(s));
        PathAgent* agent = agentAt(5.0f, 5.0f);
        manager->updateGrid();
        agent->way.points = {D3DXVECTOR2(5, 12), D3DXVECTOR2(5, 5)};
        agent->state = s;
        NeighboursBuffer buffer;
        agent->update(*manager, &buffer, 0.05f);
        const bool moving = s == PathAgent::Following || s == PathAgent::WayUpdate;
        EXPECT_EQ(agent->moved, moving);
        EXPECT_EQ(agent->wayTime, moving ? 0.05f : 0.0f);
        EXPECT_GE(agent->dynamicObstacleCount, 1u);
        EXPECT_EQ(agent->dynamicObstacles[0], other);
        manager->removeAgent(agent);
    }
}

TEST_F(PathAgentMovement, neighbourSearchFollowsTheSettingsAndTheBuffer) {
    PathAgent* agent = agentAt(5.0f, 5.0f);
    agentAt(6.0f, 5.0f);
    agentAt(9.0f, 5.0f); // beyond 3 units
    manager->updateGrid();
    NeighboursBuffer buffer;
    agent->update(*manager, &buffer, 0.05f);
    EXPECT_EQ(agent->dynamicObstacleCount, 2u);
    info.obstacleDynamicFindRadius = 3.0f;
    agent->update(*manager, &buffer, 0.05f);
    EXPECT_EQ(agent->dynamicObstacleCount, 1u);
    agent->update(*manager, nullptr, 0.05f);
    EXPECT_EQ(agent->dynamicObstacleCount, 0u);
    info.obstacleAvoidanceFlag = false;
    agent->update(*manager, &buffer, 0.05f);
    EXPECT_EQ(agent->dynamicObstacleCount, 0u);
}

TEST_F(PathAgentMovement, followingWithoutAWayCountsTimeButStandsStill) {
    PathAgent* agent = agentAt(5.0f, 5.0f);
    agent->state = PathAgent::Following;
    agent->update(*manager, nullptr, 0.2f);
    agent->update(*manager, nullptr, 0.2f);
    EXPECT_FLOAT_EQ(agent->wayTime, 0.4f);
    EXPECT_FALSE(agent->moved);
    movementExpectVec(agent->position, 5.0f, 5.0f);
}

TEST_F(PathAgentMovement, aVelocityTooShortKeepsTheHeading) {
    PathAgent* agent = agentAt(5.0f, 5.0f, 0.0f);
    follow(agent, {D3DXVECTOR2(5, 12), D3DXVECTOR2(5, 5)});
    agent->update(*manager, nullptr, 0.1f);
    EXPECT_TRUE(agent->moved);
    movementExpectVec(agent->velocity, 0.0f, 0.0f);
    movementExpectVec(agent->forward, 1.0f, 0.0f);
}

TEST_F(PathAgentMovement, aSpeedOfNoNumberBelowZeroOrInfiniteStandsAsZeroDoes) {
    for (const float speed : {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(speed);
        PathAgent* agent = agentAt(5.5f, 5.5f, 0.0f);
        agent->speed = speed;
        follow(agent, {D3DXVECTOR2(5.5f, 12.5f), D3DXVECTOR2(5.5f, 5.5f)});
        for (int step = 0; step < 10; ++step)
            agent->update(*manager, nullptr, 0.1f);
        EXPECT_TRUE(agent->moved);
        EXPECT_EQ(agent->placement, PathAgent::OnMap);
        movementExpectVec(agent->position, 5.5f, 5.5f);
        movementExpectVec(agent->sharedPosition(), 5.5f, 5.5f);
        movementExpectVec(agent->velocity, 0.0f, 0.0f);
        movementExpectVec(agent->forward, 1.0f, 0.0f);
    }
}

TEST_F(PathAgentMovement, aLoneAgentWalksRoundTheWallToItsTarget) {
    PathAgent* agent = agentAt(5.5f, 5.5f, 1.5f);
    agent->target = D3DXVECTOR2(20.5f, 10.5f);
    agent->state = PathAgent::WayRequested;
    agent->updatePath(tree());
    ASSERT_EQ(agent->state, PathAgent::Following);
    int steps = 0;
    for (; steps < 2000 && !agent->way.points.empty(); ++steps) {
        agent->update(*manager, nullptr, 0.1f);
        ASSERT_NE(agentLeafAt(*pathfinder, agent->position), nullptr) << "step " << steps;
    }
    EXPECT_LT(steps, 2000);
    EXPECT_EQ(agent->state, PathAgent::Following);
    EXPECT_LT(agentDistance(agent->position, agent->target), info.wayEndPointFinishDistance);
    EXPECT_GT(agent->wayTime, 10.0f); // round the wall's end at y = 25
}

TEST_F(PathAgentMovement, updatePositionFindsTheLeafAndItsCellType) {
    PathAgent* agent = agentAt(5.5f, 28.5f);
    const QuadTreeOptimized* leaf = agentLeafAt(*pathfinder, D3DXVECTOR2(5.5f, 28.5f));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(agent->quadNode, leaf);
    EXPECT_EQ(agent->cellType, 2u);
    EXPECT_EQ(agent->islandId, leaf->island);
    EXPECT_NE(agent->islandId, 0u);
    agent->position = D3DXVECTOR2(5.5f, 5.5f);
    EXPECT_EQ(agent->updatePosition(tree()), agentLeafAt(*pathfinder, agent->position)->island);
    EXPECT_EQ(agent->quadNode, agentLeafAt(*pathfinder, agent->position));
    EXPECT_EQ(agent->cellType, 1u);
}

TEST_F(PathAgentMovement, updatePositionTrustsTheCachedLeafWhileInsideIt) {
    PathAgent* agent = agentAt(5.5f, 5.5f);
    const QuadTreeOptimized* other = agentLeafAt(*pathfinder, D3DXVECTOR2(5.5f, 28.5f));
    QuadTreeOptimized fake = *other;
    fake.rect = QuadRect(5.0f, 5.0f, 6.0f, 6.0f);
    fake.cellType = 64;
    agent->quadNode = &fake;
    agent->updatePosition(tree());
    EXPECT_EQ(agent->cellType, 64u) << "inside the cached rectangle: no lookup";
    agent->position = D3DXVECTOR2(6.5f, 5.5f);
    agent->updatePosition(tree());
    EXPECT_EQ(agent->quadNode, agentLeafAt(*pathfinder, agent->position));
    EXPECT_EQ(agent->cellType, 1u);
}

struct MovementOffMapCase {
    const char* name;
    D3DXVECTOR2 position;
    bool lost;
    float maxShift;
};

TEST_F(PathAgentMovement, offThePassableAreaSnapsBackOrIsLost) {
    const MovementOffMapCase cases[] = {
        {"inside a block", {8.6f, 12.5f}, false, 0.7f},
        {"in the wall", {15.5f, 10.5f}, false, 0.6f},
        {"just outside the map", {36.0f, 10.0f}, false, 6.0f},
        {"far off the map", {100.0f, 100.0f}, true, 0.0f},
        {"below the map", {10.0f, -12.0f}, true, 0.0f},
    };
    for (const MovementOffMapCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathAgent* agent = agentAt(5.5f, 5.5f);
        agent->position = c.position;
        const uint16_t island = agent->updatePosition(tree());
        if (c.lost) {
            EXPECT_EQ(agent->placement, PathAgent::Lost);
            EXPECT_EQ(island, 0u);
            EXPECT_EQ(agent->islandId, 0u);
            EXPECT_EQ(agent->cellType, 1u);
            EXPECT_EQ(agent->quadNode, nullptr);
            movementExpectVec(agent->position, c.position.x, c.position.y);
        } else {
            EXPECT_EQ(agent->placement, PathAgent::OnMap);
            EXPECT_NE(island, 0u);
            EXPECT_EQ(agent->quadNode, agentLeafAt(*pathfinder, agent->position));
            EXPECT_NE(agent->quadNode, nullptr);
            EXPECT_LE(agentDistance(agent->position, c.position), c.maxShift);
            movementExpectVec(agent->sharedPosition(), agent->position.x, agent->position.y);
        }
    }
}

struct MovementTeleportCase {
    const char* name;
    PathAgent::State state;
    PathAgent::Placement placement;
    D3DXVECTOR2 to;
    PathAgent::State stateAfter;
    bool wayKept;
};

TEST_F(PathAgentMovement, teleportAsksForANewWayOnlyWhenFollowingOnTheMap) {
    const MovementTeleportCase cases[] = {
        {"following on the map",
         PathAgent::Following,
         PathAgent::OnMap,
         {10.5f, 20.5f},
         PathAgent::WayRequested,
         false},
        {"following while hidden",
         PathAgent::Following,
         PathAgent::Hidden,
         {10.5f, 20.5f},
         PathAgent::Following,
         true},
        {"following, teleported off the map",
         PathAgent::Following,
         PathAgent::OnMap,
         {200.0f, 200.0f},
         PathAgent::Following,
         true},
        {"idle", PathAgent::Idle, PathAgent::OnMap, {10.5f, 20.5f}, PathAgent::Idle, true},
        {"updating its way",
         PathAgent::WayUpdate,
         PathAgent::OnMap,
         {10.5f, 20.5f},
         PathAgent::WayUpdate,
         true},
    };
    for (const MovementTeleportCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathAgent* agent = agentAt(5.5f, 5.5f);
        agent->way.points = {D3DXVECTOR2(12, 5), D3DXVECTOR2(5.5f, 5.5f)};
        agent->state = c.state;
        agent->placement = c.placement;
        manager->teleportAgent(agent, c.to);
        movementExpectVec(agent->position, c.to.x, c.to.y);
        EXPECT_EQ(agent->state, c.stateAfter);
        EXPECT_EQ(agent->way.points.size(), c.wayKept ? 2u : 0u);
    }
    manager->teleportAgent(nullptr, D3DXVECTOR2(1, 1));
}

struct MovementSmoothCase {
    const char* name;
    std::vector<D3DXVECTOR2> way;
    D3DXVECTOR2 direction;
    float scale;
    D3DXVECTOR2 expected;
};

TEST_F(PathAgentMovement, smoothDirectionBlendsTowardsTheNextWayPoint) {
    const float n = 1.0f / std::sqrt(1.64f);
    const MovementSmoothCase cases[] = {
        {"no way", {}, {0.6f, 0.8f}, 0.8f, {0.6f, 0.8f}},
        {"one point", {{5, 10}}, {0.6f, 0.8f}, 0.8f, {0.6f, 0.8f}},
        {"next point under the agent", {{5.01f, 5.0f}, {5, 5}}, {0.6f, 0.8f}, 0.8f, {0.6f, 0.8f}},
        {"blended", {{5, 10}, {5, 5}}, {1, 0}, 0.8f, {n, 0.8f * n}},
        {"the next point, not the target", {{20, 5}, {5, 10}, {5, 5}}, {1, 0}, 0.8f, {n, 0.8f * n}},
        {"exactly opposite keeps the direction", {{0, 5}, {5, 5}}, {1, 0}, 1.0f, {1, 0}},
    };
    for (const MovementSmoothCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathAgent agent(D3DXVECTOR2(5, 5), 0.3f, 1.0f);
        agent.way.points = c.way;
        movementExpectVec(agent.smoothDirectionToPath(c.direction, c.scale), c.expected.x, c.expected.y);
    }
}

} // namespace
