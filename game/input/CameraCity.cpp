#include "game/input/CameraCity.h"

namespace QNL {

D3DXVECTOR3 CameraCity::getLookFrom() const {
    return D3DXVECTOR3(posX, height + dist, posZ - dist);
}

D3DXVECTOR3 CameraCity::getLookTo() const {
    return D3DXVECTOR3(posX, height, posZ);
}

void CameraCity::update(float) {}

void CameraCity::setPos(float x, float z, float pointHeight) {
    posX = x;
    posZ = z;
    height = pointHeight;
}

} // namespace QNL
