#include "Navigation/QuadTreePath.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathObject.h"
#include "Navigation/PathQuery.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

#include <cmath>

namespace QNL {

SpreadCounter QuadTreePath::liveCount;

QuadTreePath::QuadTreePath(const MapQuadTree* tree, const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                           PathObject* owner)
    : start(start), end(end), owner(owner), tree(tree) {
    ++liveCount;
}

QuadTreePath::~QuadTreePath() {
    guardedStep(QNL_HERE, "QuadTreePath.~QuadTreePath", [&] {
        --liveCount;
        delete owner;
        owner = nullptr;
    });
}

bool QuadTreePath::findPath(QuadTreePathQuery* query, bool limitByRadius, float radius) {
    bool found = false;
    guardedStep(QNL_HERE, "QuadTreePath.findPath", [&] {
        result->clear();
        if (!query || !tree) {
            reachable = false;
            return;
        }
        found = tree->getWay(query, start, end, result->points, false, limitByRadius, radius);
        if (!found)
            reachable = false;
        computed = true;
    });
    return found;
}

float QuadTreePath::lengthLowerBound() const {
    if (!tree)
        return 0.0f;
    const QuadTreeOptimized* from = tree->findQuad(start);
    const QuadTreeOptimized* to = tree->findQuad(end);
    if (!from || !to || from == to)
        return 0.0f;
    const D3DXVECTOR2 a = to->center(), b = from->center();
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The chain's float sum may fall short of the straight float distance by about a unit in
    // the last place per segment: a thousandth covers chains of thousands of leaves.
    return std::sqrt(dx * dx + dy * dy) * 0.999f;
}

float QuadTreePath::endsDistance() const {
    const float dx = end.x - start.x, dy = end.y - start.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace QNL
