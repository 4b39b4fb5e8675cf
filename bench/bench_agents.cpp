// The path agents' movement on a map of 256 x 256 cells with lakes and buildings: 1,000 agents
// walking to random targets, one frame being a grid refresh and one 100 ms step of every agent
// with its neighbour search and avoidance. One thread, and all threads taking the agents one
// by one through a shared index as the "agents move" jobs do (Arg 0: all threads). Items are
// agent steps; the refresh alone is measured as well.
#include "bench/BenchNavigationSupport.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/NeighboursBuffer.h>
#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>
#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTreeOptimized.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

constexpr int benchAgentsSide = 255; // cells of the grid; the tree is 256 wide
constexpr size_t benchAgentsCount = 1000;
constexpr float benchAgentsStep = 0.1f;

// Lakes and buildings (some walkable) on open ground.
void benchAgentsFill(PathfindingA& pathfinder) {
    std::mt19937 random(3);
    benchnav::openAll(pathfinder, benchAgentsSide);
    std::uniform_int_distribution<int> at(4, benchAgentsSide - 12), radius(2, 8), side(2, 6);
    for (int lake = 0; lake < 25; ++lake) {
        const int cx = at(random), cy = at(random), r = radius(random);
        benchnav::blockDisc(pathfinder, cx, cy, r);
    }
    benchnav::addBuildings(pathfinder, random, 400, at, side);
}

// Workers that run one pass over the agents per call, each with its own buffer.
class BenchAgentsWorkers {
public:
    explicit BenchAgentsWorkers(int count) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { work(); });
    }
    ~BenchAgentsWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    // Runs job(i, buffer) for i in [0, count) on the workers and waits for them.
    void run(size_t count, const std::function<void(size_t, NeighboursBuffer&)>& job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            this->job = &job;
            this->count = count;
            next = 0;
            busy = threads.size();
            ++generation;
        }
        wake.notify_all();
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return busy == 0; });
    }

private:
    void work() {
        NeighboursBuffer buffer;
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            const std::function<void(size_t, NeighboursBuffer&)>& pass = *job;
            const size_t total = count;
            lock.unlock();
            for (size_t i; (i = next.fetch_add(1)) < total;)
                pass(i, buffer);
            lock.lock();
            if (--busy == 0)
                done.notify_one();
        }
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(size_t, NeighboursBuffer&)>* job = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    size_t busy = 0;
    uint64_t generation = 0;
    bool stopping = false;
};

// The map, its manager and the walking agents.
struct BenchAgentsWorld {
    BenchAgentsWorld() : random(17) {
        pathfinder.reset(new PathfindingA(nullptr, benchAgentsSide, benchAgentsSide));
        benchAgentsFill(*pathfinder);
        pathfinder->build();
        manager.reset(new PathAgentManager(pathfinder.get()));
        for (size_t i = 0; i < benchAgentsCount; ++i) {
            PathAgent* agent = manager->createAgent(freePoint(0), 0.3f, 1.5f);
            if (agent)
                retarget(*agent);
        }
    }
    ~BenchAgentsWorld() {
        manager.reset();
        pathfinder.reset();
    }

    D3DXVECTOR2 freePoint(uint16_t island) {
        std::uniform_real_distribution<float> at(1.0f, benchAgentsSide - 1.0f);
        for (;;) {
            const D3DXVECTOR2 p(at(random), at(random));
            const QuadTreeOptimized* leaf = pathfinder->getQuadTree()->optimizedRoot->findQuad(p);
            if (leaf && (island == 0 || leaf->island == island))
                return p;
        }
    }
    void retarget(PathAgent& agent) {
        agent.target = freePoint(agent.islandId);
        agent.state = PathAgent::WayRequested;
        agent.updatePath(*pathfinder->getQuadTree());
    }
    // Between frames: the agents that arrived walk on.
    void walkOn() {
        for (PathAgent* agent : manager->getAgents()) {
            agent->moved = false;
            if (agent->state != PathAgent::Following || agent->way.points.size() < 2)
                retarget(*agent);
        }
    }

    std::mt19937 random;
    std::unique_ptr<PathfindingA> pathfinder;
    std::unique_ptr<PathAgentManager> manager;
};

void BM_AgentSteps(benchmark::State& state) {
    const int threads = state.range(0) > 0
                            ? static_cast<int>(state.range(0))
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    BenchAgentsWorld world;
    BenchAgentsWorkers workers(threads);
    const std::vector<PathAgent*>& agents = world.manager->getAgents();
    const std::function<void(size_t, NeighboursBuffer&)> step = [&](size_t i, NeighboursBuffer& buffer) {
        agents[i]->update(*world.manager, &buffer, benchAgentsStep);
    };
    for (auto _ : state) {
        world.manager->updateGrid();
        workers.run(agents.size(), step);
        state.PauseTiming();
        world.walkOn();
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(agents.size()));
}
BENCHMARK(BM_AgentSteps)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The refresh alone: the 1,000 agents filed again.
void BM_AgentGridRefresh(benchmark::State& state) {
    BenchAgentsWorld world;
    for (auto _ : state)
        world.manager->updateGrid();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.manager->getAgents().size()));
}
BENCHMARK(BM_AgentGridRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
