#include "Navigation/AStar.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

namespace QNL {

namespace {

struct SearchParams {
    const QuadTreeOptimized* startNode;
    const QuadTreeOptimized* goalNode;
    bool limitByRadius;
    float radiusSq;
    D3DXVECTOR2 startPos;
    D3DXVECTOR2 goalPos;

    // The real points stand for the start and goal leaves, unless both lie in one leaf.
    const D3DXVECTOR2* positionOf(const QuadTreeOptimized* node) const {
        if (startNode == goalNode)
            return nullptr;
        if (node == startNode)
            return &startPos;
        if (node == goalNode)
            return &goalPos;
        return nullptr;
    }
};

// Expands one open entry over its neighbour leaves, then closes it. A closed leaf is never
// reopened.
void doSearchStep(PathQuery& query, const PathQuery::OpenNode& current, const SearchParams& params) {
    QNL_CHECK_BUILDING_STATE();
    if (!current.node)
        QLOG_STOP << "ERROR! doSearchStep have bad nodeMaster";
    uint32_t count = 0;
    QuadTreeOptimized* const* neighbors = MapQuadTree::getNeighbors(current.node, count);
    const D3DXVECTOR2 startCentre = params.startNode->center();
    for (uint32_t i = 0; neighbors && i < count; ++i) {
        const QuadTreeOptimized* next = neighbors[i];
        if (query.findClosed(next))
            continue;
        if (!next)
            QLOG_STOP << "ERROR! neighborNode have bad nodeMaster";
        if (params.limitByRadius) {
            const D3DXVECTOR2 centre = next->center();
            const float dx = centre.x - startCentre.x, dy = centre.y - startCentre.y;
            const float allowance = 0.45f * next->rect.width();
            if (dx * dx + dy * dy > allowance * allowance + params.radiusSq)
                continue;
        }
        const float h = MapQuadTree::heuristicWayCost(next, params.goalNode, params.positionOf(next),
                                                      params.positionOf(params.goalNode));
        const float g = current.g + MapQuadTree::wayCost(current.node, next, params.positionOf(current.node),
                                                         params.positionOf(next));
        if (PathQuery::OpenNode* open = query.findOpen(next)) {
            if (g < open->g) {
                open->h = h;
                open->g = g;
                open->f = g + h;
                open->parent = current.node;
            }
        } else {
            query.pushOpen(PathQuery::OpenNode{next, current.node, g, h, g + h});
        }
    }
    query.insertClosed(current.node, current.parent, current.f);
}

void pushStart(PathQuery& query, const SearchParams& params) {
    const float h =
        MapQuadTree::heuristicWayCost(params.startNode, params.goalNode, params.positionOf(params.startNode),
                                      params.positionOf(params.goalNode));
    query.pushOpen(PathQuery::OpenNode{params.startNode, params.startNode, 0.0f, h, h});
}

} // namespace

bool findWay(const MapQuadTree& tree, PathQuery& query, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
             std::vector<const QuadTreeOptimized*>& way, bool limitByRadius, float radius) {
    QNL_CHECK_BUILDING_STATE();
    bool found = false;
    guardedStep(QNL_HERE, "findWay", [&] {
        way.clear();
        const QuadTreeOptimized* root = tree.optimizedRoot;
        if (!root || !root->rect.contains(from) || !root->rect.contains(to))
            return;
        SearchParams params{tree.findQuad(from), tree.findQuad(to), limitByRadius, radius * radius, from, to};
        if (!MapQuadTree::canWay(params.startNode, params.goalNode))
            return;
        pushStart(query, params);
        PathQuery::OpenNode current;
        for (;;) {
            if (!query.popBestOpen(current))
                return;
            if (current.h < 0.01f) {
                query.insertClosed(current.node, current.parent, current.f);
                break;
            }
            doSearchStep(query, current, params);
        }
        // The parent links from the goal back to the start, which is its own parent.
        const QuadTreeOptimized* node = params.goalNode;
        for (;;) {
            const PathQuery::ClosedNode* closed = query.findClosed(node);
            if (!closed)
                return;
            way.push_back(node);
            if (closed->parent == node)
                break;
            node = closed->parent;
        }
        found = true;
    });
    return found;
}

D3DXVECTOR2 findFleePoint(const MapQuadTree& tree, const D3DXVECTOR2& from, const D3DXVECTOR2& away,
                          float distance) {
    QNL_CHECK_BUILDING_STATE();
    const QuadTreeOptimized* root = tree.optimizedRoot;
    if (!root || !root->rect.contains(from) || !root->rect.contains(away))
        return from;
    const SearchParams params{
        tree.findQuad(from), tree.findQuad(away), true, distance * distance, from, away};
    if (!params.startNode || !params.goalNode)
        return from;
    PathQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    PathQuery* query = pool->getQuery();
    pushStart(*query, params);
    PathQuery::OpenNode current;
    while (query->popBestOpen(current))
        doSearchStep(*query, current, params);
    D3DXVECTOR2 result = from;
    PathQuery::ClosedNode farthest;
    if (query->findLargestClosed(farthest))
        result = farthest.node->center();
    pool->freeQuery(query);
    return result;
}

} // namespace QNL
