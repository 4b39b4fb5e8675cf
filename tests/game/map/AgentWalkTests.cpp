// Citizens and animals walking on the real navigation: a walk task asks its agent for a way,
// the frame's path-finder job searches it ("agents paths"), the map's slices move the agent
// ("agents move") and the object takes its position; the slices' step lengths.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/citizens/TaskWalkTo.h>
#include <game/map/NeighboursBufferPool.h>
#include <game/map/UpdateAgentsJob.h>

#include <Navigation/NeighboursBuffer.h>
#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapAgentWalkTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }

    AnimalConfig grazer = makeKind("grazer", "Grazer", false);

    // The queued walks' targets (the first occupied point is the object's own position).
    static size_t queuedWalks(const LiveObject& object) {
        std::vector<OccupiedPoint> points;
        object.getOccupiedPoints(points);
        return points.size() - 1;
    }

    // One frame as the frame driver runs it for the agents: the grid, the path finder's job
    // with the way searches, then the simulation of ms in one slice.
    void frame(uint64_t ms) {
        map().getPathAgentManager()->updateGrid();
        jobPathfinderUpdate(0);
        gameUpdate(ms, 16);
    }
};

// A wall of blocked cells at x = 20 from y = 0 to 20 stands between the citizen and its
// target: the straight line crosses it, the way goes round its end.
TEST_F(MapAgentWalkTest, aCitizensWalkGetsItsWayAroundAWallAndArrivesThroughTheMapsSlices) {
    testsupport::setNavigationRect(20, 0, 20, 20, false);
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    map().insertHuman(citizen);
    const D3DXVECTOR2 target(30.0f, 10.0f);
    ASSERT_TRUE(citizen->canWalk(target));
    citizen->addTaskWalkTo(D3DXVECTOR3(target.x, 0.0f, target.y), "", 1000.0f);
    const PathAgent* agent = citizen->getPathAgent();

    frame(100);
    EXPECT_EQ(agent->state, PathAgent::WayRequested) << "the task asked at its first step";
    float highest = 0.0f;
    int frames = 1;
    for (; frames < 600 && queuedWalks(*citizen) != 0; ++frames) {
        frame(100);
        const D3DXVECTOR2 at = citizen->getPos();
        highest = std::max(highest, at.y);
        EXPECT_FALSE(at.x >= 20.0f && at.x < 21.0f && at.y < 21.0f)
            << "inside the wall at " << at.x << ", " << at.y;
        if (frames == 1) {
            EXPECT_EQ(agent->state, PathAgent::Following) << "searched in the frame's path-finder job";
            EXPECT_GE(agent->way.points.size(), 2u);
        }
    }
    EXPECT_EQ(queuedWalks(*citizen), 0u) << "still walking after " << frames << " frames";
    const D3DXVECTOR2 at = citizen->getPos();
    EXPECT_LE(std::hypot(at.x - target.x, at.y - target.y), TaskWalkTo::arrivalDistance);
    EXPECT_GT(highest, 20.0f) << "the way leads round the wall's end";
    EXPECT_EQ(agent->state, PathAgent::Idle) << "an arrival drops the target";
    EXPECT_GT(frames, 20) << "the walk takes its time";
}

TEST_F(MapAgentWalkTest, aWalkToAnotherIslandFailsAtOnceAndAWayNotFoundFailsTheWalk) {
    // A wall across the whole land: its two sides are two islands.
    testsupport::setNavigationRect(40, 0, 40, 62, false);
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    map().insertHuman(citizen);
    EXPECT_FALSE(citizen->canWalk(D3DXVECTOR2(50.0f, 10.0f)));
    citizen->addTaskWalkTo(D3DXVECTOR3(50.0f, 0.0f, 10.0f), "", 1000.0f);
    frame(100);
    EXPECT_EQ(queuedWalks(*citizen), 0u);
    EXPECT_EQ(citizen->getPathAgent()->state, PathAgent::Idle) << "no way was asked for";

    // A way asked for that the search cannot find: the walk fails on its next step.
    citizen->addTaskWalkTo(D3DXVECTOR3(30.0f, 0.0f, 10.0f), "", 1000.0f);
    frame(100);
    PathAgent* agent = citizen->getPathAgent();
    ASSERT_EQ(agent->state, PathAgent::WayRequested);
    agent->target = D3DXVECTOR2(50.0f, 10.0f);
    frame(100);
    EXPECT_EQ(queuedWalks(*citizen), 0u);
    // The failed walk stops its agent: no way, no target left.
    EXPECT_EQ(agent->state, PathAgent::Idle);
    EXPECT_EQ(agent->target, agent->position);
}

TEST_F(MapAgentWalkTest, aHiddenWalkerComesOutOntoTheMap) {
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    map().insertHuman(citizen);
    citizen->setVisible(false);
    ASSERT_EQ(citizen->getPathAgent()->placement, PathAgent::Hidden);
    citizen->addTaskWalkTo(D3DXVECTOR3(14.0f, 0.0f, 10.0f), "", 1000.0f);
    frame(100);
    EXPECT_TRUE(citizen->isVisible());
    EXPECT_EQ(citizen->getPathAgent()->placement, PathAgent::OnMap);
    EXPECT_EQ(citizen->getPathAgent()->target, D3DXVECTOR2(14.0f, 10.0f));
}

