// The navigation on a map of 1024 x 1024 cells with lakes, roads and buildings: the first
// build with its flattening, the cell-by-cell marking of a bare tree, the update of a changed
// square of 16 and of 128 cells, the reachability questions (two leaves and canWay) that
// path jobs ask on many threads at once, and the searches of a map task: a hundred starts
// round one goal, at most 40 or 120 cells away, on one thread and on eight at once; and the
// lower bounds of those searches' lengths, one flood from the goal for 100 starts, with the
// thread's caches warm and cold.
#include "bench/BenchNavigationSupport.h"

#include <Navigation/AStar.h>
#include <Navigation/MapQuadTree.h>
#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTree.h>
#include <Navigation/QuadTreeMapQueryManager.h>
#include <Navigation/QuadTreeOptimized.h>
#include <Navigation/WayLengthBounds.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

using namespace QNL;

namespace {

constexpr int benchNavSide = 1023; // cells of the grid; the tree is 1024 wide

// Lakes, a road grid with stone crossings, and buildings (some walkable) beside the roads.
void benchNavFill(PathfindingA& pathfinder) {
    std::mt19937 random(7);
    benchnav::openAll(pathfinder, benchNavSide);
    std::uniform_int_distribution<int> at(0, benchNavSide - 1), radius(3, 25), side(2, 6);
    for (int lake = 0; lake < 60; ++lake) {
        const int cx = at(random), cy = at(random), r = radius(random);
        benchnav::blockDisc(pathfinder, cx, cy, r);
    }
    for (int line = 16; line < benchNavSide; line += 64)
        for (int i = 0; i < benchNavSide; ++i) {
            const uint8_t road = i % 128 < 8 ? PathfindingA::cellStoneRoad : PathfindingA::cellRoad;
            pathfinder.setCellType(i, line, road);
            pathfinder.setCellType(line, i, road);
        }
    benchnav::addBuildings(pathfinder, random, 1500, at, side);
}

// The one built map that the update and query benchmarks share (one map quad tree at a time).
std::unique_ptr<PathfindingA>& benchNavShared() {
    static std::unique_ptr<PathfindingA> shared;
    return shared;
}

PathfindingA& benchNavBuilt() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<PathfindingA>& shared = benchNavShared();
    if (!shared) {
        shared.reset(new PathfindingA(nullptr, benchNavSide, benchNavSide));
        benchNavFill(*shared);
        shared->build();
    }
    return *shared;
}

void BM_NavigationBuild1024(benchmark::State& state) {
    benchNavShared().reset();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PathfindingA> pathfinder(new PathfindingA(nullptr, benchNavSide, benchNavSide));
        benchNavFill(*pathfinder);
        state.ResumeTiming();
        pathfinder->build();
        state.PauseTiming();
        state.counters["flat MiB"] = static_cast<double>(optimizedTreeArena.used()) / (1024.0 * 1024.0);
        pathfinder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NavigationBuild1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tree of a 1024 map (1025 wide, as the game makes it) marked cell by cell, row by row:
// a third of the cells blocked in bands of lakes, every seventh open cell typed.
void BM_QuadTreeMarkCells(benchmark::State& state) {
    constexpr int side = 1024;
    for (auto _ : state) {
        QuadTree root(nullptr, QuadRect(0.0f, 0.0f, side + 1.0f, side + 1.0f), 1, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const D3DXVECTOR2 point(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f);
                if ((x / 96 + y / 80) % 3 == 0)
                    root.setImpassable(point, false, false);
                else if ((x * 5 + y * 3) % 7 == 0)
                    root.setZone(point, 4, false);
            }
        benchmark::DoNotOptimize(root.haveChilds());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuadTreeMarkCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// A square of side cells changes (a building placed or removed) and is applied.
void BM_NavigationUpdate(benchmark::State& state) {
    PathfindingA& pathfinder = benchNavBuilt();
    const int side = static_cast<int>(state.range(0));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> at(8, benchNavSide - side - 8);
    bool place = true;
    for (auto _ : state) {
        state.PauseTiming();
        const int x0 = at(random), y0 = at(random);
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x) {
                const bool edge = x == x0 || y == y0 || x == x0 + side - 1 || y == y0 + side - 1;
                pathfinder.setCellType(x, y, place ? PathfindingA::cellBuilding : PathfindingA::cellFree);
                pathfinder.setPassability(x, y, !place || !edge);
            }
        place = !place;
        state.ResumeTiming();
        benchmark::DoNotOptimize(pathfinder.update());
    }
}
BENCHMARK(BM_NavigationUpdate)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

// One item: the leaves of two points and whether one reaches the other.
void BM_NavigationReachability(benchmark::State& state) {
    const MapQuadTree& tree = *benchNavBuilt().getQuadTree();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()) + 1u);
    std::uniform_real_distribution<float> coordinate(0.0f, static_cast<float>(benchNavSide));
    int64_t reachable = 0;
    for (auto _ : state) {
        const QuadTreeOptimized* from = tree.findQuad(D3DXVECTOR2(coordinate(random), coordinate(random)));
        const QuadTreeOptimized* to = tree.findQuad(D3DXVECTOR2(coordinate(random), coordinate(random)));
        reachable += MapQuadTree::canWay(from, to) ? 1 : 0;
    }
    benchmark::DoNotOptimize(reachable);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavigationReachability)->Threads(1)->Threads(8)->UseRealTime();

