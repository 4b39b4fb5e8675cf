// A view frustum as up to ten planes (a, b, c, d), with the box test of the terrain drawing
// and the map's terrain-texture binding. A plane's inside is where a*x + b*y + c*z + d >= 0.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Frustum {
public:
    static constexpr uint32_t maxPlanes = 10;

    // Appends a plane; ignored once maxPlanes are held.
    void addPlane(float a, float b, float c, float d);
    uint32_t getPlaneCount() const { return planeCount; }

    // False when all eight corners of the box lie strictly behind one plane; otherwise true
    // (inside, or straddling the frustum).
    static bool intersectsBox(const Frustum& frustum, const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax);

    float planes[maxPlanes][4] = {};
    uint32_t planeCount = 0;
};

} // namespace QNL
