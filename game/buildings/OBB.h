// An oriented bounding box of a building: centre, half extents along its three axes and the
// axes themselves (the second is always straight up). The map's hit tests and the scripts
// read it.
#pragma once

#include <plat/d3dx.h>

namespace QNL {

class OBB {
public:
    OBB() = default;
    OBB(const D3DXVECTOR3& center, const D3DXVECTOR3& halfExtents, const D3DXVECTOR3& axisX,
        const D3DXVECTOR3& axisZ);

    // Whether the point lies in the box (bounds included).
    bool contains(const D3DXVECTOR3& point) const;

    D3DXVECTOR3 center{0.0f, 0.0f, 0.0f};
    // Along axisX, along axisY and along axisZ.
    D3DXVECTOR3 halfExtents{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axisX{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axisY{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 axisZ{0.0f, 0.0f, 1.0f};
};

} // namespace QNL