// A task's searches: 100 starts that reach the goal, spread round it at most range cells away,
// the same for every thread.
std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> benchNavTaskSearches(const MapQuadTree& tree, float range) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> offset(-range, range);
    const D3DXVECTOR2 goal(512.5f, 500.5f);
    std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> searches;
    while (searches.size() < 100) {
        const D3DXVECTOR2 start(goal.x + offset(random), goal.y + offset(random));
        if (MapQuadTree::canWay(tree.findQuad(start), tree.findQuad(goal)))
            searches.emplace_back(start, goal);
    }
    return searches;
}

void BM_NavigationTaskSearches(benchmark::State& state) {
    const MapQuadTree& tree = *benchNavBuilt().getQuadTree();
    const auto searches = benchNavTaskSearches(tree, static_cast<float>(state.range(0)));
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    QuadTreePathQuery* query = pool->getQuery();
    std::vector<const QuadTreeOptimized*> way;
    double closed = 0.0;
    for (auto _ : state) {
        for (const auto& [from, to] : searches) {
            QuadTreeAStar::findWay(tree, *query, from, to, way);
            closed += query->closedCount;
            query->reset();
        }
    }
    pool->freeQuery(query);
    const double done = static_cast<double>(state.iterations()) * static_cast<double>(searches.size());
    state.counters["closed per search"] = benchmark::Counter(closed / done, benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(static_cast<int64_t>(done));
}
BENCHMARK(BM_NavigationTaskSearches)
    ->Arg(40)
    ->Arg(120)
    ->Threads(1)
    ->Threads(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bounds a shortest-first task floods for its searches, with the game's settle limit; with
// the second argument 1, the thread's own caches are filled with other data before each flood,
// as when a worker takes the flood up after other jobs.
void BM_WayLengthBounds(benchmark::State& state) {
    const MapQuadTree& tree = *benchNavBuilt().getQuadTree();
    const auto searches = benchNavTaskSearches(tree, static_cast<float>(state.range(0)));
    const bool cold = state.range(1) != 0;
    std::vector<D3DXVECTOR2> starts;
    for (const auto& search : searches)
        starts.push_back(search.first);
    const D3DXVECTOR2 goal = searches.front().second;
    std::vector<float> bounds;
    std::vector<uint64_t> other(cold ? (size_t(2) << 20) / sizeof(uint64_t) : 0);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 8)
                other[i] += i;
            benchmark::DoNotOptimize(other.data());
            state.ResumeTiming();
        }
        WayLengthBounds::compute(tree, goal, starts, bounds, 4096);
        benchmark::DoNotOptimize(bounds.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(starts.size()));
}
BENCHMARK(BM_WayLengthBounds)->ArgsProduct({{40, 120}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
