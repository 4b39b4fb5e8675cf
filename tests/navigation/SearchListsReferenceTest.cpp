// The search's lists against a plain model of them: an open array scanned for the first entry
// of the smallest f, whose freed slot takes the last entry, and a closed array kept sorted by
// node. Whole searches run on random levels and grids with the real query and with the model
// side by side; their ways, results and every list entry must agree, step for step in the
// sliced searches.
#include "tests/navigation/SlicedTestSupport.h"

#include "Navigation/AStar.h"
#include "Navigation/MapGrid.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathQueryManager.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreeOptimized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using slicedtest::SlicedMap;
using slicedtest::SlicedMapCase;
using slicedtest::SlicedRoads;

namespace {

// The lists as plain arrays with linear scans and a sorted insert.
template <typename Node> struct ModelLists {
    using OpenNode = typename PathQuery<Node>::OpenNode;
    using ClosedNode = typename PathQuery<Node>::ClosedNode;

    void push(const OpenNode& entry) { open.push_back(entry); }
    bool pop(OpenNode& out) {
        float best = FLT_MAX;
        size_t chosen = open.size();
        for (size_t i = 0; i < open.size(); ++i)
            if (open[i].f < best) {
                best = open[i].f;
                chosen = i;
            }
        if (chosen == open.size())
            return false;
        out = open[chosen];
        open[chosen] = open.back();
        open.pop_back();
        return true;
    }
    OpenNode* findOpen(Node node) {
        for (OpenNode& entry : open)
            if (entry.node == node)
                return &entry;
        return nullptr;
    }
    void openOrImprove(const OpenNode& entry) {
        if (OpenNode* known = findOpen(entry.node)) {
            if (entry.g < known->g) {
                known->h = entry.h;
                known->g = entry.g;
                known->f = entry.g + entry.h;
                known->parent = entry.parent;
            }
        } else {
            push(entry);
        }
    }
    void close(Node node, Node parent, float f) {
        const auto at = std::upper_bound(closed.begin(), closed.end(), node, [](Node n, const ClosedNode& c) {
            return std::less<Node>()(n, c.node);
        });
        closed.insert(at, ClosedNode{node, parent, f});
    }
    const ClosedNode* findClosed(Node node) const {
        const auto at = std::lower_bound(closed.begin(), closed.end(), node, [](const ClosedNode& c, Node n) {
            return std::less<Node>()(c.node, n);
        });
        return at != closed.end() && at->node == node ? &*at : nullptr;
    }
    bool largest(ClosedNode& out) const {
        float most = 0.0f;
        bool found = false;
        for (const ClosedNode& entry : closed)
            if (entry.f > most) {
                most = entry.f;
                out = entry;
                found = true;
            }
        return found;
    }

    std::vector<OpenNode> open;
    std::vector<ClosedNode> closed;
};

// Bit-exact float equality (NaN included).
bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename Node> bool sameOpen(const typename PathQuery<Node>::OpenNode& a,
                                       const typename PathQuery<Node>::OpenNode& b) {
    return a.node == b.node && a.parent == b.parent && sameFloat(a.g, b.g) && sameFloat(a.h, b.h) &&
           sameFloat(a.f, b.f);
}

// The first difference between the query's lists and the model's; empty when they agree: the
// open list slot by slot, the closed entries by lookup (unless closedEntries is false), and the
// largest closed entry.
template <typename Node>
std::string listDifference(const PathQuery<Node>& query, const ModelLists<Node>& model, bool closedEntries = true) {
    std::ostringstream out;
    if (query.openCount != model.open.size()) {
        out << "open entries " << query.openCount << ", model " << model.open.size();
        return out.str();
    }
    for (uint32_t i = 0; i < query.openCount; ++i)
        if (!sameOpen<Node>(query.openList[i], model.open[i])) {
            out << "open slot " << i << " differs";
            return out.str();
        }
    if (query.closedCount != model.closed.size()) {
        out << "closed entries " << query.closedCount << ", model " << model.closed.size();
        return out.str();
    }
    for (const auto& entry : model.closed) {
        if (!closedEntries)
            break;
        const auto *found = query.findClosed(entry.node), *expected = model.findClosed(entry.node);
        if (!found || found->parent != expected->parent || !sameFloat(found->f, expected->f))
            return "a closed entry differs";
    }
    typename PathQuery<Node>::ClosedNode a{}, b{};
    const bool queryHas = query.findLargestClosed(a), modelHas = model.largest(b);
    if (queryHas != modelHas || (queryHas && (a.node != b.node || a.parent != b.parent)))
        return "the largest closed entry differs";
    return std::string();
}

// The graph views the model search needs, over the same node masters as the real search.
struct ModelTree {
    using Node = const QuadTreeOptimized*;
    using Params = AStarSearchParams<Node>;
    static constexpr uint32_t cap = 0;

