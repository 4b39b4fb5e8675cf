// The search graph of the flat tree and the ways made of found leaf chains.
#include "Navigation/MapQuadTree.h"

#include "Navigation/AStar.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreeOptimized.h"
#include "Navigation/QuadTreePath.h"

#include <engine/core/Guarded.h>
#include <engine/core/MathUtils.h>

#include <cmath>

namespace QNL {

namespace {

// The Manhattan distance between the two points, each leaf's centre standing in where its
// point is not given.
float cost(const QuadTreeOptimized* from, const QuadTreeOptimized* to, const D3DXVECTOR2* fromPoint,
           const D3DXVECTOR2* toPoint) {
    if (!from && !fromPoint)
        QLOG_STOP << "ERROR! Start data is wrong";
    if (!to && !toPoint)
        QLOG_STOP << "ERROR! End data is wrong";
    float distance = 0.0f;
    guardedStep(QNL_HERE, "cost", [&] {
        const D3DXVECTOR2 p = fromPoint ? *fromPoint : from->center();
        const D3DXVECTOR2 q = toPoint ? *toPoint : to->center();
        distance = std::fabs(p.x - q.x) + std::fabs(p.y - q.y);
    });
    return distance;
}

// Stone roads are walked ten times as cheaply as ordinary ground, other roads twice.
float stepFactor(uint8_t cellType) {
    switch (cellType) {
    case 4:
        return 1.0f;
    case 2:
        return 5.0f;
    default:
        return 10.0f;
    }
}

bool isRoadCandidate(const WayCandidate& c) {
    return c.cellType == 2 || c.cellType == 4;
}

float lengthSq(float x, float y) {
    return x * x + y * y;
}

// Whether a walk from a over b on to c turns back at b.
bool turnsBack(const WayCandidate& a, const WayCandidate& b, const D3DXVECTOR2& c) {
    return (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0.0f;
}

} // namespace

QuadTreeOptimized* const* MapQuadTree::getNeighbors(const QuadTreeOptimized* leaf, uint32_t& count) {
    if (!leaf)
        return nullptr;
    QuadTreeOptimized* const* links = nullptr;
    guardedStep(QNL_HERE, "MapQuadTree.getNeighbors", [&] {
        count = leaf->neighborCount;
        if (count != 0)
            links = leaf->getCacheNeighbors();
    });
    return links;
}

float MapQuadTree::heuristicWayCost(const QuadTreeOptimized* leaf, const QuadTreeOptimized* goal,
                                    const D3DXVECTOR2* leafPoint, const D3DXVECTOR2* goalPoint) {
    float estimate = 0.0f;
    guardedStep(QNL_HERE, "MapQuadTree.heuristicWayCost",
                [&] { estimate = 9.0f * cost(leaf, goal, leafPoint, goalPoint); });
    return estimate;
}

float MapQuadTree::wayCost(const QuadTreeOptimized* from, const QuadTreeOptimized* to,
                           const D3DXVECTOR2* fromPoint, const D3DXVECTOR2* toPoint) {
    float price = 0.0f;
    guardedStep(QNL_HERE, "MapQuadTree.wayCost", [&] {
        // Without an entered leaf the step counts as ordinary ground.
        const float factor = to ? stepFactor(to->cellType) : 10.0f;
        price = factor * cost(from, to, fromPoint, toPoint);
    });
    return price;
}

void MapQuadTree::getWayCandidates(const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                                   const std::vector<const QuadTreeOptimized*>& leaves,
                                   std::vector<WayCandidate>& w) const {
    const auto typeAt = [this](const D3DXVECTOR2& p) -> uint8_t {
        const QuadTreeOptimized* leaf = findQuad(p);
        return leaf ? leaf->cellType : 0;
    };

    w.clear();
    w.reserve(leaves.size() * 2 + 2);
    w.push_back(WayCandidate{end.x, end.y, typeAt(end)});
    for (size_t i = 0; i + 1 < leaves.size(); ++i) {
        const QuadTreeOptimized* c = leaves[i];
        const QuadTreeOptimized* d = leaves[i + 1];
        const float cw = c->rect.width(), dw = d->rect.width();
        const float ch = c->rect.height(), dh = d->rect.height();
        const D3DXVECTOR2 cc = c->center(), dc = d->center();
        const bool sideBySideInX = std::fabs(cc.x - dc.x) > std::fabs(cc.y - dc.y);
        if (std::fabs(cw - dw) <= 0.1f) {
            if (i > 0)
                w.push_back(WayCandidate{cc.x, cc.y, c->cellType});
        } else if (dw > cw) {
            if (i > 0)
                w.push_back(WayCandidate{cc.x, cc.y, c->cellType});
            if (sideBySideInX) {
                const float x =
                    c->rect.minX > d->rect.minX ? cc.x - (cw * 0.5f + 0.3f) : cc.x + cw * 0.5f + 0.3f;
                w.push_back(WayCandidate{x, cc.y, d->cellType});
            } else {
                const float y =
                    c->rect.minY > d->rect.minY ? cc.y - (ch * 0.5f + 0.3f) : cc.y + ch * 0.5f + 0.3f;
                w.push_back(WayCandidate{cc.x, y, d->cellType});
            }
        } else {
            if (sideBySideInX) {
                const float x =
                    c->rect.minX > d->rect.minX ? dc.x + dw * 0.5f + 0.3f : dc.x - (dw * 0.5f + 0.3f);
                w.push_back(WayCandidate{x, dc.y, c->cellType});
            } else {
                const float y =
                    c->rect.minY > d->rect.minY ? dc.y + dh * 0.5f + 0.3f : dc.y - (dh * 0.5f + 0.3f);
                w.push_back(WayCandidate{dc.x, y, c->cellType});
            }
        }
    }
    w.push_back(WayCandidate{start.x, start.y, typeAt(start)});
}

void MapQuadTree::calculationWay(const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                                 const std::vector<const QuadTreeOptimized*>& leaves,
                                 std::vector<D3DXVECTOR2>& way, bool smooth) const {
    guardedStep(QNL_HERE, "MapQuadTree.calculationWay", [&] {
        way.clear();
        if (!smooth) {
            for (const QuadTreeOptimized* leaf : leaves)
                way.push_back(leaf->center());
            return;
        }
        std::vector<WayCandidate> w;
        getWayCandidates(start, end, leaves, w);

        // Whether t is seen from the origin: a march through the leaves along the segment.
        const auto visible = [this](const QuadTreeOptimized* originLeaf, const WayCandidate& from,
                                    const WayCandidate& to) {
            const D3DXVECTOR2 t(to.x, to.y);
            const QuadTreeOptimized* target = findQuad(t);
            const QuadTreeOptimized* leaf = originLeaf;
            D3DXVECTOR2 cur(from.x, from.y);
            for (;;) {
                if (!leaf)
                    return false;
                if (leaf == target)
                    return true;
                const float restSq = lengthSq(t.x - cur.x, t.y - cur.y);
                if (restSq < 0.001f)
                    return false;
                const QuadRect& r = leaf->rect;
                D3DXVECTOR2 e = segmentRectIntersection(cur, t, r.minX, r.minY, r.maxX, r.maxY);
                D3DXVECTOR2 next;
                // Rounding may find no crossing: a short step towards t then keeps the march going.
                const bool crossed = !(e.x == 0.0f && e.y == 0.0f) ||
                                     segmentIntersectsRect(cur, t, r.minX, r.minY, r.maxX, r.maxY);
                if (crossed && lengthSq(t.x - e.x, t.y - e.y) < 0.001f)
                    return true;
                const float l = std::sqrt(lengthSq(e.x - cur.x, e.y - cur.y));
                if (crossed && l > 0.001f) {
                    const float s = (l + 0.05f) / l;
                    next = D3DXVECTOR2(cur.x + (e.x - cur.x) * s, cur.y + (e.y - cur.y) * s);
                } else {
                    const float s = 0.1f / std::sqrt(restSq);
                    next = D3DXVECTOR2(cur.x + (t.x - cur.x) * s, cur.y + (t.y - cur.y) * s);
                }
                leaf = findQuad(next);
                cur = next;
            }
        };

        // Line of sight from each origin, not cutting past where the way joins, bends along
        // or leaves a road.
        const size_t m = w.size();
        way.push_back(D3DXVECTOR2(w[0].x, w[0].y));
        size_t lastEmitted = 0;
        size_t i = 0;
        while (i < m) {
            const QuadTreeOptimized* originLeaf = findQuad(D3DXVECTOR2(w[i].x, w[i].y));
            const bool originRoad = isRoadCandidate(w[i]);
            size_t jmax = m - 1;
            for (size_t k = i + 1; k < m; ++k) {
                const bool road = isRoadCandidate(w[k]);
                if (originRoad && !road) {
                    jmax = k - 1 == i ? k : k - 1;
                    break;
                }
                if (originRoad && road && std::fabs(w[k].x - w[i].x) > 0.5f &&
                    std::fabs(w[k].y - w[i].y) > 0.5f) {
                    jmax = k;
                    break;
                }
                if (!originRoad && road) {
                    jmax = k;
                    break;
                }
            }
            // The search prices each leaf by its centre, so a start on a road may be led one
            // leaf along it and straight off again, back past where it stands; re-planned from
            // the other leaf the same happens the other way round. Such a point is not kept.
            if (!originRoad && jmax + 2 == m && isRoadCandidate(w[jmax]) && isRoadCandidate(w[m - 1]) &&
                turnsBack(w[m - 1], w[jmax], way.back()))
                jmax = m - 1;
            size_t a = i;
            for (size_t j = jmax; j > i; --j)
                if (visible(originLeaf, w[i], w[j])) {
                    a = j;
                    break;
                }
            if (a != lastEmitted) {
                way.push_back(D3DXVECTOR2(w[a].x, w[a].y));
                lastEmitted = a;
            }
            if (a == i) {
                ++i;
            } else {
                i = a;
                if (a == m - 1)
                    break;
            }
        }
    });
}

bool MapQuadTree::getWay(const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                         std::vector<D3DXVECTOR2>& way) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    bool found = false;
    guardedStep(QNL_HERE, "MapQuadTree.getWay(1)", [&] {
        QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
        QuadTreePathQuery* query = pool->getQuery();
        found = getWay(query, start, end, way, true, false, 0.0f);
        pool->freeQuery(query);
    });
    return found;
}

bool MapQuadTree::getWay(QuadTreePathQuery* query, const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                         std::vector<D3DXVECTOR2>& way, bool smooth, bool limitSearch,
                         float searchRadius) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    bool found = false;
    guardedStep(QNL_HERE, "MapQuadTree.getWay(2)", [&] {
        if (!query)
            return;
        std::vector<const QuadTreeOptimized*> chain;
        found = QuadTreeAStar::findWay(*this, *query, start, end, chain, limitSearch, searchRadius);
        query->reset();
        if (found)
            calculationWay(start, end, chain, way, smooth);
    });
    return found;
}

D3DXVECTOR2 MapQuadTree::getRandWayPoint(const D3DXVECTOR2& centre, float radius, float minLength,
                                         float maxLength) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    D3DXVECTOR2 result = centre;
    guardedStep(QNL_HERE, "MapQuadTree.getRandWayPoint", [&] {
        QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
        QuadTreePathQuery* query = pool->getQuery();
        for (int attempt = 0; attempt < 3; ++attempt) {
            float dx = 0.0f, dy = 0.0f;
            randomDirection(dx, dy, radius);
            const D3DXVECTOR2 candidate(centre.x + dx, centre.y + dy);
            QuadTreePath path(this, centre, candidate, nullptr);
            if (path.findPath(query, true, maxLength)) {
                const float length = path.getLength();
                if (minLength <= length && length <= maxLength) {
                    result = candidate;
                    break;
                }
            }
        }
        pool->freeQuery(query);
    });
    return result;
}

} // namespace QNL
