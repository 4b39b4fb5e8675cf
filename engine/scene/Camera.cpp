#include "engine/scene/Camera.h"

#include <atomic>

namespace QNL {

namespace {

const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

std::string nextCameraName() {
    static std::atomic<unsigned> made{0};
    return "camera_" + std::to_string(made.fetch_add(1));
}

} // namespace

Camera::Camera()
    : view(identity), projection(identity), viewProjection(identity), inverseView(identity),
      inverseProjection(identity), inverseViewProjection(identity), name(nextCameraName()) {}

Camera::Camera(const RefPtr<Texture>& colourTarget, const RefPtr<Texture>& depthTarget) : Camera() {
    renderTargets[0] = colourTarget;
    renderTargetCount = colourTarget ? 1 : 0;
    this->depthTarget = depthTarget;
}

void Camera::setView(const D3DXMATRIX& view) {
    this->view = view;
    updateMatrices();
}

void Camera::setProjection(const D3DXMATRIX& projection) {
    this->projection = projection;
    updateMatrices();
}

void Camera::updateMatrices() {
    viewProjection = view * projection;
}

} // namespace QNL
