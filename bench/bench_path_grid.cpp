// Way searches on a map of 1024 x 1024 cells with lakes, walls with gates, roads with stone
// stretches and buildings: the game's A* over the flat quad tree (a path request's leaf chain,
// and the map quad tree's smoothed way) against Boost Graph Library's astar_search over the
// same cells, on one thread and on every hardware thread. The same start and goal pairs and
// the same step prices serve both. A summary on stderr at the end gives the speed ratios and
// how much dearer the quad-tree ways are than the optimal cell ways.
#include "bench/BenchNavigationSupport.h"

#include <Navigation/AStar.h>
#include <Navigation/MapQuadTree.h>
#include <Navigation/PathQuery.h>
#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTreeMapQueryManager.h>
#include <Navigation/QuadTreeOptimized.h>
#include <Navigation/QuadTreePath.h>

#include <benchmark/benchmark.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace QNL;

namespace {

constexpr int pathGridSide = 1023; // cells of the grid; the tree is 1024 wide
constexpr uint32_t pathGridCells = static_cast<uint32_t>(pathGridSide) * pathGridSide;
constexpr int pathGridPairCount = 200;

// Lengths of the straight start-goal distance, one third of the pairs each.
constexpr std::array<std::pair<float, float>, 3> pathGridReaches = {
    {{8.0f, 64.0f}, {64.0f, 256.0f}, {256.0f, 900.0f}}};
const char* const pathGridReachNames[3] = {"short (8-64)", "medium (64-256)", "long (256-900)"};

// Lakes of a few overlapping discs, walls with one gate, a road grid whose stretches alternate
// between stone and plain road, winding plain roads, and buildings (a quarter walkable).
void pathGridFill(PathfindingA& pathfinder) {
    std::mt19937 random(2024);
    benchnav::openAll(pathfinder, pathGridSide);
    std::uniform_int_distribution<int> at(0, pathGridSide - 1), radius(4, 22), lobes(1, 4), wander(-18, 18);
    for (int lake = 0; lake < 110; ++lake) {
        const int cx = at(random), cy = at(random), count = lobes(random);
        for (int lobe = 0; lobe < count; ++lobe) {
            // One draw per statement: the same map from every compiler.
            const int x = cx + wander(random), y = cy + wander(random), r = radius(random);
            benchnav::blockDisc(pathfinder, x, y, r);
        }
    }
    std::uniform_int_distribution<int> wallLength(40, 220), gateWidth(3, 6);
    for (int wall = 0; wall < 60; ++wall) {
        const int x0 = at(random), y0 = at(random), length = wallLength(random);
        const int gate = length / 4 + static_cast<int>(random() % static_cast<unsigned>(length / 2));
        const int width = gateWidth(random);
        const bool horizontal = random() % 2 == 0;
        for (int i = 0; i < length; ++i) {
            if (i >= gate && i < gate + width)
                continue;
            for (int t = 0; t < 2; ++t)
                pathfinder.setPassability(horizontal ? x0 + i : x0 + t, horizontal ? y0 + t : y0 + i, false);
        }
    }
    for (int line = 40; line < pathGridSide; line += 96)
        for (int i = 0; i < pathGridSide; ++i) {
            const uint8_t road = i % 192 < 64 ? PathfindingA::cellStoneRoad : PathfindingA::cellRoad;
            for (int t = 0; t < 2; ++t) {
                pathfinder.setCellType(i, line + t, road);
                pathfinder.setCellType(line + t, i, road);
            }
        }
    for (int road = 0; road < 12; ++road) {
        int x = at(random), y = at(random);
        for (int step = 0; step < 700; ++step) {
            pathfinder.setCellType(x, y, PathfindingA::cellRoad);
            switch (random() % 4) {
            case 0:
                x = std::min(x + 1, pathGridSide - 1);
                break;
            case 1:
                y = std::min(y + 1, pathGridSide - 1);
                break;
            case 2:
                x = std::min(x + 1, pathGridSide - 1);
                y = std::max(y - 1, 0);
                break;
            default:
                y = std::min(y + 1, pathGridSide - 1);
                x = std::max(x - 1, 0);
                break;
            }
        }
    }
    std::uniform_int_distribution<int> side(2, 7);
    benchnav::addBuildings(pathfinder, random, 3000, at, side);
}

// The price of one cell of walking into a cell of each type, read from the quad tree's own step
// cost (a step of length 1 into a leaf of that type), so both searches price cells alike.
const std::array<float, 256>& pathGridFactors() {
    static const std::array<float, 256> factors = [] {
        std::array<float, 256> table{};
        const D3DXVECTOR2 from(0.0f, 0.0f), to(1.0f, 0.0f);
        for (int type = 0; type < 256; ++type) {
            QuadTreeOptimized leaf{};
            leaf.cellType = static_cast<uint8_t>(type);
            table[static_cast<size_t>(type)] = MapQuadTree::wayCost(nullptr, &leaf, &from, &to);
        }
        return table;
    }();
    return factors;
}

float pathGridFactorAt(const PathfindingA& pathfinder, int x, int y) {
    return pathGridFactors()[pathfinder.getCellType(x, y)];
}

// --- the cell graph for Boost ---

struct PathGridEdge {
    float cost;
};

// Every grid cell is a vertex (index x + y * side, as in the path grid); blocked cells have no
// edges. Boost's grid_graph links only the four axis neighbours, so the eight-neighbour graph
// is laid out here as a compressed sparse row graph.
using PathGridGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, PathGridEdge,
                                                         boost::no_property, uint32_t, uint32_t>;

// Edges to the eight neighbours, each priced at its length (1 or the square root of 2) times the
// factor of the entered cell. A diagonal step needs both cells beside it passable: no corner is
// cut between two blocked cells, so two cells are joined exactly when a four-neighbour walk
// joins them, as the quad tree's leaves are joined only along shared edges.
PathGridGraph pathGridBuildGraph(const PathfindingA& pathfinder) {
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<PathGridEdge> prices;
    edges.reserve(pathGridCells * 8u);
    prices.reserve(pathGridCells * 8u);
    const float diagonal = std::sqrt(2.0f);
    for (int y = 0; y < pathGridSide; ++y)
        for (int x = 0; x < pathGridSide; ++x) {
            if (!pathfinder.isPassable(x, y))
                continue;
            const uint32_t from = static_cast<uint32_t>(x + y * pathGridSide);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || !pathfinder.isPassable(nx, ny))
                        continue;
                    const bool corner = dx != 0 && dy != 0;
                    if (corner && (!pathfinder.isPassable(nx, y) || !pathfinder.isPassable(x, ny)))
                        continue;
                    edges.emplace_back(from, static_cast<uint32_t>(nx + ny * pathGridSide));
                    prices.push_back(
                        PathGridEdge{(corner ? diagonal : 1.0f) * pathGridFactorAt(pathfinder, nx, ny)});
                }
        }
    return PathGridGraph(boost::edges_are_sorted, edges.begin(), edges.end(), prices.begin(), pathGridCells);
}

