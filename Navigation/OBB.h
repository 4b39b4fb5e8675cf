// The oriented box of a building: a centre, half extents along three unit axes. The map's hit
// tests ask it whether a segment crosses it; the scripts read it.
//
// Threads: a plain value; any thread may test its own copy.
#pragma once

#include <plat/d3dx.h>

#include <glm/mat4x4.hpp>

namespace QNL {

class OBB {
public:
    OBB() = default;
    // The second axis is straight up.
    OBB(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfSize, const D3DXVECTOR3& axisX, const D3DXVECTOR3& axisZ);

    // Whether the point lies in the box (bounds included).
    bool contains(const D3DXVECTOR3& point) const;
    // Box coordinates, measured from the corner at -halfSize along the axes, to map coordinates.
    glm::mat4 getTransform() const;
    // Map coordinates to box coordinates.
    glm::mat4 getInverseTransform() const;
    // True when the segment a-b overlaps the box (touching counts). A box whose axes do not span
    // space is crossed by nothing.
    bool intersectsSegment(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const;

    D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
    // Along axisX, along axisY and along axisZ.
    D3DXVECTOR3 halfSize{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axisX{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axisY{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 axisZ{0.0f, 0.0f, 1.0f};
};

} // namespace QNL
