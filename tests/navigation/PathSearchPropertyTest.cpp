// The quad-tree way search on random levels built by the path finder: every found way is a
// chain of edge-sharing leaves over passable cells from the start's leaf to the goal's, its
// smoothed form runs from the start point to the goal point through passable ground, its cost
// stays within the bound the search's estimate allows of the optimum computed here, and goals
// in other regions are refused before any search.
#include "tests/navigation/SlicedTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <queue>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace QNL;
using slicedtest::SlicedMap;
using slicedtest::SlicedMapCase;
using slicedtest::SlicedRoads;

namespace {

// The step factor of an entered cell type, as the search prices it.
double searchPropertyFactor(uint8_t type) {
    return type == 4 ? 1.0 : type == 2 ? 5.0 : 10.0;
}

// The leaf graph of a level, made from the leaves' rectangles alone: two leaves are
// neighbours when they share a piece of an edge. Leaves are whole or half cells.
class SearchPropertyGraph {
public:
    explicit SearchPropertyGraph(const MapQuadTree& tree, int side) : halves(side * 2) {
        collect(tree.optimizedRoot);
        std::vector<int> owner(static_cast<size_t>(halves) * halves, -1);
        for (size_t i = 0; i < leaves.size(); ++i) {
            const QuadRect& r = leaves[i]->rect;
            for (long y = std::lround(r.minY * 2); y < std::lround(r.maxY * 2); ++y)
                for (long x = std::lround(r.minX * 2); x < std::lround(r.maxX * 2); ++x)
                    owner[static_cast<size_t>(x + y * halves)] = static_cast<int>(i);
        }
        neighbours.resize(leaves.size());
        for (int y = 0; y < halves; ++y)
            for (int x = 0; x < halves; ++x) {
                const int a = owner[static_cast<size_t>(x + y * halves)];
                if (a < 0)
                    continue;
                if (x + 1 < halves)
                    link(a, owner[static_cast<size_t>(x + 1 + y * halves)]);
                if (y + 1 < halves)
                    link(a, owner[static_cast<size_t>(x + (y + 1) * halves)]);
            }
        for (std::vector<int>& n : neighbours) {
            std::sort(n.begin(), n.end());
            n.erase(std::unique(n.begin(), n.end()), n.end());
        }
    }

    int indexOf(const QuadTreeOptimized* leaf) const {
        const auto it = index.find(leaf);
        return it == index.end() ? -1 : it->second;
    }

    bool areNeighbours(int a, int b) const {
        return std::binary_search(neighbours[a].begin(), neighbours[a].end(), b);
    }

    // Where the search measures a leaf from: the exact point for the start's and the goal's
    // leaf (unless they are one leaf), the centre for any other.
    D3DXVECTOR2 position(int leaf, int start, int goal, const D3DXVECTOR2& from,
                         const D3DXVECTOR2& to) const {
        if (start != goal && leaf == start)
            return from;
        if (start != goal && leaf == goal)
            return to;
        return leaves[leaf]->center();
    }

    double stepCost(int a, int b, int start, int goal, const D3DXVECTOR2& from, const D3DXVECTOR2& to) const {
        const D3DXVECTOR2 p = position(a, start, goal, from, to), q = position(b, start, goal, from, to);
        return searchPropertyFactor(leaves[b]->cellType) * (std::fabs(p.x - q.x) + std::fabs(p.y - q.y));
    }

    // The cheapest cost from the start's leaf to the goal's (Dijkstra); -1 when unreachable.
    double optimalCost(int start, int goal, const D3DXVECTOR2& from, const D3DXVECTOR2& to) const {
        std::vector<double> best(leaves.size(), -1.0);
        using Entry = std::pair<double, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        best[start] = 0.0;
        open.push({0.0, start});
        while (!open.empty()) {
            const Entry e = open.top();
            open.pop();
            if (e.first > best[e.second])
                continue;
            if (e.second == goal)
                return e.first;
            for (int n : neighbours[e.second]) {
                const double g = e.first + stepCost(e.second, n, start, goal, from, to);
                if (best[n] < 0.0 || g < best[n]) {
                    best[n] = g;
                    open.push({g, n});
                }
            }
        }
        return -1.0;
    }