    bool toParams(const D3DXVECTOR2& from, const D3DXVECTOR2& to, Params& p) const {
        const QuadRect& root = tree.optimizedRoot->rect;
        if (!root.contains(from) || !root.contains(to))
            return false;
        p = Params{tree.findQuad(from), tree.findQuad(to), 1, 0, 0.0f, from, to};
        return MapQuadTree::canWay(p.startNode, p.goalNode);
    }
    void neighbours(Node node, const Params&, std::vector<Node>& out) const {
        uint32_t count = 0;
        QuadTreeOptimized* const* links = MapQuadTree::getNeighbors(node, count);
        out.assign(links, links ? links + count : links);
    }
    float heuristic(Node node, const Params& p) const {
        return MapQuadTree::heuristicWayCost(node, p.goalNode, p.positionOf(node), p.positionOf(p.goalNode));
    }
    float cost(Node a, Node b, const Params& p) const {
        return MapQuadTree::wayCost(a, b, p.positionOf(a), p.positionOf(b));
    }
    D3DXVECTOR2 centre(Node node) const { return node->center(); }
    float side(Node node) const { return node->rect.width(); }

    const MapQuadTree& tree;
};

struct ModelGrid {
    using Node = int32_t;
    using Params = AStarSearchParams<Node>;
    static constexpr uint32_t cap = MapGrid::closedCellLimit;

    bool toParams(const D3DXVECTOR2& from, const D3DXVECTOR2& to, Params& p) const {
        const auto inside = [](float v, int32_t size) { return v > -1.0f && v < static_cast<float>(size); };
        if (!inside(from.x, grid.getWidth()) || !inside(from.y, grid.getHeight()) ||
            !inside(to.x, grid.getWidth()) || !inside(to.y, grid.getHeight()))
            return false;
        const auto cellAt = [this](const D3DXVECTOR2& v) {
            return static_cast<int32_t>(v.x) + static_cast<int32_t>(v.y) * grid.getWidth();
        };
        p = Params{cellAt(from), cellAt(to), 1, 0, 0.0f, from, to};
        const MapChunk &a = grid.chunk(p.startNode), &b = grid.chunk(p.goalNode);
        if (!a.passable || !b.passable)
            return false;
        return p.startNode == p.goalNode || !grid.isRegionsBuilt() || a.region == b.region;
    }
    void neighbours(Node node, const Params& p, std::vector<Node>& out) const {
        out.clear();
        uint32_t count = 0;
        grid.getNeighbors(node, out, count, p.orthogonalOnly != 0);
    }
    float heuristic(Node node, const Params& p) const {
        return grid.heuristicWayCost(node, p.goalNode, p.orthogonalOnly != 0);
    }
    float cost(Node a, Node b, const Params&) const { return grid.wayCost(a, b); }
    D3DXVECTOR2 centre(Node node) const {
        return D3DXVECTOR2(static_cast<float>(node % grid.getWidth()) + 0.5f,
                           static_cast<float>(node / grid.getWidth()) + 0.5f);
    }
    float side(Node) const { return 1.0f; }

