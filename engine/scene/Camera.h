// A scene camera: its view and projection matrices and their product, the view-projection
// matrix (row vectors, view first), their inverses, frustum planes, eye position,
// projection parameters, its render targets and its name. The render device binds the
// targets and copies the rest into its camera constants. (Stand-in: the fields that the
// GUI, the render view and the render device read; culling and the camera kinds come with
// the scene.)
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

namespace QNL {

class Camera {
public:
    static constexpr uint32_t maxRenderTargets = 8;

    // Identity matrices, no targets.
    Camera();
    // Identity matrices; one colour target when colourTarget is given (either may be
    // empty). Named "camera_" and a number.
    Camera(RefPtr<Texture> colourTarget, RefPtr<Texture> depthTarget);
    virtual ~Camera() = default;

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // Each setter recomputes the view-projection matrix.
    void setView(const D3DXMATRIX& view);
    void setProjection(const D3DXMATRIX& projection);

    const D3DXMATRIX& getView() const { return view_; }
    const D3DXMATRIX& getProjection() const { return projection_; }
    // view x projection.
    const D3DXMATRIX& getViewProjection() const { return viewProjection_; }
    // The unit viewing direction and the unit right direction in world space, from the view.
    D3DXVECTOR3 getViewDirection() const;
    D3DXVECTOR3 getRightDirection() const;

    // Colour targets 0 to renderTargetCount - 1 and the depth target. A camera without
    // either draws into the back buffer of the render view that binds it.
    uint32_t renderTargetCount = 0;
    RefPtr<Texture> renderTargets[maxRenderTargets];
    RefPtr<Texture> depthTarget;

    // Kept by whoever moves the camera, as the camera constants read them.
    D3DXMATRIX inverseView;
    D3DXMATRIX inverseProjection;
    D3DXMATRIX inverseViewProjection;
    // Left, right, top, bottom, near, far; normalised.
    float frustumPlanes[6][4] = {};
    float eyePosition[3] = {};
    // Perspective: near, 1000, aspect; orthographic: 0, far, 1.
    float projectionParams[3] = {};
    // The draw-distance layers that the camera's pass draws.
    uint32_t layerMask = 0xFFFFFFFFu;

private:
    void updateMatrices();

    D3DXMATRIX view_;
    D3DXMATRIX projection_;
    D3DXMATRIX viewProjection_;
    std::string name_;
};

} // namespace QNL
