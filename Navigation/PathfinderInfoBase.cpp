#include "Navigation/PathfinderInfoBase.h"

namespace QNL {

PathfinderInfoBase::PathfinderInfoBase() = default;

PathfinderInfoBase::~PathfinderInfoBase() = default;

void PathfinderInfoBase::getCollisionGeometry(const D3DXVECTOR2&, const D3DXVECTOR2&, std::vector<CollisionSegment>&,
                                              std::vector<D3DXVECTOR2>&) {}

} // namespace QNL
