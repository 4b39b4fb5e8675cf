// A scene camera: its matrices (row vectors, view first), frustum planes, eye position,
// projection parameters and the render targets it draws into. The render device binds
// the targets and copies the rest into its camera constants. (Stand-in: the fields that
// the GUI and the render device read, with setters for the view and the projection;
// culling and the camera kinds come with the scene.)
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
    // One colour target when colourTarget is given (else none) and the depth target (may
    // be empty); named "camera_" and a number.
    Camera(const RefPtr<Texture>& colourTarget, const RefPtr<Texture>& depthTarget);
    virtual ~Camera() = default;

    void setName(const std::string& name) { this->name = name; }

    // Each setter recomputes the view-projection matrix.
    void setView(const D3DXMATRIX& view);
    void setProjection(const D3DXMATRIX& projection);

    const D3DXMATRIX& getView() const { return view; }
    const D3DXMATRIX& getProjection() const { return projection; }
    // view x projection.
    const D3DXMATRIX& getViewProjection() const { return viewProjection; }

    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX viewProjection;
    D3DXMATRIX inverseView;
    D3DXMATRIX inverseProjection;
    D3DXMATRIX inverseViewProjection;
    // Left, right, top, bottom, near, far; normalised.
    float frustumPlanes[6][4] = {};
    float eyePosition[3] = {};
    // Perspective: near, 1000, aspect; orthographic: 0, far, 1.
    float projectionParams[3] = {};
    uint32_t renderTargetCount = 0;
    RefPtr<Texture> renderTargets[maxRenderTargets];
    RefPtr<Texture> depthTarget;
    std::string name;

private:
    void updateMatrices();
};

} // namespace QNL