    std::vector<const QuadTreeOptimized*> leaves;
    std::vector<std::vector<int>> neighbours;

private:
    void collect(const QuadTreeOptimized* node) {
        if (!node)
            return;
        if (!node->childs()) {
            index[node] = static_cast<int>(leaves.size());
            leaves.push_back(node);
            return;
        }
        for (int i = 0; i < 4; ++i)
            collect(node->getChild(i));
    }

    void link(int a, int b) {
        if (b < 0 || a == b)
            return;
        neighbours[a].push_back(b);
        neighbours[b].push_back(a);
    }

    int halves;
    std::unordered_map<const QuadTreeOptimized*, int> index;
};

// The 4-connected regions of the level's passable cells: a label per cell, -1 when blocked.
std::vector<int> searchPropertyRegions(const SlicedMap& map) {
    std::vector<int> labels(map.cellCount(), -1);
    int next = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < map.width; ++y)
        for (int x = 0; x < map.width; ++x) {
            if (!map.open(x, y) || labels[map.index(x, y)] >= 0)
                continue;
            labels[map.index(x, y)] = next;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const std::pair<int, int> c = stack.back();
                stack.pop_back();
                const int around[4][2] = {{c.first - 1, c.second},
                                          {c.first + 1, c.second},
                                          {c.first, c.second - 1},
                                          {c.first, c.second + 1}};
                for (const auto& n : around)
                    if (map.open(n[0], n[1]) && labels[map.index(n[0], n[1])] < 0) {
                        labels[map.index(n[0], n[1])] = next;
                        stack.push_back({n[0], n[1]});
                    }
            }
            ++next;
        }
    return labels;
}

int searchPropertyRegionAt(const SlicedMap& map, const std::vector<int>& regions, const D3DXVECTOR2& p) {
    return regions[map.index(static_cast<int>(p.x), static_cast<int>(p.y))];
}

// The weight by which the search's estimate may overrate the cheapest way on this level.
// Every step costs its factor times a Manhattan distance, and the factor is at least the
// smallest factor fmin of the level's leaf types, so fmin times the Manhattan distance to the
// goal is a consistent estimate (triangle inequality). The search uses 9 times that distance,
// which is the consistent estimate inflated by w = 9 / fmin, or one that is itself consistent
// when fmin >= 9 (no roads: w = 1). A* with a w-inflated consistent estimate that never
// reopens a closed node returns a way of cost at most w times the optimum of the graph it
// searches (and the optimum itself for w = 1). That graph is the leaf graph with leaf
// centres (exact points for the two end leaves), so the optimum is taken over that graph; a
// cell grid's optimum is a different graph whose costs no such bound relates.
double searchPropertyWeight(const SearchPropertyGraph& graph) {
    double fmin = 10.0;
    for (const QuadTreeOptimized* leaf : graph.leaves)
        fmin = std::min(fmin, searchPropertyFactor(leaf->cellType));
    return std::max(1.0, 9.0 / fmin);
}

class PathSearchProperty : public ::testing::TestWithParam<SlicedMapCase> {
protected:
    void SetUp() override {
        map.reset(new SlicedMap(GetParam()));
        graph.reset(new SearchPropertyGraph(map->tree(), GetParam().size));
        regions = searchPropertyRegions(*map);
        query = QuadTreeMapQueryManager::getInstance()->getQuery();
    }
    void TearDown() override {
        QuadTreeMapQueryManager::getInstance()->freeQuery(query);
        graph.reset();
        map.reset();
    }

    // Pairs per level: fewer on the large ones, whose searches are long.
    int pairCount() const { return std::max(8, 2048 / GetParam().size); }

    // Every cell under the leaf is passable, in the grid and of the leaf's type.
    bool leafOverPassableCells(const QuadTreeOptimized* leaf) const {
        const QuadRect& r = leaf->rect;
        for (int y = static_cast<int>(std::floor(r.minY)); y < static_cast<int>(std::ceil(r.maxY)); ++y)
            for (int x = static_cast<int>(std::floor(r.minX)); x < static_cast<int>(std::ceil(r.maxX)); ++x)
                if (!map->open(x, y) || map->type[map->index(x, y)] != leaf->cellType)
                    return false;
        return true;
    }

