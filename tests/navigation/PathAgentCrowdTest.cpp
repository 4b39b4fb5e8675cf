// A crowd of 300 agents on a crowded map of 63 x 63 cells with blocks, driven frame by frame
// as the game drives them: way searches for every agent that asks, a grid refresh, then one
// movement step of every agent with a neighbour buffer, and the walk's end taken as the walk
// task takes it. The agents must arrive, stay on passable ground, keep apart, and the grid
// must agree with the list after every refresh, with removed agents never coming back.
#include "tests/navigation/PathAgentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace agenttest;

namespace {

constexpr int crowdSide = 63;
constexpr size_t crowdAgents = 300;
constexpr int crowdMaxFrames = 3000;

struct CrowdWalker {
    PathAgent* agent = nullptr;
    LiveObject* owner = nullptr;
    D3DXVECTOR2 target;
    bool arrived = false;
    float arrivalDistance = 0.0f;
};

class PathAgentCrowd : public ::testing::Test {
protected:
    void SetUp() override {
        pathfinder = buildAgentMap(&info, blockedAgentRows(crowdSide, 0.15, 11));
        manager.reset(new PathAgentManager(pathfinder.get()));
        random.seed(5);
    }
    void TearDown() override {
        manager.reset();
        pathfinder.reset();
    }

    // A random point on a passable leaf of the given island (any island for 0), at least
    // 1.5 from every target taken so far.
    D3DXVECTOR2 freePoint(uint16_t island) {
        std::uniform_real_distribution<float> at(1.0f, crowdSide - 1.0f);
        for (;;) {
            const D3DXVECTOR2 p(at(random), at(random));
            const QuadTreeOptimized* leaf = agentLeafAt(*pathfinder, p);
            if (!leaf || (island != 0 && leaf->island != island))
                continue;
            bool apart = true;
            for (const CrowdWalker& w : walkers)
                apart = apart && agentDistance(w.target, p) >= 1.5f;
            if (apart)
                return p;
        }
    }

    // A new walker with a target on its island; its way is asked for.
    void addWalker() {
        CrowdWalker w;
        w.owner = owners[walkers.size()];
        w.agent = manager->createAgent(freePoint(0), 0.3f, 1.5f);
        ASSERT_NE(w.agent, nullptr);
        w.agent->owner = w.owner;
        w.target = freePoint(w.agent->islandId);
        w.agent->target = w.target;
        w.agent->state = PathAgent::WayRequested;
        walkers.push_back(w);
    }

    // Every listed agent on the map is found by both queries at its filed place.
    void expectGridAgreesWithTheList(int frame) {
        for (const CrowdWalker& w : walkers) {
            if (!w.agent)
                continue;
            const D3DXVECTOR2 p = w.agent->sharedPosition();
            std::vector<LiveObject*> owners;
            manager->findAgentsInRadius(0.01f, p, nullptr, owners);
            ASSERT_NE(std::find(owners.begin(), owners.end(), w.owner), owners.end()) << "frame " << frame;
            for (LiveObject* o : owners)
                ASSERT_EQ(removedOwners.count(o), 0u) << "a removed agent came back, frame " << frame;
            NeighboursBuffer buffer;
            manager->findNeighbours(0.01f, p, nullptr, &buffer);
            bool found = false;
            for (uint32_t i = 0; i < buffer.count; ++i) {
                found = found || buffer.entries[i].agent == w.agent;
                ASSERT_EQ(removedAgents.count(buffer.entries[i].agent), 0u) << "frame " << frame;
            }
            ASSERT_TRUE(found) << "frame " << frame;
        }
    }

    // Pairs of agents on the map closer than share times the sum of their radii.
    size_t overlaps(float share) const {
        size_t count = 0;
        for (size_t i = 0; i < walkers.size(); ++i)
            for (size_t j = i + 1; j < walkers.size(); ++j) {
                const PathAgent* a = walkers[i].agent;
                const PathAgent* b = walkers[j].agent;
                if (a && b && agentDistance(a->position, b->position) < share * (a->radius + b->radius))
                    ++count;
            }
        return count;
    }

