// The city camera: orbits its point on the terrain. Input turns it, zooms it and pans the
// point; update eases the current angles, distance and height toward their targets and
// places the eye.
#pragma once

#include "game/input/CameraBase.h"

namespace QNL {

class CameraCity : public CameraBase {
public:
    CameraCity() = default;
    explicit CameraCity(const CameraBase* from) : CameraBase(from) {}

    // The eye.
    D3DXVECTOR3 getLookFrom() const override { return viewPoint; }
    // (posX, height, posZ).
    D3DXVECTOR3 getLookTo() const override { return getPos(); }
    // Distance x 0.9 (in) or x 1.1, kept within the game's distance limits.
    void scaleDist(bool in) override;
    // Target azimuth and polar angle less sensitivity x degrees; the polar angle stays
    // 0.1 rad away from either pole.
    void rotate(float dYaw, float dPitch) override;
    // Pans the point along (dir.x, dir.z) faster the farther out the camera is; a zero
    // vector does nothing.
    void move(const D3DXVECTOR3& dir, uint64_t ms) override;
    void update(uint32_t ms) override;

    // Keeps the target distance between cameraDistanceMin and cameraDistanceMax.
    void clampDist();
};

} // namespace QNL
