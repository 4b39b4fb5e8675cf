#include "engine/gui/Direct3D11TextureTarget.h"

#include "engine/gui/Direct3D11Texture.h"

#include <CEGUI/PropertyHelper.h>

namespace QNL_CEGUI {

uint32_t Direct3D11TextureTarget::textureNumber_ = 0;

Direct3D11TextureTarget::Direct3D11TextureTarget(Direct3D11Renderer& owner)
    : Direct3D11RenderTarget<CEGUI::TextureTarget>(owner) {
    const CEGUI::String name = "_d3d11_tt_tex_" + CEGUI::PropertyHelper<CEGUI::uint>::toString(textureNumber_++);
    texture_ = static_cast<Direct3D11Texture*>(&owner_.createTexture(name));
    declareRenderSize(CEGUI::Sizef(128.0f, 128.0f));
}

Direct3D11TextureTarget::~Direct3D11TextureTarget() {
    releaseRenderTexture();
    owner_.destroyTexture(*texture_);
}

void Direct3D11TextureTarget::activate() {
    QNL::RenderDevice& device = owner_.getRenderDevice();
    {
        QNL::ResourceLock lock(&device);
        ID3D11DeviceContext* context = device.getContext();
        context->OMGetRenderTargets(1, &savedTarget_, &savedDepthStencil_);
        context->OMSetRenderTargets(1, &renderTargetView_, nullptr);
    }
    Direct3D11RenderTarget<CEGUI::TextureTarget>::activate();
}

void Direct3D11TextureTarget::deactivate() {
    QNL::RenderDevice& device = owner_.getRenderDevice();
    {
        QNL::ResourceLock lock(&device);
        device.getContext()->OMSetRenderTargets(1, &savedTarget_, savedDepthStencil_);
    }
    if (savedTarget_)
        savedTarget_->Release();
    if (savedDepthStencil_)
        savedDepthStencil_->Release();
    savedTarget_ = nullptr;
    savedDepthStencil_ = nullptr;
}

void Direct3D11TextureTarget::clear() {
    if (!renderTargetView_)
        return;
    const FLOAT colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    QNL::RenderDevice& device = owner_.getRenderDevice();
    QNL::ResourceLock lock(&device);
    device.getContext()->ClearRenderTargetView(renderTargetView_, colour);
}

CEGUI::Texture& Direct3D11TextureTarget::getTexture() const {
    return *texture_;
}

void Direct3D11TextureTarget::declareRenderSize(const CEGUI::Sizef& size) {
    if (area_.getWidth() >= size.d_width && area_.getHeight() >= size.d_height)
        return;
    setArea(CEGUI::Rectf(area_.getPosition(), size));
    releaseRenderTexture();
    createRenderTexture();
    clear();
}

void Direct3D11TextureTarget::createRenderTexture() {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = static_cast<UINT>(area_.getWidth());
    description.Height = static_cast<UINT>(area_.getHeight());
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    if (FAILED(owner_.getDevice()->CreateTexture2D(&description, nullptr, &renderTexture_)))
        renderTexture_ = nullptr;
    if (renderTexture_) {
        D3D11_RENDER_TARGET_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        view.Texture2D.MipSlice = 0;
        if (FAILED(owner_.getDevice()->CreateRenderTargetView(renderTexture_, &view, &renderTargetView_)))
            renderTargetView_ = nullptr;
    }
    texture_->setDirect3DTexture(renderTexture_);
    texture_->setOriginalDataSize(area_.getSize());
}

void Direct3D11TextureTarget::releaseRenderTexture() {
    if (renderTargetView_) {
        renderTargetView_->Release();
        renderTargetView_ = nullptr;
    }
    if (renderTexture_) {
        texture_->setDirect3DTexture(nullptr);
        renderTexture_->Release();
        renderTexture_ = nullptr;
    }
}

} // namespace QNL_CEGUI
