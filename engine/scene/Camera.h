// A scene camera: its view and projection matrices and their product, the view-projection
// matrix (row vectors, view first), its render targets and its name. (The least that the
// GUI and the render view need: projecting world points and the targets a camera binding
// draws into; frustum and culling come with the scene.)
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

    // Identity view and projection, no targets.
    Camera();
    // Identity view and projection; one colour target when colourTarget is given (either
    // may be empty). Named "camera_" and a number.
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

    // Colour targets 0 to renderTargetCount - 1 and the depth target. A camera without
    // either draws into the back buffer of the render view that binds it.
    uint32_t renderTargetCount = 0;
    RefPtr<Texture> renderTargets[maxRenderTargets];
    RefPtr<Texture> depthTarget;

private:
    void updateMatrices();

    D3DXMATRIX view_;
    D3DXMATRIX projection_;
    D3DXMATRIX viewProjection_;
    std::string name_;
};

} // namespace QNL
