// Passability marking and node removal.
#include "Navigation/QuadTree.h"

namespace QNL {

bool QuadTree::setImpassable(const D3DXVECTOR2&, bool, bool) {
    return false;
}

bool QuadTree::restorePassability(const D3DXVECTOR2&, bool) {
    return false;
}

void QuadTree::remove() {}

void QuadTree::removeChild(QuadTree*) {}

} // namespace QNL