TEST_F(MapAgentWalkTest, theMoveStepsOfASliceAreAtMost200Milliseconds) {
    // An agent walking east on open ground moves by steps of at most 200 ms, never faster
    // than its speed; a slice of 0 ms moves nothing.
    const struct {
        uint64_t ms;
        bool moves;
    } cases[] = {{0, false}, {150, true}, {200, true}, {450, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        auto animal = makeAnimal(grazer, 10.0f, 30.0f);
        PathAgent* agent = animal->getPathAgent();
        agent->target = D3DXVECTOR2(50.0f, 30.0f);
        agent->state = PathAgent::WayRequested;
        runAgentsSlice(0);
        ASSERT_EQ(agent->state, PathAgent::Following);
        const D3DXVECTOR2 before = agent->position;
        PathAgentManager& agents = *map().getPathAgentManager();
        UpdateAgentsJob::moveAgent(*agent, agents, nullptr, c.ms);
        EXPECT_EQ(agent->position.x > before.x, c.moves);
        EXPECT_LE(agent->position.x - before.x, agent->speed * static_cast<float>(c.ms) * 0.001f + 1e-3f);
    }
}

// The agents of a slice step among the others' motion as of the slice's start, whichever of
// them the jobs moved first: two walkers meeting head-on end the job's slice where each ends
// it stepping alone among the others as they were.
TEST_F(MapAgentWalkTest, anAgentsSliceIsTheSameWhicheverAgentsTheJobsMovedFirst) {
    auto west = makeAnimal(grazer, 29.0f, 30.0f);
    auto east = makeAnimal(grazer, 32.0f, 30.3f);
    PathAgent* a = west->getPathAgent();
    PathAgent* b = east->getPathAgent();
    a->target = D3DXVECTOR2(50.0f, 30.0f);
    b->target = D3DXVECTOR2(10.0f, 30.3f);
    a->state = b->state = PathAgent::WayRequested;
    runAgentsSlice(0);
    ASSERT_EQ(a->state, PathAgent::Following);
    ASSERT_EQ(b->state, PathAgent::Following);
    PathAgentManager& agents = *map().getPathAgentManager();
    agents.updateGrid();
    struct Start {
        D3DXVECTOR2 position, forward, velocity, steering;
        std::vector<D3DXVECTOR2> way;
        float wayTime;
    };
    const auto take = [](const PathAgent& agent) {
        return Start{agent.position, agent.forward, agent.velocity, agent.steering, agent.way.points, agent.wayTime};
    };
    const auto restore = [](PathAgent& agent, const Start& start) {
        agent.position = start.position;
        agent.forward = start.forward;
        agent.velocity = start.velocity;
        agent.steering = start.steering;
        agent.way.points = start.way;
        agent.wayTime = start.wayTime;
        agent.publishMotion();
    };
    const Start startA = take(*a), startB = take(*b);
    std::atomic<int32_t> index{0};
    UpdateAgentsJob(&index, agents, 1000).Run();
    const D3DXVECTOR2 jobA = a->position, jobB = b->position;
    ASSERT_NE(jobA, startA.position);
    NeighboursBuffer buffer;
    for (PathAgent* alone : {a, b}) {
        restore(*a, startA);
        restore(*b, startB);
        UpdateAgentsJob::moveAgent(*alone, agents, &buffer, 1000);
        EXPECT_EQ(alone->position, alone == a ? jobA : jobB) << (alone == a ? "west" : "east");
    }
}

// The agent jobs of a slice run on different workers and write their neighbour buffers for
// every agent: the buffers of jobs alive at once never share a cache line.
TEST_F(MapAgentWalkTest, theAgentJobsNeighbourBuffersShareNoCacheLine) {
    constexpr uintptr_t line = 64;
    std::atomic<int32_t> index{0};
    std::vector<std::unique_ptr<UpdateAgentsJob>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(std::make_unique<UpdateAgentsJob>(&index, *map().getPathAgentManager(), 0));
    const auto lines = [](const UpdateAgentsJob& job) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(job.neighbours());
        return std::make_pair(at / line, (at + sizeof(NeighboursBuffer) - 1) / line);
    };
    for (size_t a = 0; a < jobs.size(); ++a)
        for (size_t b = a + 1; b < jobs.size(); ++b) {
            const auto first = lines(*jobs[a]), second = lines(*jobs[b]);
            EXPECT_TRUE(first.second < second.first || second.second < first.first) << a << " and " << b;
        }
}

// A buffer given back is the next one lent, emptied; giving it back twice leaves the free
// list as the first return left it.
TEST(NeighboursBufferPoolTest, aReturnedBufferIsLentAgainEmptyAndASecondReturnChangesNothing) {
    NeighboursBufferPool& pool = NeighboursBufferPool::getInstance();
    NeighboursBuffer* first = pool.acquire();
    NeighboursBuffer* second = pool.acquire();
    EXPECT_NE(first, second);
    first->count = 3;
    const size_t inUse = pool.inUseCount();
    const size_t free = pool.freeCount();
    pool.release(first);
    EXPECT_EQ(pool.inUseCount(), inUse - 1);
    EXPECT_EQ(pool.freeCount(), free + 1);
    pool.release(first);
    EXPECT_EQ(pool.inUseCount(), inUse - 1);
    EXPECT_EQ(pool.freeCount(), free + 1);
    NeighboursBuffer* again = pool.acquire();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->count, 0u);
    pool.release(again);
    pool.release(second);
}

} // namespace
