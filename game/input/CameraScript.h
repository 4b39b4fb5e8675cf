// The script camera: its point and the point it looks at are set by the camera manager's
// path playback; it has no behaviour of its own.
#pragma once

#include "game/input/CameraBase.h"

namespace QNL {

class CameraScript : public CameraBase {
public:
    CameraScript() = default;
    explicit CameraScript(const CameraBase* from) : CameraBase(from) {}

    // (posX, height, posZ).
    D3DXVECTOR3 getLookFrom() const override { return getPos(); }
    D3DXVECTOR3 getLookTo() const override { return lookAtPoint; }
    void update(uint32_t) override {}

    D3DXVECTOR3 lookAtPoint{0.0f, 0.0f, 0.0f};
};

} // namespace QNL
