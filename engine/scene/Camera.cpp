#include "engine/scene/Camera.h"

namespace QNL {

namespace {

const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

} // namespace

Camera::Camera() : view_(identity), projection_(identity), viewProjection_(identity) {}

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
