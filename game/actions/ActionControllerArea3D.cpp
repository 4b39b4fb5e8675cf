#include "game/actions/ActionControllerArea3D.h"

#include "game/ui/LandscapePick.h"

#include <engine/scene/Camera.h>

#include <cmath>

namespace QNL {

namespace actioncontrollerarea3d {
constexpr float minimum = 0.0001f;
constexpr int primaryGuiButton = 0;
} // namespace actioncontrollerarea3d

float ActionControllerArea3D::heightOnPlane(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, int32_t px,
                                            int32_t pz) {
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (!(flat > 0.0f))
        return 0.0f;
    const float nx = -direction.x / flat, nz = -direction.z / flat;
    const float num = (eye.x - static_cast<float>(px)) * nx + (eye.z - static_cast<float>(pz)) * nz;
    const float den = -(nx * direction.x + nz * direction.z);
    if (num > actioncontrollerarea3d::minimum && den > actioncontrollerarea3d::minimum)
        return eye.y + direction.y * num / den;
    return 0.0f;
}

float ActionControllerArea3D::cursorHeight(const Camera* camera, int x, int y) const {
    if (!camera || points.size() != 2)
        return height;
    int32_t px = 0, pz = 0;
    getPoint(1, px, pz);
    return heightOnPlane(camera->getPosition(), getCursorRayDirection(x, y), px, pz);
}

void ActionControllerArea3D::onMouseMove(const Camera* camera, int x, int y) {
    if (points.size() == 2) {
        height = 0.0f;
        height = cursorHeight(camera, x, y);
    }
    ActionController::onMouseMove(camera, x, y);
}

void ActionControllerArea3D::onGuiMouseDown(const Camera*, int x, int y, int button) {
    changed = true;
    D3DXVECTOR2 point;
    if (button != actioncontrollerarea3d::primaryGuiButton || !pickGround(x, y, point))
        return;
    appendPoint(point);
    if (onPointsChanged)
        onPointsChanged();
    if (static_cast<int>(points.size()) == requiredPoints)
        completed = true;
}

void ActionControllerArea3D::onMouseUp(const Camera* camera, int x, int y, int button) {
    if (isSecondaryClick(button)) {
        if (!points.empty())
            height = 0.0f;
        cancelOrClearPoints();
    } else if (button == 1 - secondaryDeviceButton() && points.size() == 1) {
        D3DXVECTOR2 point;
        if (pickGround(x, y, point)) {
            appendPoint(point);
            height = 0.0f;
            height = cursorHeight(camera, x, y);
            if (onPointsChanged)
                onPointsChanged();
        }
    }
    releaseStep(button);
}

} // namespace QNL
