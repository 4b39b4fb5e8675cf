// The agent's steering toolkit on agents placed by hand: the vector helpers, seek with arrival,
// the nearest-approach prediction, the neighbour buffer's order, the obstacle lists and the
// avoidance choices, and the step-length rules of the movement step.
#include "Navigation/NeighboursBuffer.h"
#include "Navigation/PathAgent.h"
#include "Navigation/PathfinderInfoBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace QNL;

namespace {

void steeringExpectVec(const D3DXVECTOR2& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
}

// An agent at p heading along forward with that velocity.
std::unique_ptr<PathAgent> steeringAgent(D3DXVECTOR2 p, D3DXVECTOR2 velocity, float speed,
                                         float radius = 0.3f) {
    std::unique_ptr<PathAgent> agent(new PathAgent(p, radius, speed));
    agent->velocity = velocity;
    const float v = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    if (v > 0.0f)
        agent->forward = velocity / v;
    agent->publishMotion();
    return agent;
}

TEST(PathAgentSteering, newAgentIsIdleAtItsPositionUntilLocated) {
    PathAgent agent(D3DXVECTOR2(3.0f, 4.0f), 0.3f, 1.5f);
    EXPECT_EQ(agent.state, PathAgent::Idle);
    EXPECT_EQ(agent.placement, PathAgent::OnMap);
    steeringExpectVec(agent.target, 3.0f, 4.0f);
    steeringExpectVec(agent.forward, 1.0f, 0.0f);
    steeringExpectVec(agent.velocity, 0.0f, 0.0f);
    steeringExpectVec(agent.steering, 0.0f, 0.0f);
    steeringExpectVec(agent.sharedPosition(), 3.0f, 4.0f);
    steeringExpectVec(agent.sharedForward(), 1.0f, 0.0f);
    EXPECT_EQ(agent.cellType, 1u);
    EXPECT_EQ(agent.islandId, 0u);
    EXPECT_EQ(agent.quadNode, nullptr);
    EXPECT_EQ(agent.owner, nullptr);
    EXPECT_TRUE(agent.way.points.empty());
    EXPECT_FALSE(agent.moved);
    EXPECT_FLOAT_EQ(agent.radius, 0.3f);
    EXPECT_FLOAT_EQ(agent.speed, 1.5f);
}

struct SteeringVecLimitCase {
    D3DXVECTOR2 v;
    float limit;
    D3DXVECTOR2 expected;
};

TEST(PathAgentSteering, vecLimitShortensOnlyLongerVectors) {
    const SteeringVecLimitCase cases[] = {
        {{3, 4}, 1, {0.6f, 0.8f}}, {{3, 4}, 5, {3, 4}}, {{3, 4}, 7, {3, 4}},
        {{0, 0}, 1, {0, 0}},       {{3, 4}, 0, {0, 0}}, {{-6, 8}, 5, {-3, 4}},
    };
    for (const SteeringVecLimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "v (" << c.v.x << ", " << c.v.y << ") limit " << c.limit);
        steeringExpectVec(vecLimit(c.v, c.limit), c.expected.x, c.expected.y);
    }
}

struct SteeringNormalPointCase {
    const char* name;
    D3DXVECTOR2 p, a, b, expected;
};

TEST(PathAgentSteering, normalWayPointIsTheFootClampedToTheSegment) {
    const SteeringNormalPointCase cases[] = {
        {"foot inside", {2, 3}, {0, 0}, {4, 0}, {2, 0}},
        {"before the start", {-2, 1}, {0, 0}, {4, 0}, {0, 0}},
        {"beyond the end", {6, -1}, {0, 0}, {4, 0}, {4, 0}},
        {"degenerate segment gives its end", {9, 9}, {1, 1}, {1.01f, 1.01f}, {1.01f, 1.01f}},
        {"point on the start", {1.01f, 1.0f}, {1, 1}, {5, 1}, {1, 1}},
        {"diagonal", {0, 2}, {0, 0}, {2, 2}, {1, 1}},
    };
    for (const SteeringNormalPointCase& c : cases) {
        SCOPED_TRACE(c.name);
        steeringExpectVec(getNormalWayPoint(c.p, c.a, c.b), c.expected.x, c.expected.y);
    }
}

struct SteeringSeekCase {
    const char* name;
    D3DXVECTOR2 target, velocity;
    float radius, limit;
    D3DXVECTOR2 expected;
};

