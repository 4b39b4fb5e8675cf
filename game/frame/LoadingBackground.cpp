#include "game/frame/LoadingBackground.h"

#include "game/render/RenderStates.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/WideToNarrow.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

namespace QNL {

namespace {

const wchar_t* const screenShaderFile = L"shaders/simple.hlsl";

struct ScreenShaders {
    bool tried = false;
    RefPtr<VertexShader> colorFillVS;
    RefPtr<PixelShader> colorFillPS;
    RefPtr<PixelShader> texturePS;
};

ScreenShaders shaders;
RefPtr<Texture> background;

// Compiles the three shaders once a device exists; a failed compile is logged by the
// graphics root and leaves its reference empty.
ScreenShaders& screenShaders() {
    if (shaders.tried || !Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return shaders;
    shaders.tried = true;
    const std::string source = FS::readFile(screenShaderFile).toString();
    if (source.empty()) {
        QLOG(2) << "screen shaders missing: shaders/simple.hlsl";
        return shaders;
    }
    Graphics* graphics = Graphics::getInstance();
    shaders.colorFillVS = graphics->CreateVertexShader(source, "ColorFill VS", "vs_color", "vs_5_0");
    shaders.colorFillPS = graphics->CreatePixelShader(source, "ColorFill PS", "ps_color", "ps_5_0");
    shaders.texturePS = graphics->CreatePixelShader(source, "Texture PS", "ps_texture", "ps_5_0");
    if (!shaders.texturePS) {
        QLOG(2) << "texture Pixel shader FAILED!";
    }
    return shaders;
}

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
    return screenShaders().texturePS;
}

void drawFullscreenTriangle(RefPtr<PixelShader> pixelShader) {
    ScreenShaders& screen = screenShaders();
    const RefPtr<PixelShader>& shader = pixelShader ? pixelShader : screen.colorFillPS;
    if (!screen.colorFillVS || !shader)
        return;
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    device->setGeometryShader(nullptr);
    device->setVertexShader(screen.colorFillVS);
    device->setPixelShader(shader);
    device->bindVertexBuffer(0, nullptr);
    device->bindVertexBuffer(1, nullptr);
    device->bindIndexBuffer(nullptr);
    device->draw(3);
}

void drawLoadingBackgroundPicture() {
    const RefPtr<PixelShader>& shader = texturePixelShader();
    if (!background || !shader)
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
    shaders = ScreenShaders{};
}

} // namespace QNL