    const MapGrid& grid;
};

// The search written out plainly over the model lists.
template <class Graph> class ModelSearch {
public:
    using Node = typename Graph::Node;
    using Params = typename Graph::Params;
    using OpenNode = typename PathQuery<Node>::OpenNode;

    explicit ModelSearch(const Graph& graph) : graph(graph) {}

    bool findWay(const D3DXVECTOR2& from, const D3DXVECTOR2& to, std::vector<Node>& way, bool limit, float radius) {
        way.clear();
        Params p{};
        if (!graph.toParams(from, to, p))
            return false;
        p.limitByRadius = limit ? 1 : 0;
        p.radiusSq = radius * radius;
        pushStart(p);
        OpenNode current;
        for (;;) {
            if (!lists.pop(current))
                return false;
            if (current.h < 0.01f) {
                lists.close(current.node, current.parent, current.f);
                return walkBack(p.goalNode, way);
            }
            step(current, p);
            if (Graph::cap && lists.closed.size() >= Graph::cap)
                return false;
        }
    }

    bool startFindWay(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        Params p{};
        if (!graph.toParams(from, to, p))
            return false;
        pushStart(p);
        return true;
    }

    int continueFindWay(const D3DXVECTOR2& from, const D3DXVECTOR2& to, std::vector<Node>& way,
                        uint32_t& expansions) {
        const Params p{graph.tree.findQuad(from), graph.tree.findQuad(to), 1, 0, 0.0f, from, to};
        OpenNode current;
        for (;;) {
            if (!lists.pop(current))
                return QuadTreeAStar::noWay;
            if (current.h < 0.01f) {
                lists.close(current.node, current.parent, current.f);
                way.clear();
                return walkBack(p.goalNode, way) ? QuadTreeAStar::wayFound : QuadTreeAStar::noWay;
            }
            step(current, p);
            if (++expansions >= QuadTreeAStar::sliceExpansions)
                return QuadTreeAStar::notFinished;
        }
    }

    D3DXVECTOR2 findFleeNode(const D3DXVECTOR2& from, const D3DXVECTOR2& away, float radius) {
        const QuadRect& root = graph.tree.optimizedRoot->rect;
        if (!root.contains(from) || !root.contains(away))
            return from;
        const Params p{graph.tree.findQuad(from), graph.tree.findQuad(away), 1, 1, radius * radius, from, away};
        if (!p.startNode || !p.goalNode)
            return from;
        pushStart(p);
        OpenNode current;
        while (lists.pop(current))
            step(current, p);
        typename PathQuery<Node>::ClosedNode farthest;
        return lists.largest(farthest) ? graph.centre(farthest.node) : from;
    }

    ModelLists<Node> lists;

private:
    void pushStart(const Params& p) {
        const float h = graph.heuristic(p.startNode, p);
        lists.push(OpenNode{p.startNode, p.startNode, 0.0f, h, h});
    }

    void step(const OpenNode& current, const Params& p) {
        const D3DXVECTOR2 startCentre = p.limitByRadius ? graph.centre(p.startNode) : D3DXVECTOR2(0.0f, 0.0f);
        graph.neighbours(current.node, p, scratch);
        for (const Node next : scratch) {
            if (lists.findClosed(next))
                continue;
            if (p.limitByRadius) {
                const D3DXVECTOR2 c = graph.centre(next);
                const float dx = c.x - startCentre.x, dy = c.y - startCentre.y;
                const float allowance = 0.45f * graph.side(next);
                if (dx * dx + dy * dy > allowance * allowance + p.radiusSq)
                    continue;
            }
            const float h = graph.heuristic(next, p);
            const float g = current.g + graph.cost(current.node, next, p);
            lists.openOrImprove(OpenNode{next, current.node, g, h, g + h});
        }
        lists.close(current.node, current.parent, current.f);
    }

    bool walkBack(Node node, std::vector<Node>& way) const {
        for (;;) {
            const auto* closed = lists.findClosed(node);
            if (!closed)
                return false;
            way.push_back(node);
            if (closed->parent == node)
                return true;
            node = closed->parent;
        }
    }

    const Graph& graph;
    std::vector<Node> scratch;
};

// Random list operations with few distinct costs (many ties), costs the search never picks
// among them: every pop and every slot agree with the model.
TEST(SearchListsAgainstTheModel, randomOperationsPopAndPlaceAsThePlainLists) {
    const float hs[] = {0.0f, 5.0f, 10.0f, FLT_MAX, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto query = std::make_unique<GridPathQuery>();
        ModelLists<int32_t> model;
        const int32_t nodes = seed % 2 ? 40 : 3000;
        int32_t nextNode = 0;
        std::string difference;
        for (int op = 0; op < 6000 && difference.empty(); ++op) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            const float g = static_cast<float>(std::uniform_int_distribution<int>(0, 12)(random));
            const float h = hs[std::uniform_int_distribution<int>(0, seed > 4 ? 5 : 2)(random)];
            if (kind < 5 && model.open.size() + 1 < GridPathQuery::openLimit) {
                // A fresh node, or one seen before: opened, or improved when open.
                const int32_t node = kind < 3 ? nextNode++ % nodes
                                              : std::uniform_int_distribution<int32_t>(0, nodes - 1)(random);
                const GridPathQuery::OpenNode entry{node, op, g, h, g + h};
                query->openOrImprove(entry);
                model.openOrImprove(entry);
            } else if (kind < 9) {
                GridPathQuery::OpenNode a{}, b{};
                const bool queryPopped = query->popBestOpen(a), modelPopped = model.pop(b);
                if (queryPopped != modelPopped || (queryPopped && !sameOpen<int32_t>(a, b)))
                    difference = "pop " + std::to_string(op) + " differs";
            } else {
                // The node of a random open slot goes to the closed list, as a step does.
                if (!model.open.empty()) {
                    const size_t slot = std::uniform_int_distribution<size_t>(0, model.open.size() - 1)(random);
                    const int32_t node = model.open[slot].node;
                    query->insertClosed(node, node, g);
                    model.close(node, node, g);
                }
            }
            // Only a close changes the closed entries: they are all looked up after each close
            // and every fiftieth operation, and at the end.
            if (difference.empty())
                difference = listDifference(*query, model, kind == 9 || op % 50 == 0);
        }
        if (difference.empty())
            difference = listDifference(*query, model);
        EXPECT_EQ(difference, "");
        // An emptied query starts over with an empty index.
        query->reset();
        EXPECT_EQ(query->findOpen(0), nullptr);
        EXPECT_EQ(query->findClosed(0), nullptr);
    }
}

