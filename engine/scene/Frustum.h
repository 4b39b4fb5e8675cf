// A view volume as up to ten planes (a, b, c, d). A point p is on a plane's inner side when
// a*p.x + b*p.y + c*p.z + d >= 0. Cameras keep six normalised planes and test flag 1.
//
// Threads: a plain value; the culling jobs read it from any thread while nobody writes it.
#pragma once

#include <plat/d3dx.h>
#include <plat/d3dxmath.h>

#include <cstdint>

namespace QNL {

struct Frustum {
    static constexpr int32_t maxPlanes = 10;

    D3DXPLANE planes[maxPlanes] = {};
    int32_t planeCount = 0;
    // 1: a sphere passes unless it lies wholly outside one plane; 0: the inverted test.
    int32_t testInside = 1;

    // Appends a plane; ignored once maxPlanes are held.
    void addPlane(float a, float b, float c, float d);
    int32_t getPlaneCount() const { return planeCount; }
    // Divides each plane in use by the length of its normal (a, b, c).
    void normalize();

    // False when all eight corners of the box lie strictly behind one plane; otherwise true
    // (inside, or straddling the frustum).
    static bool intersectsBox(const Frustum& frustum, const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax);
};

// The sphere test of every culling pass. With testInside 1: false as soon as the sphere lies
// wholly outside one plane (a*cx + b*cy + c*cz + d + radius < 0), so touching from outside
// counts as inside; with 0: true as soon as the radius exceeds the centre's signed distance
// to a plane. No planes: true. No allocation, no square root.
inline bool testSphereInFrustum(const Frustum& frustum, const float centre[3], float radius) {
    const int32_t count = frustum.planeCount < Frustum::maxPlanes ? frustum.planeCount : Frustum::maxPlanes;
    if (count <= 0)
        return true;
    if (frustum.testInside) {
        for (int32_t i = 0; i < count; ++i) {
            const D3DXPLANE& p = frustum.planes[i];
            if (p.a * centre[0] + p.b * centre[1] + p.c * centre[2] + p.d + radius < 0.0f)
                return false;
        }
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        const D3DXPLANE& p = frustum.planes[i];
        if (radius > p.a * centre[0] + p.b * centre[1] + p.c * centre[2] + p.d)
            return true;
    }
    return false;
}

inline bool testSphereInFrustum(const Frustum& frustum, const D3DXVECTOR3& centre, float radius) {
    const float at[3] = {centre.x, centre.y, centre.z};
    return testSphereInFrustum(frustum, at, radius);
}

} // namespace QNL
