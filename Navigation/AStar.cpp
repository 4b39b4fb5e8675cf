#include "Navigation/AStar.h"

#include "Navigation/MapGrid.h"
#include "Navigation/MapQuadTree.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

#include <cmath>

namespace QNL {

// The flat quad tree: its leaves' own neighbour arrays, the tree's step costs and estimate
// measured from the exact points where given, and the half-open root rectangle as bounds.
template <> struct AStarNodeMaster<MapQuadTree> {
    using Node = const QuadTreeOptimized*;
    // No cap on closed nodes: only the query's capacities.
    static constexpr uint32_t closedCap = 0;

    static bool inBounds(const MapQuadTree& tree, const D3DXVECTOR2& point) {
        const QuadTreeOptimized* root = tree.optimizedRoot;
        return root && root->rect.contains(point);
    }
    static Node nodeOf(const MapQuadTree& tree, const D3DXVECTOR2& point) { return tree.findQuad(point); }
    static bool hasNode(Node node) { return node != nullptr; }
    static bool reachable(const MapQuadTree&, Node start, Node goal) { return MapQuadTree::canWay(start, goal); }
    static void checkCurrent(Node node) {
        if (!node)
            QLOG_STOP << "ERROR! doSearchStep have bad nodeMaster";
    }
    static void checkNeighbor(Node node) {
        if (!node)
            QLOG_STOP << "ERROR! neighborNode have bad nodeMaster";
    }
    // The leaf's links as MapQuadTree::getNeighbors gives them (node is never null here).
    template <class Visit>
    static void forEachNeighbor(const MapQuadTree&, Node node, const AStarSearchParams<Node>&, Visit&& visit) {
        const uint32_t count = node->neighborCount;
        if (count == 0)
            return;
        QuadTreeOptimized* const* neighbors = node->neighborLinks();
        for (uint32_t i = 0; i < count; ++i)
            visit(static_cast<Node>(neighbors[i]));
    }
    static float heuristic(const MapQuadTree&, Node node, const AStarSearchParams<Node>& params) {
        return MapQuadTree::heuristicWayCost(node, params.goalNode, params.positionOf(node),
                                             params.positionOf(params.goalNode));
    }
    static float wayCost(const MapQuadTree&, Node from, Node to, const AStarSearchParams<Node>& params) {
        return MapQuadTree::wayCost(from, to, params.positionOf(from), params.positionOf(to));
    }

    // The costs of one expansion step from one node, computed in line as heuristicWayCost and
    // wayCost do (same operations, same results): the node's point is taken once, each
    // neighbour's once for its step cost and estimate. Without a goal leaf or point the estimate
    // goes through heuristicWayCost, which stops the program with its log line.
    class StepCosts {
    public:
        // A neighbour with the point its costs are measured from.
        struct Neighbour {
            Node node;
            D3DXVECTOR2 point;
        };

        // from is the expanded leaf (never null).
        StepCosts(const MapQuadTree& tree, const AStarSearchParams<Node>& params, Node from)
            : tree_(tree), params_(params) {
            const D3DXVECTOR2* goalPoint = params.positionOf(params.goalNode);
            inLine_ = goalPoint || params.goalNode;
            if (inLine_)
                goalPoint_ = goalPoint ? *goalPoint : params.goalNode->center();
            from_ = pointOf(from);
        }
        // Whether heuristic() may be skipped for a neighbour that is not opened or improved.
        bool lazyHeuristic() const { return inLine_; }
        // next is a leaf of the search (never null).
        Neighbour neighbour(Node next) const { return Neighbour{next, pointOf(next)}; }
        float heuristic(const Neighbour& to) const {
            if (!inLine_)
                return AStarNodeMaster::heuristic(tree_, to.node, params_);
            const float distance = std::fabs(to.point.x - goalPoint_.x) + std::fabs(to.point.y - goalPoint_.y);
            return 9.0f * distance;
        }
        float wayCost(const Neighbour& to) const {
            const float distance = std::fabs(from_.x - to.point.x) + std::fabs(from_.y - to.point.y);
            return stepFactor(to.node->cellType) * distance;
        }

    private:
        D3DXVECTOR2 pointOf(Node node) const {
            const D3DXVECTOR2* point = params_.positionOf(node);
            return point ? *point : node->center();
        }
        static float stepFactor(uint8_t cellType) {
            return cellType == 4 ? 1.0f : cellType == 2 ? 5.0f : 10.0f;
        }

        const MapQuadTree& tree_;
        const AStarSearchParams<Node>& params_;
        D3DXVECTOR2 goalPoint_{0.0f, 0.0f};
        D3DXVECTOR2 from_{0.0f, 0.0f};
        bool inLine_ = false;
    };
    static D3DXVECTOR2 centre(const MapQuadTree&, Node node) { return node->center(); }
    static float side(const MapQuadTree&, Node node) { return node->rect.width(); }
};

// The path grid: a node is a cell's index x + y * width; points are truncated toward zero to
// their cells. Neighbours come into a scratch vector per step; a search gives up at 7000
// closed cells.
template <> struct AStarNodeMaster<MapGrid> {
    using Node = int32_t;
    static constexpr uint32_t closedCap = MapGrid::closedCellLimit;

    static bool cellOf(float value, int32_t size, int32_t& cell) {
        if (!(value > -1.0f && value < static_cast<float>(size)))
            return false;
        cell = static_cast<int32_t>(value);
        return true;
    }
    static bool inBounds(const MapGrid& grid, const D3DXVECTOR2& point) {
        int32_t x = 0, y = 0;
        return cellOf(point.x, grid.getWidth(), x) && cellOf(point.y, grid.getHeight(), y);
    }
    static Node nodeOf(const MapGrid& grid, const D3DXVECTOR2& point) {
        return static_cast<int32_t>(point.x) + static_cast<int32_t>(point.y) * grid.getWidth();
    }
    static bool hasNode(Node) { return true; }
    static bool reachable(const MapGrid& grid, Node start, Node goal) {
        const MapChunk& goalChunk = grid.chunk(goal);
        const MapChunk& startChunk = grid.chunk(start);
        if (!goalChunk.passable || !startChunk.passable)
            return false;
        return start == goal || !grid.isRegionsBuilt() || goalChunk.region == startChunk.region;
    }
    static void checkCurrent(Node) {}
    static void checkNeighbor(Node) {}
    template <class Visit>
    static void forEachNeighbor(const MapGrid& grid, Node node, const AStarSearchParams<Node>& params,
                                Visit&& visit) {
        std::vector<int32_t> scratch;
        uint32_t count = 0;
        grid.getNeighbors(node, scratch, count, params.orthogonalOnly != 0);
        for (uint32_t i = 0; i < count; ++i)
            visit(scratch[i]);
    }
    static float heuristic(const MapGrid& grid, Node node, const AStarSearchParams<Node>& params) {
        return grid.heuristicWayCost(node, params.goalNode, params.orthogonalOnly != 0);
    }
    static float wayCost(const MapGrid& grid, Node from, Node to, const AStarSearchParams<Node>&) {
        return grid.wayCost(from, to);
    }

    // The costs of one expansion step from one cell: the grid's own functions, which never stop.
    class StepCosts {
    public:
        using Neighbour = Node;

        StepCosts(const MapGrid& grid, const AStarSearchParams<Node>& params, Node from)
            : grid_(grid), params_(params), from_(from) {}
        bool lazyHeuristic() const { return true; }
        Neighbour neighbour(Node next) const { return next; }
        float heuristic(Node node) const { return AStarNodeMaster::heuristic(grid_, node, params_); }
        float wayCost(Node to) const { return grid_.wayCost(from_, to); }

    private:
        const MapGrid& grid_;
        const AStarSearchParams<Node>& params_;
        const Node from_;
    };
    static D3DXVECTOR2 centre(const MapGrid& grid, Node node) {
        return D3DXVECTOR2(static_cast<float>(node % grid.getWidth()) + 0.5f,
                           static_cast<float>(node / grid.getWidth()) + 0.5f);
    }
    static float side(const MapGrid&, Node) { return 1.0f; }
};

template <typename Node, class NodeMaster>
bool AStar<Node, NodeMaster>::pointsToParams(const NodeMaster& master, const D3DXVECTOR2& from,
                                             const D3DXVECTOR2& to, SearchParams& params) {
    using Graph = AStarNodeMaster<NodeMaster>;
    if (!Graph::inBounds(master, from) || !Graph::inBounds(master, to))
        return false;
    params.startNode = Graph::nodeOf(master, from);
    params.goalNode = Graph::nodeOf(master, to);
    params.orthogonalOnly = 1;
    params.limitByRadius = 0;
    params.radiusSq = 0.0f;
    params.startPos = from;
    params.goalPos = to;
    return Graph::reachable(master, params.startNode, params.goalNode);
}

template <typename Node, class NodeMaster>
void AStar<Node, NodeMaster>::pushStart(const NodeMaster& master, Query& query, const SearchParams& params) {
    const float h = AStarNodeMaster<NodeMaster>::heuristic(master, params.startNode, params);
    query.pushOpen(OpenNode{params.startNode, params.startNode, 0.0f, h, h});
}

// The parent links from the goal back to the start, which is its own parent.
template <typename Node, class NodeMaster>
bool AStar<Node, NodeMaster>::walkBack(const Query& query, Node goal, std::vector<Node>& way) {
    Node node = goal;
    for (;;) {
        const typename Query::ClosedNode* closed = query.findClosed(node);
        if (!closed)
            return false;
        way.push_back(node);
        if (closed->parent == node)
            return true;
        node = closed->parent;
    }
}

template <typename Node, class NodeMaster>
bool AStar<Node, NodeMaster>::doSearchStep(const NodeMaster& master, Query& query, const OpenNode& current,
                                           const SearchParams& params) {
    using Graph = AStarNodeMaster<NodeMaster>;
    QNL_CHECK_BUILDING_STATE();
    Graph::checkCurrent(current.node);
    // The radius limit keeps to a disc around the start node. A continued search rebuilds its
    // start node from its start point, which may lie in no node: nothing to measure from then.
    const bool limited = params.limitByRadius && Graph::hasNode(params.startNode);
    const D3DXVECTOR2 startCentre = limited ? Graph::centre(master, params.startNode) : D3DXVECTOR2(0.0f, 0.0f);
    const typename Graph::StepCosts costs(master, params, current.node);
    // In line: a call per neighbour would cost as much as the visit.
    Graph::forEachNeighbor(master, current.node, params, [&](Node next) __attribute__((always_inline)) {
        const uint32_t known = query.lookup(next);
        if (query.closedAt(known))
            return;
        Graph::checkNeighbor(next);
        if (limited) {
            const D3DXVECTOR2 centre = Graph::centre(master, next);
            const float dx = centre.x - startCentre.x, dy = centre.y - startCentre.y;
            const float allowance = 0.45f * Graph::side(master, next);
            if (dx * dx + dy * dy > allowance * allowance + params.radiusSq)
                return;
        }
        const typename Graph::StepCosts::Neighbour to = costs.neighbour(next);
        // The estimate only for a node that is opened or improved: an open node keeps its own.
        const bool lazy = costs.lazyHeuristic();
        const float eagerH = lazy ? 0.0f : costs.heuristic(to);
        const float g = current.g + costs.wayCost(to);
        if (!query.opensOrImproves(known, g))
            return;
        const float h = lazy ? costs.heuristic(to) : eagerH;
        query.openOrImprove(OpenNode{next, current.node, g, h, g + h}, known);
    });
    query.insertClosed(current.node, current.parent, current.f);
    return true;
}

template <typename Node, class NodeMaster>
bool AStar<Node, NodeMaster>::findWay(const NodeMaster& master, Query& query, const D3DXVECTOR2& from,
                                      const D3DXVECTOR2& to, std::vector<Node>& way, bool limitByRadius,
                                      float radius) {
    using Graph = AStarNodeMaster<NodeMaster>;
    QNL_CHECK_BUILDING_STATE();
    bool found = false;
    guardedStep(QNL_HERE, "findWay", [&] {
        way.clear();
        SearchParams params{};
        if (!pointsToParams(master, from, to, params))
            return;
        params.limitByRadius = limitByRadius ? 1 : 0;
        params.radiusSq = radius * radius;
        pushStart(master, query, params);
        OpenNode current;
        for (;;) {
            if (!query.popBestOpen(current))
                return;
            if (current.h < 0.01f) {
                query.insertClosed(current.node, current.parent, current.f);
                break;
            }
            doSearchStep(master, query, current, params);
            if (Graph::closedCap && query.closedCount >= Graph::closedCap)
                return;
        }
        found = walkBack(query, params.goalNode, way);
    });
    return found;
}

template <typename Node, class NodeMaster>
D3DXVECTOR2 AStar<Node, NodeMaster>::findFleeNode(const NodeMaster& master, const D3DXVECTOR2& from,
                                                  const D3DXVECTOR2& away, float radius) {
    using Graph = AStarNodeMaster<NodeMaster>;
    QNL_CHECK_BUILDING_STATE();
    if (!Graph::inBounds(master, from) || !Graph::inBounds(master, away))
        return from;
    const SearchParams params{Graph::nodeOf(master, from), Graph::nodeOf(master, away), 1, 1, radius * radius, from,
                              away};
    if (!Graph::hasNode(params.startNode) || !Graph::hasNode(params.goalNode))
        return from;
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    Query* query = pool->getQuery();
    pushStart(master, *query, params);
    OpenNode current;
    while (query->popBestOpen(current))
        doSearchStep(master, *query, current, params);
    D3DXVECTOR2 result = from;
    typename Query::ClosedNode farthest;
    if (query->findLargestClosed(farthest))
        result = Graph::centre(master, farthest.node);
    pool->freeQuery(query);
    return result;
}

template <typename Node, class NodeMaster>
bool AStar<Node, NodeMaster>::startFindWay(const NodeMaster& master, Query& query, const D3DXVECTOR2& from,
                                           const D3DXVECTOR2& to) {
    QNL_CHECK_BUILDING_STATE();
    SearchParams params{};
    if (!pointsToParams(master, from, to, params))
        return false;
    pushStart(master, query, params);
    return true;
}

template <typename Node, class NodeMaster>
int AStar<Node, NodeMaster>::continueFindWay(const NodeMaster& master, Query& query, const D3DXVECTOR2& from,
                                             const D3DXVECTOR2& to, std::vector<Node>& way,
                                             uint32_t& expansions) {
    using Graph = AStarNodeMaster<NodeMaster>;
    QNL_CHECK_BUILDING_STATE();
    const SearchParams params{Graph::nodeOf(master, from), Graph::nodeOf(master, to), 1, 0, 0.0f, from, to};
    OpenNode current;
    for (;;) {
        if (!query.popBestOpen(current))
            return noWay;
        if (current.h < 0.01f) {
            query.insertClosed(current.node, current.parent, current.f);
            way.clear();
            return walkBack(query, params.goalNode, way) ? wayFound : noWay;
        }
        doSearchStep(master, query, current, params);
        if (++expansions >= sliceExpansions)
            return notFinished;
    }
}

template class AStar<const QuadTreeOptimized*, MapQuadTree>;
template bool AStar<int32_t, MapGrid>::findWay(const MapGrid&, Query&, const D3DXVECTOR2&, const D3DXVECTOR2&,
                                               std::vector<int32_t>&, bool, float);
template bool AStar<int32_t, MapGrid>::doSearchStep(const MapGrid&, Query&, const OpenNode&,
                                                    const SearchParams&);

} // namespace QNL
