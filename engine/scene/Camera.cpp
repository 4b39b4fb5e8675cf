#include "engine/scene/Camera.h"

#include <cmath>
#include <sstream>

namespace QNL {

namespace {

const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// A singular matrix has no inverse: every point then goes to the origin, so the directions
// read from it are zero rather than NaN.
D3DXMATRIX inverseOf(const D3DXMATRIX& matrix) {
    D3DXMATRIX inverse(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    D3DXMatrixInverse(&inverse, nullptr, &matrix);
    return inverse;
}

// Column j (0-based) of m as the four numbers of a plane.
D3DXPLANE column(const D3DXMATRIX& m, int j) { return D3DXPLANE(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]); }

D3DXPLANE sum(const D3DXPLANE& p, const D3DXPLANE& q, float sign) {
    return D3DXPLANE(p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d);
}

} // namespace

Camera::Camera(RefPtr<Texture> renderTarget, RefPtr<Texture> depth)
    : view(identity), projection(identity), viewProjection(identity), invView(identity), invProjection(identity),
      invViewProjection(identity), renderTargetCount(renderTarget ? 1 : 0), depthTarget(std::move(depth)) {
    frustum.planeCount = 6;
    frustum.testInside = 1;
    renderTargets[0] = std::move(renderTarget);
    std::ostringstream label;
    label << "camera_" << static_cast<const void*>(this);
    name = label.str();
}

Camera::~Camera() {
    name.clear();
    depthTarget = RefPtr<Texture>();
    for (RefPtr<Texture>& slot : renderTargets)
        slot = RefPtr<Texture>();
}

Camera& Camera::operator=(const Camera& other) {
    if (this == &other)
        return *this;
    layerMask = other.layerMask;
    view = other.view;
    projection = other.projection;
    viewProjection = other.viewProjection;
    invView = other.invView;
    invProjection = other.invProjection;
    invViewProjection = other.invViewProjection;
    frustum = other.frustum;
    for (int i = 0; i < 8; ++i)
        corners[i] = other.corners[i];
    zNear = other.zNear;
    zFar = other.zFar;
    aspect = other.aspect;
    sphereCenter = other.sphereCenter;
    sphereRadius = other.sphereRadius;
    eye = other.eye;
    target = other.target;
    up = other.up;
    lodPosition = other.lodPosition;
    return *this;
}

void Camera::updateMatrices() {
    viewProjection = view * projection;
    invViewProjection = inverseOf(projection) * inverseOf(view);
    computeFrustumCorners();
    sphereCenter = (corners[0] + corners[7]) * 0.5f;
    const D3DXVECTOR3 diagonal = corners[7] - corners[0];
    sphereRadius = std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z);
    computeFrustumPlanes(viewProjection);
}

void Camera::computeFrustumCorners() {
    static const D3DXVECTOR3 clip[8] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                        {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        D3DXVec3TransformCoord(&corners[i], &clip[i], &invViewProjection);
}

void Camera::computeFrustumPlanes(const D3DXMATRIX& m) {
    const D3DXPLANE c1 = column(m, 0), c2 = column(m, 1), c3 = column(m, 2), c4 = column(m, 3);
    frustum.planes[0] = sum(c4, c1, 1.0f);  // left
    frustum.planes[1] = sum(c4, c1, -1.0f); // right
    frustum.planes[2] = sum(c4, c2, -1.0f); // top
    frustum.planes[3] = sum(c4, c2, 1.0f);  // bottom
    frustum.planes[4] = c3;                 // near
    frustum.planes[5] = sum(c4, c3, -1.0f); // far
    frustum.normalize();
}

Camera& Camera::lookAt(const D3DXVECTOR3& eyeAt, const D3DXVECTOR3& targetAt, D3DXVECTOR3 upVector) {
    eye = eyeAt;
    target = targetAt;
    up = upVector;
    lodPosition = eyeAt;
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    invView = inverseOf(view);
    updateMatrices();
    return *this;
}

Camera& Camera::setPerspective(float fovDegrees, float aspectRatio, float nearDistance) {
    zNear = nearDistance;
    zFar = 1000.0f;
    aspect = aspectRatio;
    D3DXMatrixPerspectiveFovLH(&projection, fovDegrees * 0.017453292f, aspect, zNear, zFar);
    invProjection = inverseOf(projection);
    updateMatrices();
    return *this;
}

Camera& Camera::setOrthographic(float width, float height, float farDistance) {
    zNear = 0.0f;
    zFar = farDistance;
    aspect = 1.0f;
    D3DXMatrixOrthoLH(&projection, width, height, 0.0f, zFar);
    invProjection = inverseOf(projection);
    updateMatrices();
    return *this;
}

Camera& Camera::setName(const std::string& newName) {
    name = newName;
    return *this;
}

Camera& Camera::setLayerMask(int32_t mask) {
    layerMask = mask;
    return *this;
}

Camera& Camera::addRenderTarget(RefPtr<Texture> renderTarget) {
    if (renderTargetCount >= 0 && renderTargetCount < maxRenderTargets)
        renderTargets[renderTargetCount++] = std::move(renderTarget);
    return *this;
}

namespace {

D3DXVECTOR3 directionThrough(const D3DXMATRIX& invView, const D3DXVECTOR3& point) {
    D3DXVECTOR3 moved;
    D3DXVec3TransformCoord(&moved, &point, &invView);
    D3DXVECTOR3 direction = moved - D3DXVECTOR3(invView._41, invView._42, invView._43);
    D3DXVec3Normalize(&direction, &direction);
    return direction;
}

} // namespace

D3DXVECTOR3 Camera::getViewDirection() const { return directionThrough(invView, D3DXVECTOR3(0.0f, 0.0f, 1.0f)); }

D3DXVECTOR3 Camera::getRightDirection() const { return directionThrough(invView, D3DXVECTOR3(1.0f, 0.0f, 0.0f)); }

void Camera::setView(const D3DXMATRIX& matrix) {
    view = matrix;
    invView = inverseOf(view);
    updateMatrices();
}

void Camera::setProjection(const D3DXMATRIX& matrix) {
    projection = matrix;
    invProjection = inverseOf(projection);
    updateMatrices();
}

} // namespace QNL
