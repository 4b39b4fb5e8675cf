// A scene camera: its view and projection matrices and their product, the view-projection
// matrix (row vectors, view first). (The least that the GUI needs to project world points;
// frustum and culling come with the scene.)
#pragma once

#include <plat/d3dx.h>

namespace QNL {

class Camera {
public:
    // Identity view and projection.
    Camera();

    // Each setter recomputes the view-projection matrix.
    void setView(const D3DXMATRIX& view);
    void setProjection(const D3DXMATRIX& projection);

    const D3DXMATRIX& getView() const { return view_; }
    const D3DXMATRIX& getProjection() const { return projection_; }
    // view x projection.
    const D3DXMATRIX& getViewProjection() const { return viewProjection_; }

private:
    void updateMatrices();

    D3DXMATRIX view_;
    D3DXMATRIX projection_;
    D3DXMATRIX viewProjection_;
};

} // namespace QNL
