// The A* search of the navigation library, written once over a node type and the graph that
// knows the nodes (its node master): the neighbours of a node, the step costs, the estimate to
// the goal, the node of a point and the reachability test come from AStarNodeMaster<Master>.
// All working memory of a search is its query's two lists. The quad-tree instance
// (QuadTreeAStar) also floods for flee points and runs searches in slices; the grid instance
// (GridAStar) searches with 4 neighbours and gives up at 7000 closed cells.
//
// Threads: any number of searches at once, each with its own query; the graph is only read,
// and a search that meets the path finder's building state stops the program.
#pragma once

#include "Navigation/PathQuery.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

class MapGrid;
class MapQuadTree;
class QuadTreeOptimized;

// What the search asks of one kind of graph; specialised per node master.
template <class NodeMaster> struct AStarNodeMaster;

// The parameters every expansion step of one search gets.
template <typename Node> struct AStarSearchParams {
    Node startNode;
    Node goalNode;
    // The grid: the 4-neighbourhood and the doubled estimate; the quad tree ignores it.
    uint8_t orthogonalOnly;
    // Keep the search on a disc around the start.
    uint8_t limitByRadius;
    float radiusSq;
    D3DXVECTOR2 startPos;
    D3DXVECTOR2 goalPos;

    // The exact points stand for the start and goal nodes, unless both are one node.
    const D3DXVECTOR2* positionOf(Node node) const {
        if (startNode == goalNode)
            return nullptr;
        if (node == startNode)
            return &startPos;
        if (node == goalNode)
            return &goalPos;
        return nullptr;
    }
};

template <typename Node, class NodeMaster> class AStar {
public:
    using Query = PathQuery<Node>;
    using OpenNode = typename Query::OpenNode;
    using SearchParams = AStarSearchParams<Node>;

    // Results of continueFindWay.
    enum SliceResult : int { notFinished = 0, wayFound = 1, noWay = 2 };
    // A slice returns once the caller's counter reaches this many expansions.
    static constexpr uint32_t sliceExpansions = 2000;

    // The nodes of a way from `from` to `to` into way (emptied first), the goal's node first
    // and the start's last. False when a point is out of bounds or in no node, the two are
    // not connected, the search runs dry (or, with limitByRadius, finds no way within radius
    // of the start) or hits the graph's cap of closed nodes; a broken parent walk returns
    // false with the nodes walked so far. The query must be empty; its lists keep the
    // search's entries for the caller to reset.
    static bool findWay(const NodeMaster& master, Query& query, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                        std::vector<Node>& way, bool limitByRadius = false, float radius = 0.0f);
    // Expands one open entry over its neighbours, then closes it; a closed node is never
    // reopened. The radius limit applies only when params has a start node. Returns true.
    static bool doSearchStep(const NodeMaster& master, Query& query, const OpenNode& current,
                             const SearchParams& params);

    // Quad tree only: floods every node reachable within radius of from's node with a query
    // of the process's pool and returns the centre of the closed node of the largest f (far by
    // way from the start and from away); from itself when a point lies off the tree or in no
    // node, or nothing was closed with a positive f.
    static D3DXVECTOR2 findFleeNode(const NodeMaster& master, const D3DXVECTOR2& from, const D3DXVECTOR2& away,
                                    float radius);
    // Quad tree only, a search in slices: startFindWay checks the points as findWay does and
    // pushes the start into the (empty) query; each continueFindWay expands until the caller's
    // expansions counter reaches sliceExpansions (notFinished), the goal is reached (wayFound,
    // way filled as by findWay) or the open list runs dry or the walk breaks (noWay). The
    // caller owns and resets the counter.
    static bool startFindWay(const NodeMaster& master, Query& query, const D3DXVECTOR2& from,
                             const D3DXVECTOR2& to);
    static int continueFindWay(const NodeMaster& master, Query& query, const D3DXVECTOR2& from,
                               const D3DXVECTOR2& to, std::vector<Node>& way, uint32_t& expansions);

private:
    static void pushStart(const NodeMaster& master, Query& query, const SearchParams& params);
    static bool walkBack(const Query& query, Node goal, std::vector<Node>& way);
    static bool pointsToParams(const NodeMaster& master, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                               SearchParams& params);
};

// The search over the flat quad tree; a node is a record's address.
using QuadTreeAStar = AStar<const QuadTreeOptimized*, MapQuadTree>;

extern template class AStar<const QuadTreeOptimized*, MapQuadTree>;

// The search over the path grid (findWay and doSearchStep); a node is a cell's index.
using GridAStar = AStar<int32_t, MapGrid>;

} // namespace QNL