// An open list filled to thousands of entries and drained again, with few distinct costs: each
// pop takes the first slot of the smallest f however far the list has grown.
TEST(SearchListsAgainstTheModel, longOpenListsFillAndDrainAsThePlainLists) {
    const float hs[] = {0.0f, 5.0f, FLT_MAX};
    for (const unsigned seed : {7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto query = std::make_unique<GridPathQuery>();
        ModelLists<int32_t> model;
        int32_t nextNode = 0;
        std::string difference;
        size_t longest = 0;
        for (int op = 0; op < 9000 && difference.empty(); ++op) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            const float g = static_cast<float>(std::uniform_int_distribution<int>(0, 3)(random));
            const float h = hs[std::uniform_int_distribution<int>(0, 2)(random)];
            if (kind < (op < 4500 ? 8 : 2)) {
                const int32_t node = kind % 2 ? nextNode++
                                              : std::uniform_int_distribution<int32_t>(0, nextNode)(random);
                const GridPathQuery::OpenNode entry{node, op, g, h, g + h};
                query->openOrImprove(entry);
                model.openOrImprove(entry);
            } else {
                GridPathQuery::OpenNode a{}, b{};
                const bool queryPopped = query->popBestOpen(a), modelPopped = model.pop(b);
                if (queryPopped != modelPopped || (queryPopped && !sameOpen<int32_t>(a, b)))
                    difference = "pop " + std::to_string(op) + " differs";
            }
            longest = std::max(longest, model.open.size());
            if (difference.empty() && op % 101 == 0)
                difference = listDifference(*query, model);
        }
        EXPECT_EQ(difference, "");
        EXPECT_GT(longest, 1000u);
    }
}

