// The overlays that tools lay over the world: their table, their vertex buffers from the
// "Overlays" pool, and their drawing at the two points of the frame.
#include "game/render/RenderStates.h"
#include "game/render/WorldRenderer.h"

#include <engine/core/Guarded.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

namespace QNL {

void setOverlay(const std::string& name, const std::vector<OverlayVertex>& vertices, RefPtr<Texture> texture,
                int32_t mode) {
    guardedStep(QNL_HERE, "setOverlay", [&] {
        std::lock_guard<std::mutex> lock(overlaysMutex);
        auto entry = overlays.find(name);
        if (entry != overlays.end() && entry->second.vertices)
            overlaysPool.release(entry->second.vertices);
        if (vertices.empty() || !texture) {
            if (entry != overlays.end())
                overlays.erase(entry);
            return;
        }
        Overlay& overlay = overlays[name];
        overlay.mode = mode;
        const uint32_t count = static_cast<uint32_t>(vertices.size());
        overlay.vertices = overlaysPool.allocate((count | 511u) + 1, sizeof(OverlayVertex));
        overlay.vertexCount = count;
        overlay.texture = texture;
        if (overlay.vertices)
            Graphics::getInstance()->getRenderDevice(0)->updateBuffer(overlay.vertices, vertices.data(), count);
    });
}

void removeOverlay(const std::string& name) {
    setOverlay(name, {}, RefPtr<Texture>(), 1);
}

void drawOverlays(int32_t mode) {
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    device->unbindTextures();
    device->setRasterState(RasterNoCull);
    std::lock_guard<std::mutex> lock(overlaysMutex);
    if (overlays.empty())
        return;
    const RendererResources& r = rendererResources;
    device->setBlendState(BlendAlpha);
    device->setDepthStencilState(DepthDisabled, 0);
    device->setPixelShader(r.overlayPS);
    device->setVertexShader(r.overlayVS);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const uint32_t textureSlot = r.overlayPS ? r.overlayPS->getResourceSlot("texColor").BindPoint : uint32_t(-1);
    for (const auto& entry : overlays) {
        const Overlay& overlay = entry.second;
        if (overlay.mode != mode || !overlay.vertices)
            continue;
        device->bindPSTexture(textureSlot, overlay.texture);
        device->bindVertexBuffer(0, overlay.vertices);
        device->draw(overlay.vertexCount);
    }
}

} // namespace QNL