// The straight distance to the goal times weight. With the smallest factor (a stone road) as
// weight it never exceeds the true price, so Boost's ways are optimal.
class PathGridEuclidHeuristic : public boost::astar_heuristic<PathGridGraph, float> {
public:
    PathGridEuclidHeuristic(uint32_t goal, float weight)
        : goalX(static_cast<float>(goal % pathGridSide)), goalY(static_cast<float>(goal / pathGridSide)),
          weight(weight) {}
    float operator()(uint32_t cell) const {
        const float dx = static_cast<float>(cell % pathGridSide) - goalX;
        const float dy = static_cast<float>(cell / pathGridSide) - goalY;
        return std::sqrt(dx * dx + dy * dy) * weight;
    }

private:
    float goalX, goalY, weight;
};

struct PathGridGoalReached {};

// Stops the search (Boost's way: an exception) when the goal leaves the queue; counts the
// cells taken from the queue.
class PathGridGoalVisitor : public boost::default_astar_visitor {
public:
    PathGridGoalVisitor(uint32_t goal, uint64_t* examined) : goal(goal), examined(examined) {}
    void examine_vertex(uint32_t cell, const PathGridGraph&) const {
        ++*examined;
        if (cell == goal)
            throw PathGridGoalReached();
    }

private:
    uint32_t goal;
    uint64_t* examined;
};

// One thread's property maps, made once and kept across queries as an engine would keep them.
// astar_search still sets all four for every cell of the map at the start of each query (about
// 17 MB of writes), and the heap's position map inside it is allocated anew per call and grows
// with the cells the search reaches: both are part of Boost's honest cost here.
struct PathGridBoostMaps {
    PathGridBoostMaps()
        : distance(pathGridCells), rank(pathGridCells), predecessor(pathGridCells), colour(pathGridCells) {}
    std::vector<float> distance;
    std::vector<float> rank;
    std::vector<uint32_t> predecessor;
    std::vector<boost::default_color_type> colour;
    uint64_t examined = 0;
};

