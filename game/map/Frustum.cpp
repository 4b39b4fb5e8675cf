#include "game/map/Frustum.h"

namespace QNL {

void Frustum::addPlane(float a, float b, float c, float d) {
    if (planeCount >= maxPlanes)
        return;
    float* plane = planes[planeCount++];
    plane[0] = a;
    plane[1] = b;
    plane[2] = c;
    plane[3] = d;
}

bool Frustum::intersectsBox(const Frustum& frustum, const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax) {
    const uint32_t count = frustum.planeCount < maxPlanes ? frustum.planeCount : maxPlanes;
    for (uint32_t p = 0; p < count; ++p) {
        const float* plane = frustum.planes[p];
        bool cornerInFront = false;
        for (int corner = 0; corner < 8 && !cornerInFront; ++corner) {
            const float x = (corner & 1) ? boxMax.x : boxMin.x;
            const float y = (corner & 2) ? boxMax.y : boxMin.y;
            const float z = (corner & 4) ? boxMax.z : boxMin.z;
            cornerInFront = !(plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < 0.0f);
        }
        if (!cornerInFront)
            return false;
    }
    return true;
}

} // namespace QNL
