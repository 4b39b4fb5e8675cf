// The rectangle update and the passability and cell types of the map quad tree.
#include "Navigation/MapQuadTree.h"

namespace QNL {

void MapQuadTree::clearIslands(const QuadRect&, bool) {}

void MapQuadTree::resetRect(const QuadRect&) {}

void MapQuadTree::updateRect(const QuadRect&) {}

void MapQuadTree::setImpassable(const D3DXVECTOR2&, bool) {}

void MapQuadTree::setPassability(const D3DXVECTOR2&) {}

void MapQuadTree::setPassability(const D3DXVECTOR2&, const D3DXVECTOR2&, QuadRect*) {}

void MapQuadTree::setCellType(int32_t, int32_t, int32_t, bool) {}

} // namespace QNL
