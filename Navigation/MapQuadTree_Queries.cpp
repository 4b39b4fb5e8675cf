// Point queries and reachability on the flat tree.
#include "Navigation/MapQuadTree.h"

#include "Navigation/AStar.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

D3DXVECTOR2 MapQuadTree::getNearestNodePoint(const QuadTreeOptimized* node, const D3DXVECTOR2& point,
                                             float inset) {
    D3DXVECTOR2 result = point;
    guardedStep(QNL_HERE, "MapQuadTree.getNearestNodePoint", [&] {
        if (!node)
            return;
        const QuadRect& r = node->rect;
        float x = std::max(r.minX, std::min(point.x, r.maxX));
        float y = std::max(r.minY, std::min(point.y, r.maxY));
        // The edge distances of the clamped point, taken before it moves.
        const float dx0 = std::fabs(x - r.minX), dx1 = std::fabs(x - r.maxX);
        const float dy0 = std::fabs(y - r.minY), dy1 = std::fabs(y - r.maxY);
        if (dx0 < 0.01f)
            x += inset;
        if (dx1 < 0.01f)
            x -= inset;
        if (dy0 < 0.01f)
            y += inset;
        if (dy1 < 0.01f)
            y -= inset;
        result = D3DXVECTOR2(x, y);
    });
    return result;
}

const QuadTreeOptimized* MapQuadTree::findNearestNode(float radius, const D3DXVECTOR2& point,
                                                      D3DXVECTOR2* out, uint32_t mask, float inset) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    const QuadTreeOptimized* best = nullptr;
    guardedStep(QNL_HERE, "MapQuadTree.findNearestNode", [&] {
        if (out)
            *out = point;
        if (!optimizedRoot)
            return;
        const QuadTreeOptimized* under = optimizedRoot->findQuad(point);
        if (under && (under->cellType & mask) != 0) {
            best = under;
            return;
        }
        std::vector<const QuadTreeOptimized*> leaves;
        optimizedRoot->findQuads(
            QuadRect(point.x - radius, point.y - radius, point.x + radius, point.y + radius), leaves, mask);
        float bestDistance = FLT_MAX;
        for (const QuadTreeOptimized* leaf : leaves) {
            const D3DXVECTOR2 p = getNearestNodePoint(leaf, point, inset);
            const float dx = point.x - p.x, dy = point.y - p.y;
            const float d = dx * dx + dy * dy;
            if (d < bestDistance) {
                best = leaf;
                bestDistance = d;
                if (out)
                    *out = p;
            }
        }
    });
    return best;
}

bool MapQuadTree::findRandomPoint(D3DXVECTOR2& out, const D3DXVECTOR2& min, const D3DXVECTOR2& max,
                                  uint32_t mask) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    bool found = false;
    guardedStep(QNL_HERE, "MapQuadTree.findRandomPoint", [&] {
        if (!optimizedRoot)
            return;
        std::vector<const QuadTreeOptimized*> leaves;
        optimizedRoot->findQuads(QuadRect(min.x, min.y, max.x, max.y), leaves, mask);
        if (leaves.empty())
            return;
        const QuadTreeOptimized* leaf = leaves[static_cast<unsigned>(randomNumber()) % leaves.size()];
        const float loX = std::max(min.x, leaf->rect.minX), loY = std::max(min.y, leaf->rect.minY);
        const float hiX = std::min(max.x, leaf->rect.maxX), hiY = std::min(max.y, leaf->rect.maxY);
        const float w = hiX - loX - 0.1f, h = hiY - loY - 0.1f;
        const float fx = static_cast<float>(randomNumber() % 101) * 0.01f;
        const float fy = static_cast<float>(randomNumber() % 101) * 0.01f;
        out = D3DXVECTOR2(loX + 0.05f + fx * w, loY + 0.05f + fy * h);
        found = true;
    });
    return found;
}

bool MapQuadTree::canWay(const QuadTreeOptimized* from, const QuadTreeOptimized* to) {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    bool reachable = false;
    guardedStep(QNL_HERE, "MapQuadTree.canWay", [&] {
        if (!from || !to)
            return;
        reachable = from == to || from->island == to->island;
    });
    return reachable;
}

D3DXVECTOR2 MapQuadTree::getFleePoint(const D3DXVECTOR2& from, const D3DXVECTOR2& danger,
                                      float distance) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    D3DXVECTOR2 result = from;
    guardedStep(QNL_HERE, "MapQuadTree.getFleePoint",
                [&] { result = QuadTreeAStar::findFleeNode(*this, from, danger, distance); });
    return result;
}

bool MapQuadTree::isIslandMultiArea(uint16_t id) {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    return islands.isIslandMultiArea(id);
}

} // namespace QNL
