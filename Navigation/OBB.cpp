#include "Navigation/OBB.h"

#include "Navigation/QuadTreeOptimized.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace QNL {

namespace {

glm::vec4 obbDirection(const D3DXVECTOR3& v) {
    return glm::vec4(v.x, v.y, v.z, 0.0f);
}

bool obbFinite(const glm::vec4& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

OBB::OBB(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfSize, const D3DXVECTOR3& axisX, const D3DXVECTOR3& axisZ)
    : centre(centre), halfSize(halfSize), axisX(axisX), axisZ(axisZ) {}

bool OBB::contains(const D3DXVECTOR3& point) const {
    const D3DXVECTOR3 d(point.x - centre.x, point.y - centre.y, point.z - centre.z);
    const auto along = [&d](const D3DXVECTOR3& axis) { return std::fabs(d.x * axis.x + d.y * axis.y + d.z * axis.z); };
    return along(axisX) <= halfSize.x && along(axisY) <= halfSize.y && along(axisZ) <= halfSize.z;
}

glm::mat4 OBB::getTransform() const {
    const D3DXVECTOR3 corner(centre.x - axisX.x * halfSize.x - axisY.x * halfSize.y - axisZ.x * halfSize.z,
                             centre.y - axisX.y * halfSize.x - axisY.y * halfSize.y - axisZ.y * halfSize.z,
                             centre.z - axisX.z * halfSize.x - axisY.z * halfSize.y - axisZ.z * halfSize.z);
    return glm::mat4(obbDirection(axisX), obbDirection(axisY), obbDirection(axisZ),
                     glm::vec4(corner.x, corner.y, corner.z, 1.0f));
}

glm::mat4 OBB::getInverseTransform() const {
    return glm::inverse(getTransform());
}

bool OBB::intersectsSegment(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const {
    const glm::mat4 toBox = getInverseTransform();
    const glm::vec4 pa = toBox * glm::vec4(a.x, a.y, a.z, 1.0f);
    const glm::vec4 pb = toBox * glm::vec4(b.x, b.y, b.z, 1.0f);
    // A singular transform leaves no box to cross.
    if (!obbFinite(pa) || !obbFinite(pb))
        return false;
    return segmentOverlapsBox(D3DXVECTOR3(pa.x, pa.y, pa.z), D3DXVECTOR3(pb.x, pb.y, pb.z), halfSize, halfSize);
}

} // namespace QNL
