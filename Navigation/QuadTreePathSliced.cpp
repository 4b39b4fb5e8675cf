#include "Navigation/QuadTreePathSliced.h"

namespace QNL {

QuadTreePathSliced::QuadTreePathSliced(const MapQuadTree* tree, const D3DXVECTOR2& start,
                                       const D3DXVECTOR2& end, PathObject* owner)
    : QuadTreePath(tree, start, end, owner) {}

QuadTreePathSliced::~QuadTreePathSliced() = default;

} // namespace QNL