TEST(PathAgentSteering, seekAsksForTheSpeedTowardsTheTargetSlowingInsideTheRadius) {
    // The agent stands at the origin with speed 2.
    const SteeringSeekCase cases[] = {
        {"full speed outside the radius", {10, 0}, {0, 0}, 1, 100, {2, 0}},
        {"half speed at half the radius", {0.5f, 0}, {0, 0}, 1, 100, {1, 0}},
        {"minus the velocity", {0, 10}, {1, 0}, 1, 100, {-1, 2}},
        {"at most the limit", {10, 0}, {-1, 0}, 1, 0.5f, {0.5f, 0}},
        {"nothing at the target, even while moving", {0.0005f, 0}, {1, 1}, 1, 100, {0, 0}},
    };
    for (const SteeringSeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PathAgent> agent = steeringAgent(D3DXVECTOR2(0, 0), c.velocity, 2.0f);
        steeringExpectVec(agent->seek(c.target, c.radius, c.limit), c.expected.x, c.expected.y);
    }
}

TEST(PathAgentSteering, parallelAndPerpendicularComponentsSplitAVector) {
    steeringExpectVec(PathAgent::parallelComponent(D3DXVECTOR2(3, 4), D3DXVECTOR2(1, 0)), 3, 0);
    steeringExpectVec(PathAgent::perpendicularComponent(D3DXVECTOR2(3, 4), D3DXVECTOR2(1, 0)), 0, 4);
    steeringExpectVec(PathAgent::parallelComponent(D3DXVECTOR2(2, 0), D3DXVECTOR2(0.6f, 0.8f)), 0.72f, 0.96f);
    steeringExpectVec(PathAgent::perpendicularComponent(D3DXVECTOR2(2, 0), D3DXVECTOR2(0.6f, 0.8f)), 1.28f,
                      -0.96f);
}

struct SteeringApproachCase {
    const char* name;
    D3DXVECTOR2 ownVelocity, obstacleVelocity, obstaclePosition;
    float expected;
};

TEST(PathAgentSteering, nearestApproachTimeFromTheRelativeMotion) {
    // The agent stands at the origin.
    const SteeringApproachCase cases[] = {
        {"head-on", {1, 0}, {-1, 0}, {10, 0}, 5.0f},
        {"same velocity", {1, 0}, {1, 0}, {3, 0}, 0.0f},
        {"both still", {0, 0}, {0, 0}, {3, 0}, 0.0f},
        {"moving apart is in the past", {-1, 0}, {1, 0}, {10, 0}, -5.0f},
        {"crossing", {1, 0}, {0, 1}, {2, -2}, 2.0f},
        {"a still obstacle ahead", {2, 0}, {0, 0}, {4, 1}, 2.0f},
    };
    for (const SteeringApproachCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PathAgent> agent = steeringAgent(D3DXVECTOR2(0, 0), c.ownVelocity, 2.0f);
        EXPECT_NEAR(agent->predictNearestApproachTime(c.obstacleVelocity, c.obstaclePosition), c.expected,
                    1e-5f);
    }
}

TEST(PathAgentSteering, nearestApproachPositionsUseForwardTimesSpeedNotTheVelocity) {
    std::unique_ptr<PathAgent> agent = steeringAgent(D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0), 2.0f);
    agent->velocity = D3DXVECTOR2(0, 5); // ignored: forward (1, 0) times speed 2
    D3DXVECTOR2 obstacleAt;
    EXPECT_NEAR(agent->computeNearestApproachPositions(D3DXVECTOR2(-1, 0), D3DXVECTOR2(10, 0), 1.5f, 1.0f,
                                                       obstacleAt),
                5.5f, 1e-5f);
    steeringExpectVec(obstacleAt, 8.5f, 0);
    EXPECT_NEAR(
        agent->computeNearestApproachPositions(D3DXVECTOR2(0, 0), D3DXVECTOR2(3, 4), 0.0f, 0.0f, obstacleAt),
        5.0f, 1e-5f);
    steeringExpectVec(obstacleAt, 3, 4);
}

struct SteeringNeighbourOrderCase {
    const char* name;
    std::vector<float> offered;
    std::vector<int> expected; // indices into offered, nearest first
};

