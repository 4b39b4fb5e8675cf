// An off-screen GUI target: a render texture, also a shader resource, shown to the GUI
// library through a GUI texture named "_d3d11_tt_tex_<n>". Made and destroyed only by
// Direct3D11Renderer.
#pragma once

#include "engine/gui/Direct3D11RenderTarget.h"

#include <CEGUI/TextureTarget.h>

#include <cstdint>

namespace QNL_CEGUI {

class Direct3D11Texture;

class Direct3D11TextureTarget : public Direct3D11RenderTarget<CEGUI::TextureTarget> {
public:
    // Makes its GUI texture under the next generated name, then declares 128 x 128.
    explicit Direct3D11TextureTarget(Direct3D11Renderer& owner);
    // Releases the render texture and view, then destroys the GUI texture.
    ~Direct3D11TextureTarget() override;

    bool isImageryCache() const override { return true; }
    // Binds the render texture with no depth-stencil view, keeping what was bound.
    void activate() override;
    // Binds the kept render target and depth-stencil view again.
    void deactivate() override;
    // Clears the render texture to transparent black.
    void clear() override;
    CEGUI::Texture& getTexture() const override;
    // Grows the target to exactly the size unless the area already holds it.
    void declareRenderSize(const CEGUI::Sizef& size) override;
    bool isRenderingInverted() const override { return false; }

    ID3D11Texture2D* getRenderTexture() const { return renderTexture_; }

private:
    void createRenderTexture();
    void releaseRenderTexture();

    // Numbers the GUI textures of texture targets; never reused.
    static uint32_t textureNumber_;

    ID3D11Texture2D* renderTexture_ = nullptr;
    ID3D11RenderTargetView* renderTargetView_ = nullptr;
    Direct3D11Texture* texture_ = nullptr;
    ID3D11RenderTargetView* savedTarget_ = nullptr;
    ID3D11DepthStencilView* savedDepthStencil_ = nullptr;
};

} // namespace QNL_CEGUI
