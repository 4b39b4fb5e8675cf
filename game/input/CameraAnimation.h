// The transition camera: flies between the city view and the first-person view. It starts
// from the state it was built with; the camera manager sets its targets. When the
// transition is done its update hands over to the camera manager, which deletes it.
#pragma once

#include "game/input/CameraBase.h"

namespace QNL {

class CameraAnimation : public CameraBase {
public:
    CameraAnimation() : CameraAnimation(nullptr) {}
    // Remembers the start angles, distance and point.
    explicit CameraAnimation(const CameraBase* from);

    // The eye.
    D3DXVECTOR3 getLookFrom() const override { return viewPoint; }
    // (posX, height, posZ).
    D3DXVECTOR3 getLookTo() const override { return getPos(); }
    // Also the start angle.
    void setCurrentAngleX(float a) override;
    void setCurrentAngleY(float a) override;
    // The last thing it does, once the transition is over, is to end it; the camera is
    // gone afterwards.
    void update(uint32_t ms) override;

    uint32_t elapsed = 0;
    float startAngleX = 0.0f;
    float startAngleY = 0.0f;
    float startDist = 0.0f;
    D3DXVECTOR3 startPos{0.0f, 0.0f, 0.0f};
};

} // namespace QNL