    // The smoothed way's notion of sight: the line-of-sight march through the leaves steps
    // 0.05 past each leaf border it crosses, so a segment may clip a blocked corner for less
    // than that step. A segment is on the ground when every stretch of it outside the leaves
    // (passable ground) is shorter than the step and a little rounding.
    bool segmentOnGround(const D3DXVECTOR2& a, const D3DXVECTOR2& b, std::string& where) const {
        const float step = 0.005f, allowed = 0.06f;
        const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        const int samples = static_cast<int>(length / step) + 1;
        int off = 0;
        for (int i = 0; i <= samples; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(samples);
            const D3DXVECTOR2 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            off = map->tree().findQuad(p) ? 0 : off + 1;
            if (static_cast<float>(off) * length / static_cast<float>(samples) <= allowed)
                continue;
            std::ostringstream out;
            out << "(" << p.x << ", " << p.y << ") between (" << a.x << ", " << a.y << ") and (" << b.x
                << ", " << b.y << ")";
            where = out.str();
            return false;
        }
        return true;
    }

    std::unique_ptr<SlicedMap> map;
    std::unique_ptr<SearchPropertyGraph> graph;
    std::vector<int> regions;
    QuadTreePathQuery* query = nullptr;
};

TEST_P(PathSearchProperty, foundWaysAreLeafChainsOverPassableCellsWithinTheBoundOfTheOptimum) {
    const double weight = searchPropertyWeight(*graph);
    int found = 0, faults = 0;
    for (int pair = 0; pair < pairCount() && faults < 5; ++pair) {
        const D3DXVECTOR2 from = map->randomOpenPoint(), to = map->randomOpenPoint();
        std::ostringstream what;
        what << "from (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
        SCOPED_TRACE(what.str());
        const bool sameRegion =
            searchPropertyRegionAt(*map, regions, from) == searchPropertyRegionAt(*map, regions, to);
        std::vector<const QuadTreeOptimized*> chain;
        const bool ok = QuadTreeAStar::findWay(map->tree(), *query, from, to, chain);
        query->reset();
        EXPECT_EQ(ok, sameRegion);
        if (!ok) {
            faults += sameRegion ? 1 : 0;
            continue;
        }
        ++found;
        const int start = graph->indexOf(chain.back()), goal = graph->indexOf(chain.front());
        ASSERT_GE(start, 0);
        ASSERT_GE(goal, 0);
        EXPECT_TRUE(chain.back()->rect.contains(from));
        EXPECT_TRUE(chain.front()->rect.contains(to));
        double cost = 0.0;
        for (size_t i = chain.size(); i-- > 0;) {
            const int leaf = graph->indexOf(chain[i]);
            ASSERT_GE(leaf, 0) << "a way leaf is no leaf of the tree";
            if (!leafOverPassableCells(chain[i])) {
                ADD_FAILURE() << "leaf at (" << chain[i]->rect.minX << ", " << chain[i]->rect.minY
                              << ") covers a blocked cell or another type";
                ++faults;
            }
            if (i + 1 < chain.size()) {
                const int previous = graph->indexOf(chain[i + 1]);
                if (!graph->areNeighbours(previous, leaf)) {
                    ADD_FAILURE() << "leaves " << i + 1 << " and " << i << " share no edge";
                    ++faults;
                }
                cost += graph->stepCost(previous, leaf, start, goal, from, to);
            }
        }
        std::vector<const QuadTreeOptimized*> sorted(chain);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a leaf comes twice";

        const double optimum = graph->optimalCost(start, goal, from, to);
        ASSERT_GE(optimum, 0.0);
        const double slack = 1e-4 * (optimum + 1.0);
        EXPECT_GE(cost, optimum - slack);
        EXPECT_LE(cost, weight * optimum + slack) << "weight " << weight;

        // The smoothed way: from the start point to the goal point over passable ground.
        std::vector<D3DXVECTOR2> way;
        ASSERT_TRUE(map->tree().getWay(query, from, to, way, true, false, 0.0f));
        ASSERT_GE(way.size(), 2u);
        EXPECT_EQ(way.front(), to);
        EXPECT_EQ(way.back(), from);
        for (size_t i = 0; i + 1 < way.size(); ++i) {
            std::string where;
            if (!segmentOnGround(way[i], way[i + 1], where)) {
                ADD_FAILURE() << "smoothed way leaves the ground at " << where;
                ++faults;
                break;
            }
        }
    }
    EXPECT_GT(found, 0) << "the level should connect some pairs";
}