    AgentTestInfo info;
    std::unique_ptr<PathfindingA> pathfinder;
    std::unique_ptr<PathAgentManager> manager;
    std::mt19937 random;
    AgentOwnerTags owners{crowdAgents + 64};
    std::vector<CrowdWalker> walkers;
    std::set<const LiveObject*> removedOwners;
    std::set<const PathAgent*> removedAgents;
};

TEST_F(PathAgentCrowd, threeHundredAgentsArriveOnPassableGroundApartWithAConsistentGrid) {
    for (size_t i = 0; i < crowdAgents; ++i)
        addWalker();
    const float steps[] = {0.05f, 0.1f, 0.2f, 0.15f, 0.08f};
    NeighboursBuffer buffer;
    size_t worstOverlaps = 0, stepsMoved = 0, overlapSum = 0;
    int frame = 0;
    for (; frame < crowdMaxFrames; ++frame) {
        // Some living objects go, some come.
        if (frame == 40)
            for (size_t i = 0; i < 20; ++i) {
                CrowdWalker& w = walkers[i * 7];
                manager->removeAgent(w.agent);
                removedOwners.insert(w.owner);
                removedAgents.insert(w.agent);
                w.agent = nullptr;
            }
        if (frame == 60)
            for (int i = 0; i < 10; ++i)
                addWalker();

        for (PathAgent* agent : manager->getAgents())
            agent->updatePath(*pathfinder->getQuadTree());
        manager->updateGrid();
        expectGridAgreesWithTheList(frame);
        if (HasFatalFailure())
            return;

        const float dt = steps[frame % 5];
        size_t walking = 0;
        for (CrowdWalker& w : walkers) {
            if (!w.agent)
                continue;
            w.agent->update(*manager, &buffer, dt);
            stepsMoved += w.agent->moved;
            w.agent->moved = false;
            ASSERT_NE(w.agent->state, PathAgent::NoWay);
            ASSERT_EQ(w.agent->placement, PathAgent::OnMap);
            ASSERT_NE(agentLeafAt(*pathfinder, w.agent->position), nullptr) << "off the passable ground";
            for (uint32_t i = 0; i < w.agent->dynamicObstacleCount; ++i)
                ASSERT_EQ(removedAgents.count(w.agent->dynamicObstacles[i]), 0u);
            // The walk task's end of a walk.
            if (w.agent->state == PathAgent::Following && w.agent->way.points.empty()) {
                w.arrived = true;
                w.arrivalDistance = agentDistance(w.agent->position, w.target);
                w.agent->resetTarget();
            }
            walking += !w.arrived;
        }
        worstOverlaps = std::max(worstOverlaps, overlaps(0.5f));
        overlapSum += overlaps(1.0f);
        if (walking == 0)
            break;
    }
    size_t arrived = 0;
    float farthest = 0.0f;
    for (const CrowdWalker& w : walkers)
        if (w.agent) {
            arrived += w.arrived;
            farthest = std::max(farthest, w.arrivalDistance);
        }
    const double overlapsPerFrame = static_cast<double>(overlapSum) / (frame + 1);
    RecordProperty("frames", frame + 1);
    RecordProperty("worstDeepOverlaps", static_cast<int>(worstOverlaps));
    RecordProperty("overlapsPerFrame", std::to_string(overlapsPerFrame));
    EXPECT_LT(frame, crowdMaxFrames);
    EXPECT_GT(stepsMoved, 10000u);
    EXPECT_EQ(arrived, manager->getAgents().size());
    EXPECT_LE(farthest, info.wayEndPointFinishDistance + 0.05f);
    // The avoidance is soft: bodies may touch in passing, but few at a time and rarely deep.
    const double onMap = static_cast<double>(manager->getAgents().size());
    EXPECT_LE(overlapsPerFrame, 0.05 * onMap);
    EXPECT_LE(static_cast<double>(worstOverlaps), 0.05 * onMap);
}

} // namespace