struct ReferenceLevelCase {
    SlicedMapCase level;
    int pairs;
};

std::ostream& operator<<(std::ostream& out, const ReferenceLevelCase& c) {
    return out << c.level << ", " << c.pairs << " pairs";
}

class SearchAgainstTheModel : public ::testing::TestWithParam<ReferenceLevelCase> {
protected:
    void SetUp() override {
        map.reset(new SlicedMap(GetParam().level));
        query = pool.getQuery();
    }
    void TearDown() override {
        pool.freeQuery(query);
        map.reset();
    }

    QuadTreeMapQueryManager& pool = *QuadTreeMapQueryManager::getInstance();
    QuadTreePathQuery* query = nullptr;
    std::unique_ptr<SlicedMap> map;
};

TEST_P(SearchAgainstTheModel, waysRadiusSearchesAndFleeNodesMatchThePlainLists) {
    const ModelTree graph{map->tree()};
    std::uniform_real_distribution<float> radii(1.0f, static_cast<float>(GetParam().level.size) / 3.0f);
    int found = 0;
    for (int pair = 0; pair < GetParam().pairs; ++pair) {
        const D3DXVECTOR2 from = map->randomOpenPoint(), to = map->randomOpenPoint();
        std::ostringstream what;
        what << "pair " << pair << " from (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
        SCOPED_TRACE(what.str());
        const bool limit = pair % 3 == 2;
        const float radius = limit ? radii(map->random) : 0.0f;

        std::vector<const QuadTreeOptimized*> way, expected;
        ModelSearch<ModelTree> model(graph);
        const bool ok = QuadTreeAStar::findWay(map->tree(), *query, from, to, way, limit, radius);
        ASSERT_EQ(ok, model.findWay(from, to, expected, limit, radius));
        EXPECT_EQ(way, expected);
        ASSERT_EQ(listDifference(*query, model.lists), "");
        query->reset();
        found += ok ? 1 : 0;

        ModelSearch<ModelTree> flee(graph);
        const D3DXVECTOR2 point = QuadTreeAStar::findFleeNode(map->tree(), from, to, radius + 2.0f);
        EXPECT_EQ(point, flee.findFleeNode(from, to, radius + 2.0f));
    }
    EXPECT_GT(found, 0);
}

TEST_P(SearchAgainstTheModel, slicedSearchesMatchThePlainListsSliceBySlice) {
    const ModelTree graph{map->tree()};
    std::uniform_int_distribution<uint32_t> sliceSize(1, 400);
    int sliced = 0;
    for (int pair = 0; pair < GetParam().pairs; ++pair) {
        const D3DXVECTOR2 from = map->randomOpenPoint(), to = map->randomOpenPoint();
        std::ostringstream what;
        what << "pair " << pair << " from (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
        SCOPED_TRACE(what.str());
        ModelSearch<ModelTree> model(graph);
        const bool started = QuadTreeAStar::startFindWay(map->tree(), *query, from, to);
        ASSERT_EQ(started, model.startFindWay(from, to));
        std::vector<const QuadTreeOptimized*> way, expected;
        int result = started ? QuadTreeAStar::notFinished : QuadTreeAStar::noWay;
        for (int slice = 0; result == QuadTreeAStar::notFinished; ++slice) {
            // A counter short of the slice's end by a random number of expansions.
            const uint32_t counted = QuadTreeAStar::sliceExpansions - sliceSize(map->random);
            uint32_t expansions = counted, modelExpansions = counted;
            result = QuadTreeAStar::continueFindWay(map->tree(), *query, from, to, way, expansions);
            ASSERT_EQ(result, model.continueFindWay(from, to, expected, modelExpansions)) << "slice " << slice;
            ASSERT_EQ(expansions, modelExpansions) << "slice " << slice;
            ASSERT_EQ(listDifference(*query, model.lists), "") << "slice " << slice;
            sliced += slice > 0 ? 1 : 0;
        }
        EXPECT_EQ(way, expected);
        query->reset();
    }
    EXPECT_GT(sliced, 0) << "some searches should take several slices";
}