// Search from cell from to cell to with the estimate's weight; the price is maps.distance[to]
// when found.
bool pathGridBoostSearch(const PathGridGraph& graph, PathGridBoostMaps& maps, float weight, uint32_t from,
                         uint32_t to) {
    const auto index = boost::get(boost::vertex_index, graph);
    try {
        boost::astar_search(graph, from, PathGridEuclidHeuristic(to, weight),
                            PathGridGoalVisitor(to, &maps.examined),
                            boost::make_iterator_property_map(maps.predecessor.begin(), index),
                            boost::make_iterator_property_map(maps.rank.begin(), index),
                            boost::make_iterator_property_map(maps.distance.begin(), index),
                            boost::get(&PathGridEdge::cost, graph), index,
                            boost::make_iterator_property_map(maps.colour.begin(), index), std::less<float>(),
                            boost::closed_plus<float>(), std::numeric_limits<float>::max(), 0.0f);
    } catch (const PathGridGoalReached&) {
        return true;
    }
    return false;
}

// The cell centres of Boost's way, goal first, as the path request gives its points.
void pathGridBoostWay(const PathGridBoostMaps& maps, uint32_t from, uint32_t to,
                      std::vector<D3DXVECTOR2>& way) {
    way.clear();
    for (uint32_t cell = to;; cell = maps.predecessor[cell]) {
        way.emplace_back(static_cast<float>(cell % pathGridSide) + 0.5f,
                         static_cast<float>(cell / pathGridSide) + 0.5f);
        if (cell == from || maps.predecessor[cell] == cell)
            break;
    }
}

// --- pricing a way as walked ---

struct PathGridWalk {
    double price = 0.0;
    double blockedLength = 0.0; // of the way, over blocked cells
};

// The price of walking the polyline over the cells: each stretch of 1/16 cell costs its length
// times the factor of the cell under it. A blocked cell is priced as ordinary ground and measured.
PathGridWalk pathGridWalkPrice(const PathfindingA& pathfinder, const std::vector<D3DXVECTOR2>& points) {
    PathGridWalk walk;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const D3DXVECTOR2 a = points[i], b = points[i + 1];
        const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        const int steps = std::max(1, static_cast<int>(std::ceil(length * 16.0f)));
        for (int s = 0; s < steps; ++s) {
            const float t = (static_cast<float>(s) + 0.5f) / static_cast<float>(steps);
            const int x = static_cast<int>(std::floor(a.x + (b.x - a.x) * t));
            const int y = static_cast<int>(std::floor(a.y + (b.y - a.y) * t));
            const double stretch = static_cast<double>(length) / steps;
            if (!pathfinder.isPassable(x, y))
                walk.blockedLength += stretch;
            walk.price += stretch * pathGridFactorAt(pathfinder, x, y);
        }
    }
    return walk;
}

// The way's points with the exact start and goal added where the way ends at a leaf centre.
std::vector<D3DXVECTOR2> pathGridWalked(const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                                        std::vector<D3DXVECTOR2> way) {
    const auto same = [](const D3DXVECTOR2& p, const D3DXVECTOR2& q) { return p.x == q.x && p.y == q.y; };
    if (way.empty() || !same(way.front(), to))
        way.insert(way.begin(), to);
    if (!same(way.back(), from))
        way.push_back(from);
    return way;
}

// --- the shared map ---

struct PathGridPair {
    D3DXVECTOR2 from, to;
    uint32_t fromCell, toCell;
    int reach; // index into pathGridReaches
};

// What was measured once per pair while the pairs were picked.
struct PathGridPairFigures {
    double boostPrice = 0.0;   // Boost's optimal price (edge prices)
    double boostWalked = 0.0;  // Boost's way priced as walked
    double chainWalked = 0.0;  // the leaf chain's centres priced as walked
    double smoothWalked = 0.0; // the smoothed way priced as walked
    double chainBlocked = 0.0; // length of the chain's straight stretches over blocked cells
    double smoothBlocked = 0.0;
    uint32_t leavesClosed = 0;  // leaves the quad-tree search closed
    uint64_t cellsExamined = 0; // cells Boost took from its queue
    double weightedPrice = 0.0; // Boost's price with the quad tree's estimate weight
    uint64_t weightedExamined = 0;
};

