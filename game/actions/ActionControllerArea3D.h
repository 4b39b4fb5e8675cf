// The terrain shaping gesture: the press gives the first corner, the primary release the
// second, then the cursor's height over the vertical plane through the second corner is the
// chosen height until a third press completes. A secondary click drops the points (height
// 0), or cancels without any. Main thread.
#pragma once

#include "game/actions/ActionController.h"

namespace QNL {

class ActionControllerArea3D : public ActionController {
public:
    ActionControllerArea3D() : ActionController(3) {}
    void onMouseMove(const Camera* camera, int x, int y) override;
    void onGuiMouseDown(const Camera* camera, int x, int y, int button) override;
    void onMouseUp(const Camera* camera, int x, int y, int button) override;

    // The height where the ray from eye along the unit direction meets the vertical plane
    // through cell (px, pz) that faces the camera; 0 when it points away.
    static float heightOnPlane(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, int32_t px, int32_t pz);

    float height = 0.0f;

protected:
    // The height for the cursor at (x, y) against the held second corner.
    virtual float cursorHeight(const Camera* camera, int x, int y) const;
    // The landscape point under (x, y).
    virtual bool pickGround(int x, int y, D3DXVECTOR2& out) const { return pickPoint(x, y, out); }
};

} // namespace QNL
