#include "engine/scene/Frustum.h"

#include <cmath>

namespace QNL {

void Frustum::addPlane(float a, float b, float c, float d) {
    if (planeCount < 0 || planeCount >= maxPlanes)
        return;
    planes[planeCount++] = D3DXPLANE(a, b, c, d);
}

void Frustum::normalize() {
    const int32_t count = planeCount < maxPlanes ? planeCount : maxPlanes;
    for (int32_t i = 0; i < count; ++i) {
        D3DXPLANE& p = planes[i];
        const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        if (length == 0.0f)
            continue;
        p = D3DXPLANE(p.a / length, p.b / length, p.c / length, p.d / length);
    }
}

bool Frustum::intersectsBox(const Frustum& frustum, const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax) {
    const int32_t count = frustum.planeCount < maxPlanes ? frustum.planeCount : maxPlanes;
    for (int32_t i = 0; i < count; ++i) {
        const D3DXPLANE& plane = frustum.planes[i];
        bool cornerInFront = false;
        for (int corner = 0; corner < 8 && !cornerInFront; ++corner) {
            const float x = (corner & 1) ? boxMax.x : boxMin.x;
            const float y = (corner & 2) ? boxMax.y : boxMin.y;
            const float z = (corner & 4) ? boxMax.z : boxMin.z;
            cornerInFront = !(plane.a * x + plane.b * y + plane.c * z + plane.d < 0.0f);
        }
        if (!cornerInFront)
            return false;
    }
    return true;
}

} // namespace QNL
