// Zones and detail levels: cell types into the leaves, half cells, re-created quadrants.
#include "Navigation/QuadTree.h"

namespace QNL {

bool QuadTree::setZone(const D3DXVECTOR2&, uint8_t, bool) {
    return false;
}

void QuadTree::setZoneDetalization(uint8_t) {}

bool QuadTree::restore(const D3DXVECTOR2&, QuadRect*) {
    return false;
}

} // namespace QNL
