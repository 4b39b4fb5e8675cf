#include "engine/scene/Camera.h"

#include <atomic>
#include <cmath>

namespace QNL {

namespace {

const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

std::atomic<uint32_t> camerasNamed{0};

} // namespace

Camera::Camera()
    : inverseView(identity), inverseProjection(identity), inverseViewProjection(identity), view_(identity),
      projection_(identity), viewProjection_(identity) {}

Camera::Camera(RefPtr<Texture> colourTarget, RefPtr<Texture> depthTarget)
    : renderTargetCount(colourTarget ? 1u : 0u), depthTarget(std::move(depthTarget)), inverseView(identity),
      inverseProjection(identity), inverseViewProjection(identity), view_(identity), projection_(identity),
      viewProjection_(identity), name_("camera_" + std::to_string(camerasNamed++)) {
    renderTargets[0] = std::move(colourTarget);
}

namespace {

D3DXVECTOR3 unitVector(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(x / length, y / length, z / length);
}

} // namespace

D3DXVECTOR3 Camera::getViewDirection() const { return unitVector(view_._13, view_._23, view_._33); }

D3DXVECTOR3 Camera::getRightDirection() const { return unitVector(view_._11, view_._21, view_._31); }

void Camera::setView(const D3DXMATRIX& view) {
    view_ = view;
    updateMatrices();
}

void Camera::setProjection(const D3DXMATRIX& projection) {
    projection_ = projection;
    updateMatrices();
}

void Camera::updateMatrices() {
    viewProjection_ = view_ * projection_;
}

} // namespace QNL