struct PathGridWorld {
    std::unique_ptr<PathfindingA> pathfinder;
    PathGridGraph graph;
    float smallestFactor = 1.0f; // the optimal searches' estimate weight
    float treeWeight = 9.0f;     // the quad tree's estimate per unit of distance
    std::vector<PathGridPair> pairs;
    std::vector<PathGridPairFigures> figures;
    uint64_t blockedCells = 0;
    size_t leafCount = 0;
    int rejectedNoLeaf = 0;      // a point on blocked ground, or on an island left out of the tree
    int rejectedUnconnected = 0; // canWay false
    int rejectedBoostOnly = 0;   // Boost found a way the quad tree did not
    int rejectedTreeOnly = 0;    // the quad tree found a way Boost did not
};

// Counts the leaves of the flat tree under node.
size_t pathGridLeaves(const QuadTreeOptimized* node) {
    if (!node)
        return 0;
    if (!node->childs())
        return 1;
    size_t count = 0;
    for (int i = 0; i < 4; ++i)
        count += pathGridLeaves(node->getChild(i));
    return count;
}

// A pair's figures, or false when the two searches disagree about the way.
bool pathGridMeasurePair(PathGridWorld& world, PathGridBoostMaps& maps, QuadTreePathQuery& query,
                         const PathGridPair& pair, PathGridPairFigures& out, bool& boostFound,
                         bool& treeFound) {
    const MapQuadTree& tree = *world.pathfinder->getQuadTree();
    maps.examined = 0;
    boostFound = pathGridBoostSearch(world.graph, maps, world.smallestFactor, pair.fromCell, pair.toCell);
    std::vector<const QuadTreeOptimized*> chain;
    treeFound = QuadTreeAStar::findWay(tree, query, pair.from, pair.to, chain);
    out.leavesClosed = query.closedCount;
    query.reset();
    if (!boostFound || !treeFound)
        return false;
    out.cellsExamined = maps.examined;
    out.boostPrice = maps.distance[pair.toCell];
    std::vector<D3DXVECTOR2> way;
    pathGridBoostWay(maps, pair.fromCell, pair.toCell, way);
    out.boostWalked = pathGridWalkPrice(*world.pathfinder, pathGridWalked(pair.from, pair.to, way)).price;
    maps.examined = 0;
    if (!pathGridBoostSearch(world.graph, maps, world.treeWeight, pair.fromCell, pair.toCell))
        return false;
    out.weightedPrice = maps.distance[pair.toCell];
    out.weightedExamined = maps.examined;
    tree.calculationWay(pair.from, pair.to, chain, way, false);
    const PathGridWalk chainWalk =
        pathGridWalkPrice(*world.pathfinder, pathGridWalked(pair.from, pair.to, way));
    out.chainWalked = chainWalk.price;
    out.chainBlocked = chainWalk.blockedLength;
    if (!tree.getWay(&query, pair.from, pair.to, way, true, false, 0.0f))
        return false;
    const PathGridWalk smoothWalk =
        pathGridWalkPrice(*world.pathfinder, pathGridWalked(pair.from, pair.to, way));
    out.smoothWalked = smoothWalk.price;
    out.smoothBlocked = smoothWalk.blockedLength;
    return true;
}

