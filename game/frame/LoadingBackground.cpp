#include "game/frame/LoadingBackground.h"

#include "game/render/RenderStates.h"
#include "game/render/WorldRenderer.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/WideToNarrow.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

namespace QNL {

namespace {

RefPtr<Texture> background;

} // namespace

void loadLoadingBackground(const std::wstring& path) {
    background = nullptr;
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    Graphics* graphics = Graphics::getInstance();
    graphics->FreeUnusedResources();
    if (!FS::fileExists(path)) {
        QLOG(2) << "loading background missing: " << wideToNarrow(path);
        return;
    }
    background = graphics->LoadTexture(path, false);
}

const RefPtr<Texture>& loadingBackgroundTexture() {
    return background;
}

const RefPtr<PixelShader>& texturePixelShader() {
    return rendererResources.texturePS;
}

void drawFullscreenTriangle(RefPtr<PixelShader> pixelShader) {
    const RefPtr<PixelShader>& shader = pixelShader ? pixelShader : rendererResources.colorFillPS;
    if (!rendererResources.colorFillVS || !shader)
        return;
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    device->setGeometryShader(nullptr);
    device->setVertexShader(rendererResources.colorFillVS);
    device->setPixelShader(shader);
    device->bindVertexBuffer(0, nullptr);
    device->bindVertexBuffer(1, nullptr);
    device->bindIndexBuffer(nullptr);
    device->draw(3);
}

void drawLoadingBackgroundPicture() {
    const RefPtr<PixelShader>& shader = texturePixelShader();
    // A picture that did not load leaves its slot empty: the triangle is drawn all the same.
    if (!shader)
        return;
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    if (BlendOpaque)
        device->setBlendState(BlendOpaque);
    if (DepthDisabled)
        device->setDepthStencilState(DepthDisabled, 0);
    if (RasterNoCull)
        device->setRasterState(RasterNoCull);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const int slot = static_cast<int>(shader->getResourceSlot("texColor").BindPoint);
    if (slot >= 0)
        device->bindPSTexture(static_cast<uint32_t>(slot), background);
    drawFullscreenTriangle(shader);
}

void releaseLoadingBackground() {
    background = nullptr;
}

} // namespace QNL
