// Point queries and reachability on the flat tree.
#include "Navigation/MapQuadTree.h"

namespace QNL {

D3DXVECTOR2 MapQuadTree::getNearestNodePoint(const QuadTreeOptimized*, const D3DXVECTOR2& point, float) {
    return point;
}

const QuadTreeOptimized* MapQuadTree::findNearestNode(float, const D3DXVECTOR2& point, D3DXVECTOR2* out, uint32_t,
                                                      float) const {
    if (out)
        *out = point;
    return nullptr;
}

bool MapQuadTree::findRandomPoint(D3DXVECTOR2&, const D3DXVECTOR2&, const D3DXVECTOR2&, uint32_t) const {
    return false;
}

bool MapQuadTree::canWay(const QuadTreeOptimized* from, const QuadTreeOptimized* to) {
    return from && to && from == to;
}

D3DXVECTOR2 MapQuadTree::getFleePoint(const D3DXVECTOR2& from, const D3DXVECTOR2&, float) const {
    return from;
}

bool MapQuadTree::isIslandMultiArea(uint16_t) {
    return false;
}

} // namespace QNL
