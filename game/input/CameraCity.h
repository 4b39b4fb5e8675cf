// The city camera: orbits its point on the terrain. (Stand-in: the point and a fixed eye
// above and behind it.)
#pragma once

#include "game/input/CameraBase.h"

namespace QNL {

class CameraCity : public CameraBase {
public:
    D3DXVECTOR3 getLookFrom() const override;
    // (posX, height, posZ).
    D3DXVECTOR3 getLookTo() const override;
    void update(float elapsedMs) override;

    // Places the orbit centre.
    void setPos(float x, float z, float pointHeight);

    float posX = 0.0f;
    float posZ = 0.0f;
    float height = 0.0f;
    float dist = 20.0f;
};

} // namespace QNL