// Random pairs of cell centres, a third each of short, medium and long reach, both on passable
// ground in one leaf island and joined by a way in both searches.
void pathGridPickPairs(PathGridWorld& world) {
    const MapQuadTree& tree = *world.pathfinder->getQuadTree();
    PathGridBoostMaps maps;
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    QuadTreePathQuery* query = pool->getQuery();
    std::mt19937 random(99);
    std::uniform_int_distribution<int> at(0, pathGridSide - 1);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    while (static_cast<int>(world.pairs.size()) < pathGridPairCount) {
        PathGridPair pair;
        pair.reach = static_cast<int>(world.pairs.size() % pathGridReaches.size());
        const int x0 = at(random), y0 = at(random);
        std::uniform_real_distribution<float> reach(pathGridReaches[static_cast<size_t>(pair.reach)].first,
                                                    pathGridReaches[static_cast<size_t>(pair.reach)].second);
        const float r = reach(random), a = angle(random);
        const int x1 = x0 + static_cast<int>(std::lround(r * std::cos(a)));
        const int y1 = y0 + static_cast<int>(std::lround(r * std::sin(a)));
        if (x1 < 0 || y1 < 0 || x1 >= pathGridSide || y1 >= pathGridSide)
            continue;
        if (!world.pathfinder->isPassable(x0, y0) || !world.pathfinder->isPassable(x1, y1))
            continue;
        pair.from = D3DXVECTOR2(static_cast<float>(x0) + 0.5f, static_cast<float>(y0) + 0.5f);
        pair.to = D3DXVECTOR2(static_cast<float>(x1) + 0.5f, static_cast<float>(y1) + 0.5f);
        pair.fromCell = static_cast<uint32_t>(x0 + y0 * pathGridSide);
        pair.toCell = static_cast<uint32_t>(x1 + y1 * pathGridSide);
        const QuadTreeOptimized* fromLeaf = tree.findQuad(pair.from);
        const QuadTreeOptimized* toLeaf = tree.findQuad(pair.to);
        if (!fromLeaf || !toLeaf) {
            ++world.rejectedNoLeaf;
            continue;
        }
        if (!MapQuadTree::canWay(fromLeaf, toLeaf)) {
            ++world.rejectedUnconnected;
            continue;
        }
        PathGridPairFigures figures;
        bool boostFound = false, treeFound = false;
        if (!pathGridMeasurePair(world, maps, *query, pair, figures, boostFound, treeFound)) {
            world.rejectedBoostOnly += boostFound && !treeFound ? 1 : 0;
            world.rejectedTreeOnly += treeFound && !boostFound ? 1 : 0;
            continue;
        }
        world.pairs.push_back(pair);
        world.figures.push_back(figures);
    }
    pool->freeQuery(query);
}

std::unique_ptr<PathGridWorld>& pathGridShared() {
    static std::unique_ptr<PathGridWorld> shared;
    return shared;
}

// The map, its tree, the Boost graph and the pairs, made once by the first benchmark thread.
const PathGridWorld& pathGridWorld() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::unique_ptr<PathGridWorld> world(new PathGridWorld);
        world->pathfinder.reset(new PathfindingA(nullptr, pathGridSide, pathGridSide));
        pathGridFill(*world->pathfinder);
        world->pathfinder->build();
        for (int y = 0; y < pathGridSide; ++y)
            for (int x = 0; x < pathGridSide; ++x)
                world->blockedCells += world->pathfinder->isPassable(x, y) ? 0 : 1;
        world->leafCount = pathGridLeaves(world->pathfinder->getQuadTree()->optimizedRoot);
        world->graph = pathGridBuildGraph(*world->pathfinder);
        world->smallestFactor = *std::min_element(pathGridFactors().begin(), pathGridFactors().end());
        const D3DXVECTOR2 origin(0.0f, 0.0f), unit(1.0f, 0.0f);
        world->treeWeight = MapQuadTree::heuristicWayCost(nullptr, nullptr, &origin, &unit);
        pathGridPickPairs(*world);
        pathGridShared() = std::move(world);
    });
    return *pathGridShared();
}

// Each thread walks all pairs once per iteration, starting at its own offset.
size_t pathGridPairAt(const benchmark::State& state, size_t i, size_t count) {
    const size_t offset =
        static_cast<size_t>(state.thread_index()) * count / static_cast<size_t>(state.threads());
    return (offset + i) % count;
}

