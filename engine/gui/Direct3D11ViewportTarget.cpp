#include "engine/gui/Direct3D11ViewportTarget.h"

#include <CEGUI/Exceptions.h>

namespace QNL_CEGUI {

Direct3D11ViewportTarget::Direct3D11ViewportTarget(Direct3D11Renderer& owner)
    : Direct3D11RenderTarget<CEGUI::RenderTarget>(owner) {
    D3D11_VIEWPORT viewport{};
    UINT count = 1;
    {
        QNL::RenderDevice& device = owner.getRenderDevice();
        QNL::ResourceLock lock(&device);
        device.getContext()->RSGetViewports(&count, &viewport);
    }
    if (count != 1)
        throw RendererException("Unable to access required view port information from ID3D11Device.");
    setArea(CEGUI::Rectf(CEGUI::Vector2f(viewport.TopLeftX, viewport.TopLeftY),
                         CEGUI::Sizef(viewport.Width, viewport.Height)));
}

} // namespace QNL_CEGUI
