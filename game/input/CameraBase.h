// The base of the game cameras: the eye and the point looked at, from which the frame builds
// the scene camera's view. (The least that the windows need; movement and input come with
// the camera classes.)
#pragma once

#include <plat/d3dx.h>

namespace QNL {

class CameraBase {
public:
    virtual ~CameraBase() = default;
    // The eye.
    virtual D3DXVECTOR3 getLookFrom() const = 0;
    // The point looked at (x, height, z).
    virtual D3DXVECTOR3 getLookTo() const = 0;
    // Moves the current state toward the target state.
    virtual void update(float elapsedMs) = 0;
};

} // namespace QNL