// Runs search(tree, query, pair) over all pairs with a query of the process's pool; search
// answers whether it found a way.
template <class Search>
void pathGridRunTree(benchmark::State& state, Search search) {
    const PathGridWorld& world = pathGridWorld();
    const MapQuadTree* tree = world.pathfinder->getQuadTree();
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    QuadTreePathQuery* query = pool->getQuery();
    const size_t count = world.pairs.size();
    int64_t failed = 0;
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
            failed += search(tree, query, world.pairs[pathGridPairAt(state, i, count)]) ? 0 : 1;
    pool->freeQuery(query);
    if (failed != 0)
        state.SkipWithError("a quad-tree search found no way");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

// The game's path request: a QuadTreePath searched with a query of the process's pool, its way
// the chain of leaf centres.
void BM_PathQuadTreeRequest(benchmark::State& state) {
    pathGridRunTree(state, [](const MapQuadTree* tree, QuadTreePathQuery* query, const PathGridPair& pair) {
        QuadTreePath path(tree, pair.from, pair.to, nullptr);
        const bool found = path.findPath(query, false, 0.0f);
        benchmark::DoNotOptimize(path.result->points.data());
        return found;
    });
}

// The same search with the smoothed way that agents walk (MapQuadTree::getWay).
void BM_PathQuadTreeSmoothedWay(benchmark::State& state) {
    std::vector<D3DXVECTOR2> way;
    pathGridRunTree(state, [&way](const MapQuadTree* tree, QuadTreePathQuery* query, const PathGridPair& pair) {
        const bool found = tree->getWay(query, pair.from, pair.to, way, true, false, 0.0f);
        benchmark::DoNotOptimize(way.data());
        return found;
    });
}

// Boost's A* over the eight-neighbour cell graph with the given estimate weight, with this
// thread's property maps, the way read back from the predecessors.
void pathGridRunBoost(benchmark::State& state, float PathGridWorld::*weight) {
    const PathGridWorld& world = pathGridWorld();
    PathGridBoostMaps maps;
    const size_t count = world.pairs.size();
    std::vector<D3DXVECTOR2> way;
    int64_t failed = 0;
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i) {
            const PathGridPair& pair = world.pairs[pathGridPairAt(state, i, count)];
            if (pathGridBoostSearch(world.graph, maps, world.*weight, pair.fromCell, pair.toCell))
                pathGridBoostWay(maps, pair.fromCell, pair.toCell, way);
            else
                ++failed;
            benchmark::DoNotOptimize(way.data());
        }
    if (failed != 0)
        state.SkipWithError("a Boost search found no way");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

// The optimal ways: the estimate never exceeds the price.
void BM_PathBoostGridAStar(benchmark::State& state) {
    pathGridRunBoost(state, &PathGridWorld::smallestFactor);
}

// For reference, not optimal: the quad tree's own weighting of the estimate (9 per cell against
// a price of 1 to 10), to show what the coarser graph gains beyond the greedier estimate.
void BM_PathBoostGridAStarWeighted(benchmark::State& state) {
    pathGridRunBoost(state, &PathGridWorld::treeWeight);
}

int pathGridThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Each search on one thread and on all, timed by the wall clock.
void pathGridRegister() {
    const std::pair<const char*, void (*)(benchmark::State&)> searches[] = {
        {"BM_PathQuadTreeRequest", BM_PathQuadTreeRequest},
        {"BM_PathQuadTreeSmoothedWay", BM_PathQuadTreeSmoothedWay},
        {"BM_PathBoostGridAStar", BM_PathBoostGridAStar},
        {"BM_PathBoostGridAStarWeighted", BM_PathBoostGridAStarWeighted},
    };
    for (const auto& search : searches)
        benchmark::RegisterBenchmark(search.first, search.second)
            ->Threads(1)
            ->Threads(pathGridThreads())
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

// --- the summary ---

// Prints as the console reporter does and keeps the queries per second of every run.
class PathGridReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                qps[{run.run_name.function_name, run.threads}] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 when the run did not take place.
    double rate(const std::string& name, int64_t threads) const {
        const auto found = qps.find({name, threads});
        return found == qps.end() ? 0.0 : found->second;
    }

private:
    std::map<std::pair<std::string, int64_t>, double> qps;
};

struct PathGridRatio {
    double sum = 0.0, max = 0.0;
    int count = 0;
    void add(double ratio) {
        sum += ratio;
        max = std::max(max, ratio);
        ++count;
    }
    double mean() const { return count ? sum / count : 0.0; }
};

void pathGridPrintSpeeds(const PathGridReporter& reporter, const PathGridWorld& world) {
    const int64_t all = pathGridThreads();
    std::fprintf(stderr, "queries per second (%u hardware threads):\n", std::thread::hardware_concurrency());
    const char* const names[] = {"BM_PathQuadTreeRequest", "BM_PathQuadTreeSmoothedWay",
                                 "BM_PathBoostGridAStar", "BM_PathBoostGridAStarWeighted"};
    for (const char* name : names)
        std::fprintf(stderr, "  %-30s 1 thread %8.1f   %lld threads %8.1f\n", name, reporter.rate(name, 1),
                     static_cast<long long>(all), reporter.rate(name, all));
    for (int64_t threads : {int64_t(1), all}) {
        const double boost = reporter.rate("BM_PathBoostGridAStar", threads);
        if (boost <= 0.0)
            continue;
        std::fprintf(
            stderr, "  speed-up over Boost (optimal), %lld thread(s): request %.2fx, smoothed way %.2fx\n",
            static_cast<long long>(threads), reporter.rate("BM_PathQuadTreeRequest", threads) / boost,
            reporter.rate("BM_PathQuadTreeSmoothedWay", threads) / boost);
        const double weighted = reporter.rate("BM_PathBoostGridAStarWeighted", threads);
        if (weighted > 0.0)
            std::fprintf(
                stderr,
                "  speed-up over Boost (weighted %g), %lld thread(s): request %.2fx, smoothed way %.2fx\n",
                static_cast<double>(world.treeWeight), static_cast<long long>(threads),
                reporter.rate("BM_PathQuadTreeRequest", threads) / weighted,
                reporter.rate("BM_PathQuadTreeSmoothedWay", threads) / weighted);
    }
}

void pathGridPrintWays(const PathGridWorld& world) {
    std::fprintf(stderr, "map: %d x %d cells, %.1f%% blocked, %zu leaves in the flat tree\n", pathGridSide,
                 pathGridSide, 100.0 * static_cast<double>(world.blockedCells) / pathGridCells,
                 world.leafCount);
    std::fprintf(stderr,
                 "pairs: %zu (rejected: %d without a leaf, %d unconnected, %d found by Boost only, %d by the "
                 "tree only)\n",
                 world.pairs.size(), world.rejectedNoLeaf, world.rejectedUnconnected, world.rejectedBoostOnly,
                 world.rejectedTreeOnly);
    std::fprintf(stderr, "way price / Boost optimal price (ways priced as walked over the cells):\n");
    std::fprintf(stderr, "  %-16s %6s %12s %10s %10s %10s %10s %10s %10s %8s %9s %9s\n", "reach", "pairs",
                 "boost walked", "chain mean", "chain max", "smooth mean", "smooth max", "weighted", "w. max",
                 "leaves", "cells", "w. cells");
    for (int reach = -1; reach < static_cast<int>(pathGridReaches.size()); ++reach) {
        PathGridRatio boostWalked, chain, smooth, weighted;
        double leaves = 0.0, cells = 0.0, weightedCells = 0.0;
        for (size_t i = 0; i < world.pairs.size(); ++i) {
            if (reach >= 0 && world.pairs[i].reach != reach)
                continue;
            const PathGridPairFigures& f = world.figures[i];
            boostWalked.add(f.boostWalked / f.boostPrice);
            chain.add(f.chainWalked / f.boostPrice);
            smooth.add(f.smoothWalked / f.boostPrice);
            weighted.add(f.weightedPrice / f.boostPrice);
            leaves += f.leavesClosed;
            cells += static_cast<double>(f.cellsExamined);
            weightedCells += static_cast<double>(f.weightedExamined);
        }
        const int n = std::max(1, chain.count);
        std::fprintf(stderr,
                     "  %-16s %6d %12.3f %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %8.0f %9.0f %9.0f\n",
                     reach < 0 ? "all" : pathGridReachNames[reach], chain.count, boostWalked.mean(),
                     chain.mean(), chain.max, smooth.mean(), smooth.max, weighted.mean(), weighted.max,
                     leaves / n, cells / n, weightedCells / n);
    }
    PathGridRatio chainBlocked, smoothBlocked;
    int chainCrossing = 0, smoothCrossing = 0;
    for (const PathGridPairFigures& f : world.figures) {
        chainBlocked.add(f.chainBlocked);
        smoothBlocked.add(f.smoothBlocked);
        chainCrossing += f.chainBlocked > 0.0 ? 1 : 0;
        smoothCrossing += f.smoothBlocked > 0.0 ? 1 : 0;
    }
    std::fprintf(
        stderr,
        "  (boost walked: Boost's way priced as walked, against its edge prices; weighted: Boost with the "
        "tree's estimate weight, edge prices;\n   leaves: mean leaves closed by the quad-tree search; "
        "cells, w. cells: mean cells Boost took from its queue)\n  ways crossing blocked cells: chain %d (at "
        "most %.2f cells of one way), smoothed %d "
        "(at most %.2f cells)\n",
        chainCrossing, chainBlocked.max, smoothCrossing, smoothBlocked.max);
}

} // namespace

int main(int argc, char** argv) {
    pathGridRegister();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PathGridReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const PathGridWorld* world = pathGridShared().get()) {
        pathGridPrintWays(*world);
        pathGridPrintSpeeds(reporter, *world);
    }
    benchmark::Shutdown();
    return 0;
}
