#include "engine/scene/Camera.h"

#include <atomic>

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
