#include "game/buildings/OBB.h"

#include <cmath>

namespace QNL {

OBB::OBB(const D3DXVECTOR3& center, const D3DXVECTOR3& halfExtents, const D3DXVECTOR3& axisX,
         const D3DXVECTOR3& axisZ)
    : center(center), halfExtents(halfExtents), axisX(axisX), axisZ(axisZ) {}

bool OBB::contains(const D3DXVECTOR3& point) const {
    const D3DXVECTOR3 d(point.x - center.x, point.y - center.y, point.z - center.z);
    const auto along = [&d](const D3DXVECTOR3& axis) { return std::fabs(d.x * axis.x + d.y * axis.y + d.z * axis.z); };
    return along(axisX) <= halfExtents.x && along(axisY) <= halfExtents.y && along(axisZ) <= halfExtents.z;
}

} // namespace QNL