const ReferenceLevelCase referenceLevelCases[] = {
    {{32, 0.0, SlicedRoads::none, 101}, 40},        {{32, 0.3, SlicedRoads::roads, 102}, 40},
    {{64, 0.1, SlicedRoads::stoneRoads, 103}, 30},  {{64, 0.35, SlicedRoads::none, 104}, 30},
    {{128, 0.0, SlicedRoads::roads, 105}, 16},      {{128, 0.2, SlicedRoads::stoneRoads, 106}, 16},
    {{256, 0.1, SlicedRoads::none, 107}, 8},        {{256, 0.3, SlicedRoads::roads, 108}, 8},
};

INSTANTIATE_TEST_SUITE_P(RandomLevels, SearchAgainstTheModel, ::testing::ValuesIn(referenceLevelCases));

struct ReferenceGridCase {
    int width, height;
    double blocked, dear; // shares of blocked cells and of cells of a dear type
    bool regions;         // regions labelled (else unreachable goals flood up to the cap)
    unsigned seed;
};

std::ostream& operator<<(std::ostream& out, const ReferenceGridCase& c) {
    return out << c.width << " x " << c.height << " blocked " << c.blocked << " dear " << c.dear << " regions "
               << c.regions << " seed " << c.seed;
}

class GridSearchAgainstTheModel : public ::testing::TestWithParam<ReferenceGridCase> {};

TEST_P(GridSearchAgainstTheModel, gridWaysMatchThePlainLists) {
    const ReferenceGridCase& c = GetParam();
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    MapGrid grid(c.width, c.height);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            grid.chunk(x, y).passable = share(random) >= c.blocked ? 1 : 0;
            grid.chunk(x, y).type = share(random) < c.dear ? PathfindingA::cellBuilding : PathfindingA::cellFree;
        }
    if (c.regions)
        grid.build();
    const ModelGrid graph{grid};
    GridPathQueryManager pool;
    GridPathQuery* query = pool.getQuery();
    std::uniform_real_distribution<float> xs(0.0f, static_cast<float>(c.width)), ys(0.0f, static_cast<float>(c.height));
    int found = 0;
    for (int pair = 0; pair < 24; ++pair) {
        const D3DXVECTOR2 from(xs(random), ys(random)), to(xs(random), ys(random));
        std::ostringstream what;
        what << "pair " << pair << " from (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
        SCOPED_TRACE(what.str());
        std::vector<int32_t> way, expected;
        ModelSearch<ModelGrid> model(graph);
        const bool ok = GridAStar::findWay(grid, *query, from, to, way);
        ASSERT_EQ(ok, model.findWay(from, to, expected, false, 0.0f));
        EXPECT_EQ(way, expected);
        ASSERT_EQ(listDifference(*query, model.lists), "");
        query->reset();
        found += ok ? 1 : 0;
    }
    pool.freeQuery(query);
    EXPECT_GT(found, 0);
}

const ReferenceGridCase referenceGridCases[] = {
    {24, 24, 0.0, 0.0, false, 201},  {40, 30, 0.2, 0.1, true, 202},   {64, 64, 0.3, 0.3, true, 203},
    {120, 90, 0.1, 0.2, false, 204}, {150, 150, 0.35, 0.0, false, 205},
};

INSTANTIATE_TEST_SUITE_P(RandomGrids, GridSearchAgainstTheModel, ::testing::ValuesIn(referenceGridCases));

} // namespace
