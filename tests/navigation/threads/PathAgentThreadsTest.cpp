// The agents' jobs on several threads, as the frame runs them: "agents paths" threads search
// the ways of a share of the agents each, and "agents move" threads step a share of the agents
// each, with a buffer of their own, while another job asks for the living objects near points.
// The threads share one atomic index over the manager's list and read the other agents while
// those move.
#include "tests/navigation/PathAgentTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace QNL;
using namespace agenttest;

namespace {

constexpr int agentThreadsSide = 63;
constexpr size_t agentThreadsCount = 400;
constexpr int agentThreadsWorkers = 4;

class PathAgentThreads : public ::testing::Test {
protected:
    void SetUp() override {
        pathfinder = buildAgentMap(&info, blockedAgentRows(agentThreadsSide, 0.12, 23));
        manager.reset(new PathAgentManager(pathfinder.get()));
        std::mt19937 random(9);
        std::uniform_real_distribution<float> at(1.0f, agentThreadsSide - 1.0f);
        const auto freePoint = [&](uint16_t island) {
            for (;;) {
                const D3DXVECTOR2 p(at(random), at(random));
                const QuadTreeOptimized* leaf = agentLeafAt(*pathfinder, p);
                if (leaf && (island == 0 || leaf->island == island))
                    return p;
            }
        };
        for (size_t i = 0; i < agentThreadsCount; ++i) {
            PathAgent* agent = manager->createAgent(freePoint(0), 0.3f, 1.5f);
            ASSERT_NE(agent, nullptr);
            agent->owner = owners[i];
            agent->target = freePoint(agent->islandId);
            agent->state = PathAgent::WayRequested;
        }
    }
    void TearDown() override {
        manager.reset();
        pathfinder.reset();
    }

    // Runs job(agent, buffer) for every listed agent on the workers, which take the agents
    // one by one through a shared index.
    template <class Job> void runOnWorkers(Job job) {
        const std::vector<PathAgent*>& agents = manager->getAgents();
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < agentThreadsWorkers; ++t)
            workers.emplace_back([&] {
                NeighboursBuffer buffer;
                for (size_t i; (i = next.fetch_add(1)) < agents.size();)
                    job(*agents[i], buffer);
            });
        for (std::thread& w : workers)
            w.join();
    }

    AgentTestInfo info;
    std::unique_ptr<PathfindingA> pathfinder;
    std::unique_ptr<PathAgentManager> manager;
    AgentOwnerTags owners{agentThreadsCount};
};

TEST_F(PathAgentThreads, wayJobsOnFourThreadsFindTheWaysOneThreadFinds) {
    const MapQuadTree& tree = *pathfinder->getQuadTree();
    const std::vector<PathAgent*>& agents = manager->getAgents();
    std::vector<std::vector<D3DXVECTOR2>> expected(agents.size());
    std::vector<bool> found(agents.size());
    for (size_t i = 0; i < agents.size(); ++i)
        found[i] = tree.getWay(agents[i]->position, agents[i]->target, expected[i]);

    runOnWorkers([&](PathAgent& agent, NeighboursBuffer&) { agent.updatePath(tree); });
    size_t following = 0;
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_EQ(agents[i]->state, found[i] ? PathAgent::Following : PathAgent::NoWay) << "agent " << i;
        EXPECT_EQ(agents[i]->way.points, found[i] ? expected[i] : std::vector<D3DXVECTOR2>())
            << "agent " << i;
        following += agents[i]->state == PathAgent::Following;
    }
    EXPECT_EQ(following, agents.size()) << "every target lies on its agent's island";
}

TEST_F(PathAgentThreads, moveJobsOnFourThreadsBringEveryAgentToItsTarget) {
    const MapQuadTree& tree = *pathfinder->getQuadTree();
    const std::vector<PathAgent*>& agents = manager->getAgents();
    std::vector<bool> arrived(agents.size(), false);
    size_t walking = agents.size();
    const uint32_t elapsed[] = {350, 120, 60, 200, 90};
    int frame = 0;
    for (; frame < 2000 && walking > 0; ++frame) {
        runOnWorkers([&](PathAgent& agent, NeighboursBuffer&) { agent.updatePath(tree); });
        manager->updateGrid();

        // A job that looks for living objects near the agents while they move.
        std::atomic<bool> moving{true};
        std::atomic<size_t> seen{0};
        std::thread searcher([&] {
            std::vector<LiveObject*> near;
            for (size_t i = 0; moving.load(); i = (i + 1) % agents.size()) {
                near.clear();
                manager->findAgentsInRadius(2.0f, agents[i]->sharedPosition(), nullptr, near);
                seen.fetch_add(near.size(), std::memory_order_relaxed);
            }
        });
        // Steps of at most 200 ms, all of one agent before the next.
        const uint32_t ms = elapsed[frame % 5];
        runOnWorkers([&](PathAgent& agent, NeighboursBuffer& buffer) {
            for (uint32_t left = ms; left > 0;) {
                const uint32_t step = left < 200 ? left : 200;
                agent.update(*manager, &buffer, static_cast<float>(step) * 0.001f);
                left -= step;
            }
        });
        moving = false;
        searcher.join();

        // The owners' part, between the jobs: take the step, end the walks that arrived.
        walking = 0;
        for (size_t i = 0; i < agents.size(); ++i) {
            PathAgent& agent = *agents[i];
            ASSERT_EQ(agent.placement, PathAgent::OnMap) << "agent " << i;
            ASSERT_NE(agentLeafAt(*pathfinder, agent.position), nullptr)
                << "agent " << i << " off the ground";
            agent.moved = false;
            if (agent.state == PathAgent::Following && agent.way.points.empty()) {
                EXPECT_LT(agentDistance(agent.position, agent.target),
                          info.wayEndPointFinishDistance + 0.05f);
                arrived[i] = true;
                agent.resetTarget();
            }
            walking += !arrived[i];
        }
    }
    EXPECT_EQ(walking, 0u) << "after " << frame << " frames";
}

} // namespace
