// The GUI's screen target: its area is the viewport bound when it is made, and follows the
// renderer's display size afterwards.
#pragma once

#include "engine/gui/Direct3D11RenderTarget.h"

#include <CEGUI/RenderTarget.h>

namespace QNL_CEGUI {

class Direct3D11ViewportTarget : public Direct3D11RenderTarget<CEGUI::RenderTarget> {
public:
    // Takes the area of the one bound viewport; throws CEGUI::RendererException when the
    // context does not report exactly one.
    explicit Direct3D11ViewportTarget(Direct3D11Renderer& owner);

    bool isImageryCache() const override { return false; }
};

} // namespace QNL_CEGUI
