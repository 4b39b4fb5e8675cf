// The engine's one camera: view and projection with their product and inverses, the six
// normalised view planes, the eight corners of the view volume with a sphere around them, the
// last look-at, the point levels of detail are measured from, the layer mask of the scene
// layers it sees, up to eight colour targets with a depth target, and a name.
//
// A plain value with public fields: passes that need a projection without its own operation
// write projection and invProjection (and may write eye, target, up, zNear, zFar) and call
// updateMatrices. Planes, corners and sphere are valid after the first updateMatrices; eye,
// target, up and lodPosition after the first lookAt or an assignment.
//
// Threads: no lock. The main thread configures cameras; culling and drawing jobs of the same
// frame read them while nobody writes.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Frustum.h"

#include <plat/d3dx.h>
#include <plat/d3dxmath.h>

#include <cstdint>
#include <string>

namespace QNL {

class Camera {
public:
    static constexpr int32_t maxRenderTargets = 8;

    // Identity matrices; slot 0 takes the colour target, counted only when it is not empty.
    // Named "camera_" and the camera's address in hexadecimal.
    explicit Camera(RefPtr<Texture> renderTarget = RefPtr<Texture>(), RefPtr<Texture> depth = RefPtr<Texture>());
    virtual ~Camera();
    // Copies the view state (mask, matrices, frustum, corners, depth range, aspect, sphere,
    // eye, target, up, lodPosition); the targets, their count and the name stay.
    Camera& operator=(const Camera& other);
    Camera(const Camera&) = delete;

    // Recomputes viewProjection, invViewProjection, the corners, the sphere and the planes
    // from view and projection.
    void updateMatrices();
    // Left-handed look-at; lodPosition becomes the eye.
    Camera& lookAt(const D3DXVECTOR3& eyeAt, const D3DXVECTOR3& targetAt, D3DXVECTOR3 upVector);
    // Perspective with a far distance of 1000.
    Camera& setPerspective(float fovDegrees, float aspectRatio, float nearDistance);
    // Orthographic from 0 to farDistance.
    Camera& setOrthographic(float width, float height, float farDistance);
    Camera& setName(const std::string& newName);
    Camera& setLayerMask(int32_t mask);
    // Into slot renderTargetCount; at most eight fit.
    Camera& addRenderTarget(RefPtr<Texture> renderTarget);

    const D3DXVECTOR3& getPosition() const { return eye; }
    // The unit forward and right directions in world space, through invView.
    D3DXVECTOR3 getViewDirection() const;
    D3DXVECTOR3 getRightDirection() const;

    // The two steps of updateMatrices.
    void computeFrustumPlanes(const D3DXMATRIX& matrix);
    void computeFrustumCorners();

    // A view without lookAt (invView kept as its inverse), or a ready projection (invProjection
    // kept as its inverse); both then update the matrices.
    void setView(const D3DXMATRIX& matrix);
    void setProjection(const D3DXMATRIX& matrix);

    const D3DXMATRIX& getView() const { return view; }
    const D3DXMATRIX& getProjection() const { return projection; }
    const D3DXMATRIX& getViewProjection() const { return viewProjection; }
    const std::string& getName() const { return name; }

    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX viewProjection;
    D3DXMATRIX invView;
    D3DXMATRIX invProjection;
    D3DXMATRIX invViewProjection;
    // A scene brush is drawn only when its mask and this one share a bit.
    int32_t layerMask = -1;
    Frustum frustum;
    D3DXVECTOR3 corners[8] = {};
    D3DXVECTOR3 sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 up{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lodPosition{0.0f, 0.0f, 0.0f};
    int32_t renderTargetCount = 0;
    RefPtr<Texture> renderTargets[maxRenderTargets];
    RefPtr<Texture> depthTarget;
    float zNear = 0.01f;
    float zFar = 1.0f;
    float aspect = 1.0f;
    std::string name;
};

} // namespace QNL