TEST_P(PathSearchProperty, goalsInOtherRegionsAreRefusedBeforeAnySearch) {
    // Points inside the closed ring against points outside it, and random pairs of different
    // regions.
    std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> pairs;
    for (int y = map->ringY0 + 1; y < map->ringY0 + map->ringSide - 1; ++y)
        for (int x = map->ringX0 + 1; x < map->ringX0 + map->ringSide - 1; ++x)
            if (map->open(x, y) && pairs.size() < 40)
                pairs.push_back({D3DXVECTOR2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f),
                                 map->randomOpenPointOutsideRing()});
    for (int tries = 0; tries < 2000 && pairs.size() < 100; ++tries) {
        const D3DXVECTOR2 a = map->randomOpenPoint(), b = map->randomOpenPoint();
        if (searchPropertyRegionAt(*map, regions, a) != searchPropertyRegionAt(*map, regions, b))
            pairs.push_back({a, b});
    }
    ASSERT_FALSE(pairs.empty());
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& p : pairs) {
        ASSERT_NE(searchPropertyRegionAt(*map, regions, p.first),
                  searchPropertyRegionAt(*map, regions, p.second));
        const QuadTreeOptimized* a = map->tree().findQuad(p.first);
        const QuadTreeOptimized* b = map->tree().findQuad(p.second);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(MapQuadTree::canWay(a, b));
        std::vector<const QuadTreeOptimized*> chain;
        EXPECT_FALSE(QuadTreeAStar::findWay(map->tree(), *query, p.first, p.second, chain));
        EXPECT_EQ(query->closedCount, 0u) << "refused without expanding a node";
        query->reset();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 1.0) << pairs.size() << " refusals";
}

TEST_P(PathSearchProperty, theTreeNeighboursAreTheLeavesThatShareAnEdge) {
    int faults = 0;
    for (size_t i = 0; i < graph->leaves.size() && faults < 5; ++i) {
        uint32_t count = 0;
        QuadTreeOptimized* const* links = MapQuadTree::getNeighbors(graph->leaves[i], count);
        std::vector<int> got;
        for (uint32_t k = 0; links && k < count; ++k)
            got.push_back(graph->indexOf(links[k]));
        std::sort(got.begin(), got.end());
        if (got != graph->neighbours[i]) {
            const QuadRect& r = graph->leaves[i]->rect;
            ADD_FAILURE() << "leaf at (" << r.minX << ", " << r.minY << ") side " << r.width() << ": "
                          << got.size() << " neighbour links, " << graph->neighbours[i].size()
                          << " edge-sharing leaves";
            ++faults;
        }
    }
}

const SlicedMapCase searchPropertyCases[] = {
    {32, 0.0, SlicedRoads::none, 11},        {32, 0.2, SlicedRoads::roads, 12},
    {32, 0.4, SlicedRoads::stoneRoads, 13},  {64, 0.0, SlicedRoads::stoneRoads, 21},
    {64, 0.1, SlicedRoads::none, 22},        {64, 0.25, SlicedRoads::roads, 23},
    {64, 0.4, SlicedRoads::none, 24},        {128, 0.05, SlicedRoads::roads, 31},
    {128, 0.2, SlicedRoads::stoneRoads, 32}, {128, 0.35, SlicedRoads::none, 33},
    {256, 0.0, SlicedRoads::roads, 41},      {256, 0.15, SlicedRoads::none, 42},
    {256, 0.3, SlicedRoads::stoneRoads, 43}, {256, 0.4, SlicedRoads::roads, 44},
};

INSTANTIATE_TEST_SUITE_P(RandomLevels, PathSearchProperty, ::testing::ValuesIn(searchPropertyCases));

} // namespace