TEST(PathAgentSteering, neighboursBufferKeepsTheSixNearestInOrder) {
    const SteeringNeighbourOrderCase cases[] = {
        {"ascending", {1, 2, 3}, {0, 1, 2}},
        {"descending", {3, 2, 1}, {2, 1, 0}},
        {"equal goes before", {1, 2, 2}, {0, 2, 1}},
        {"full keeps the nearest", {7, 6, 5, 4, 3, 2, 1}, {6, 5, 4, 3, 2, 1}},
        {"full drops a farther one", {1, 2, 3, 4, 5, 6, 9}, {0, 1, 2, 3, 4, 5}},
        {"full takes an equal one before", {1, 2, 3, 4, 5, 6, 6}, {0, 1, 2, 3, 4, 6}},
        {"mixed", {5, 1, 4, 1, 3}, {3, 1, 4, 2, 0}},
    };
    std::vector<std::unique_ptr<PathAgent>> agents;
    for (int i = 0; i < 8; ++i)
        agents.emplace_back(new PathAgent(D3DXVECTOR2(0, 0), 0.3f, 1.0f));
    for (const SteeringNeighbourOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        NeighboursBuffer buffer;
        for (size_t i = 0; i < c.offered.size(); ++i)
            buffer.addNeighbour(agents[i].get(), c.offered[i]);
        ASSERT_EQ(buffer.count, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(buffer.entries[i].agent, agents[c.expected[i]].get()) << "entry " << i;
            EXPECT_EQ(buffer.entries[i].distanceSq, c.offered[c.expected[i]]) << "entry " << i;
        }
    }
}

TEST(PathAgentSteering, obstacleListsIgnoreTheSeventh) {
    PathAgent agent(D3DXVECTOR2(0, 0), 0.3f, 1.0f);
    PathAgent others[7] = {{{1, 0}, 0.3f, 1.0f}, {{2, 0}, 0.3f, 1.0f}, {{3, 0}, 0.3f, 1.0f},
                           {{4, 0}, 0.3f, 1.0f}, {{5, 0}, 0.3f, 1.0f}, {{6, 0}, 0.3f, 1.0f},
                           {{7, 0}, 0.3f, 1.0f}};
    for (int i = 0; i < 7; ++i) {
        agent.addStaticObstacle(D3DXVECTOR2(static_cast<float>(i), 1), 0.5f);
        agent.addDynamicObstacle(&others[i]);
    }
    ASSERT_EQ(agent.staticObstacleCount, 6u);
    ASSERT_EQ(agent.dynamicObstacleCount, 6u);
    EXPECT_EQ(agent.staticObstacles[5].position.x, 5.0f);
    EXPECT_EQ(agent.dynamicObstacles[5], &others[5]);
    agent.clearStaticObstacles();
    EXPECT_EQ(agent.staticObstacleCount, 0u);
}

// One other agent for the avoidance cases.
struct SteeringAvoidOther {
    D3DXVECTOR2 position, velocity;
    float speed;
};

struct SteeringAvoidanceCase {
    const char* name;
    D3DXVECTOR2 ownVelocity;
    std::vector<StaticObstacle> statics;
    std::vector<SteeringAvoidOther> others;
    D3DXVECTOR2 expected;
    bool closeDynamic = true, closeStatic = false;
    float separation = 0.0f;
};

