// The first-person camera: its point is the eye at the controlled citizen's head (placed by
// the frame each frame); it looks one unit away along its angles.
#pragma once

#include "game/input/CameraBase.h"

namespace QNL {

class CameraCitizen : public CameraBase {
public:
    CameraCitizen() = default;
    explicit CameraCitizen(const CameraBase* from) : CameraBase(from) {}

    // (posX, height, posZ).
    D3DXVECTOR3 getLookFrom() const override { return getPos(); }
    D3DXVECTOR3 getLookTo() const override { return viewPoint; }
    // Turns by degrees with the first-person sensitivity; the pitch is inverted with the
    // mouse-inversion setting. The frame keeps the polar angle within its limits.
    void rotate(float dYaw, float dPitch) override;
    void update(uint32_t ms) override;
};

} // namespace QNL
