// The search graph of the flat tree and the ways made of found leaf chains.
#include "Navigation/MapQuadTree.h"

namespace QNL {

QuadTreeOptimized* const* MapQuadTree::getNeighbors(const QuadTreeOptimized*, uint32_t&) {
    return nullptr;
}

float MapQuadTree::heuristicWayCost(const QuadTreeOptimized*, const QuadTreeOptimized*, const D3DXVECTOR2*,
                                    const D3DXVECTOR2*) {
    return 0.0f;
}

float MapQuadTree::wayCost(const QuadTreeOptimized*, const QuadTreeOptimized*, const D3DXVECTOR2*, const D3DXVECTOR2*) {
    return 0.0f;
}

void MapQuadTree::calculationWay(const D3DXVECTOR2&, const D3DXVECTOR2&, const std::vector<const QuadTreeOptimized*>&,
                                 std::vector<D3DXVECTOR2>& way, bool) const {
    way.clear();
}

bool MapQuadTree::getWay(const D3DXVECTOR2&, const D3DXVECTOR2&, std::vector<D3DXVECTOR2>&) const {
    return false;
}

bool MapQuadTree::getWay(PathQuery*, const D3DXVECTOR2&, const D3DXVECTOR2&, std::vector<D3DXVECTOR2>&, bool, bool,
                         float) const {
    return false;
}

D3DXVECTOR2 MapQuadTree::getRandWayPoint(const D3DXVECTOR2& centre, float, float, float) const {
    return centre;
}

} // namespace QNL