TEST(PathAgentSteering, avoidanceSidestepsTheEarliestThreat) {
    // The agent stands at the origin heading (1, 0) with speed 1 and radius 0.3; its side
    // vector is (0, 1) and every answer is 0.5 (forceMax) along it, or nothing.
    const SteeringAvoidanceCase cases[] = {
        {"nothing near", {1, 0}, {}, {}, {0, 0}},
        {"head-on, passing above: away below", {1, 0}, {}, {{{5, 0.1f}, {-1, 0}, 1}}, {0, -0.5f}},
        {"head-on, passing below: away above", {1, 0}, {}, {{{5, -0.1f}, {-1, 0}, 1}}, {0, 0.5f}},
        {"exactly head-on turns to the side vector", {1, 0}, {}, {{{5, 0}, {-1, 0}, 1}}, {0, 0.5f}},
        {"slower one ahead above", {1, 0}, {}, {{{1, 0.2f}, {0.5f, 0}, 0.5f}}, {0, -0.5f}},
        {"crossing upwards: turn down", {1, 0}, {}, {{{2, -2}, {0, 1}, 1}}, {0, -0.5f}},
        {"crossing downwards: turn up", {1, 0}, {}, {{{2, 2}, {0, -1}, 1}}, {0, 0.5f}},
        {"beyond three seconds", {1, 0}, {}, {{{8, 0.1f}, {-1, 0}, 1}}, {0, 0}},
        {"passing wide", {1, 0}, {}, {{{5, 1.0f}, {-1, 0}, 1}}, {0, 0}},
        {"earlier threat listed second wins",
         {1, 0},
         {},
         {{{5, 0.1f}, {-1, 0}, 1}, {{3, -0.1f}, {-1, 0}, 1}},
         {0, 0.5f}},
        {"earlier threat listed first stays",
         {1, 0},
         {},
         {{{3, -0.1f}, {-1, 0}, 1}, {{5, 0.1f}, {-1, 0}, 1}},
         {0, 0.5f}},
        {"standing still: first close static is the threat",
         {0, 0},
         {{{0.5f, 0.2f}, 0.1f}, {{0.5f, -0.2f}, 0.1f}},
         {},
         {0, -0.5f}},
        {"standing still: the other order",
         {0, 0},
         {{{0.5f, -0.2f}, 0.1f}, {{0.5f, 0.2f}, 0.1f}},
         {},
         {0, 0.5f}},
        {"static obstacle ahead counts as head-on", {1, 0}, {{{2, 0.1f}, 0.5f}}, {}, {0, -0.5f}},
        {"close dynamic overrides a static threat",
         {1, 0},
         {{{2, -0.1f}, 0.5f}},
         {{{-0.4f, 0.1f}, {0, 0}, 1}},
         {0, -0.1f}},
        {"close dynamic off: the static threat",
         {1, 0},
         {{{2, -0.1f}, 0.5f}},
         {{{-0.4f, 0.1f}, {0, 0}, 1}},
         {0, 0.5f},
         false},
        {"close static off by default", {1, 0}, {{{0.1f, 0.3f}, 0.3f}}, {}, {0, -0.5f}},
        {"close static on steps aside", {1, 0}, {{{0.1f, 0.3f}, 0.3f}}, {}, {0, -0.3f}, true, true},
        {"separation widens the close test",
         {1, 0},
         {},
         {{{0.9f, 0.4f}, {-1, 0}, 1}},
         {0, -0.4f},
         true,
         false,
         0.5f},
        {"same velocity, apart now: no threat", {1, 0}, {}, {{{0.3f, 0.62f}, {1, 0}, 1}}, {0, 0}},
        {"same velocity, near now: a threat", {1, 0}, {}, {{{0.3f, 0.4f}, {1, 0}, 1}}, {0, -0.5f}, false},
    };
    for (const SteeringAvoidanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationSettings settings;
        settings.avoidCloseDynamicObstacle = c.closeDynamic;
        settings.avoidCloseStaticObstacle = c.closeStatic;
        settings.separationDistance = c.separation;
        std::unique_ptr<PathAgent> agent = steeringAgent(D3DXVECTOR2(0, 0), c.ownVelocity, 1.0f);
        for (const StaticObstacle& o : c.statics)
            agent->addStaticObstacle(o.position, o.radius);
        std::vector<std::unique_ptr<PathAgent>> others;
        for (const SteeringAvoidOther& o : c.others) {
            others.push_back(steeringAgent(o.position, o.velocity, o.speed));
            agent->addDynamicObstacle(others.back().get());
        }
        steeringExpectVec(agent->avoidance(settings), c.expected.x, c.expected.y);
    }
}

TEST(PathAgentSteering, avoidanceReadsOtherAgentsAsPublished) {
    std::unique_ptr<PathAgent> agent = steeringAgent(D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 0), 1.0f);
    std::unique_ptr<PathAgent> other = steeringAgent(D3DXVECTOR2(50, 50), D3DXVECTOR2(0, 0), 1.0f);
    agent->addDynamicObstacle(other.get());
    // Moved but not yet published: still far away.
    other->position = D3DXVECTOR2(5, 0.1f);
    other->velocity = D3DXVECTOR2(-1, 0);
    other->forward = D3DXVECTOR2(-1, 0);
    NavigationSettings settings;
    steeringExpectVec(agent->avoidance(settings), 0, 0);
    other->publishMotion();
    steeringExpectVec(agent->avoidance(settings), 0, -0.5f);
}

struct SteeringStepLengthCase {
    float dt, arrival, smoothing;
};

TEST(PathAgentSteering, stepLengthSetsTheArrivalRadiusAndTheSmoothing) {
    const SteeringStepLengthCase cases[] = {
        {0.005f, 0.5f, 0.15f},     {0.01f, 0.5f, 0.15f},      {0.015f, 0.5131579f, 0.15f},
        {0.03f, 0.5526316f, 0.3f}, {0.06f, 0.6315789f, 0.6f}, {0.105f, 0.75f, 0.6f},
        {0.2f, 1.0f, 0.6f},        {0.5f, 1.0f, 0.6f},
    };
    NavigationSettings settings;
    for (const SteeringStepLengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt);
        EXPECT_NEAR(PathAgent::arrivalRadius(settings, c.dt), c.arrival, 1e-5f);
        EXPECT_NEAR(PathAgent::steeringSmoothing(c.dt), c.smoothing, 1e-5f);
    }
}

} // namespace
