// Cameras, render targets, the camera constant buffer and the engine parameters.
//
// Camera constant buffer, forty rows of four floats:
//   rows  0-3  view x projection        rows 20-23 inverse view
//   rows  4-7  its inverse              rows 24-27 not written
//   rows  8-11 projection               rows 28-33 frustum planes (left, right, top, bottom, near, far)
//   rows 12-15 inverse projection       row  34    eye x, y, z, 0
//   rows 16-19 view                     row  35    near, far, aspect, 0
//                                       rows 36-39 engine parameters 0..3
#include "engine/render/RenderDevice.h"

#include "engine/scene/Camera.h"

#include <cstring>

namespace QNL {

namespace {

constexpr size_t rowBytes = 16;

void writeRows(uint8_t* constants, size_t firstRow, const void* data, size_t rows) {
    std::memcpy(constants + firstRow * rowBytes, data, rows * rowBytes);
}

// The width and height of the texture behind a view, as a 2D texture.
void viewSize(ID3D11View* view, UINT& width, UINT& height) {
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    D3D11_TEXTURE2D_DESC desc{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
    resource->Release();
    width = desc.Width;
    height = desc.Height;
}

} // namespace

bool RenderDevice::setCamera(const Camera* camera) {
    checkThread();
    const RefPtr<Texture>& firstTarget = camera->renderTargets[0];
    ID3D11DepthStencilView* depthView =
        camera->depthTarget ? static_cast<ID3D11DepthStencilView*>(camera->depthTarget->getTargetView()) : nullptr;
    ID3D11RenderTargetView* targetViews[8] = {};
    ID3D11View* sizeView = depthView;
    if (firstTarget) {
        for (int32_t i = 0; i < camera->renderTargetCount; ++i) {
            targetViews[i] = static_cast<ID3D11RenderTargetView*>(camera->renderTargets[i]->getTargetView());
            D3D11_TEXTURE2D_DESC desc;
            camera->renderTargets[i]->getDesc(&desc);
        }
        sizeView = targetViews[0];
    }
    const UINT targetCount = static_cast<UINT>(camera->renderTargetCount);
    locked([&](ID3D11DeviceContext* context) { context->OMSetRenderTargets(targetCount, targetViews, depthView); });

    UINT width = 0;
    UINT height = 0;
    if (sizeView)
        viewSize(sizeView, width, height);
    const D3D11_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    locked([&](ID3D11DeviceContext* context) { context->RSSetViewports(1, &viewport); });
    SetEngineParams(1, D3DXVECTOR4(static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f));
    return updateCameraConstants(camera);
}

bool RenderDevice::updateCameraConstants(const Camera* camera) {
    checkThread();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(Map(m_cameraConstants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return false;
    auto* constants = static_cast<uint8_t*>(mapped.pData);
    writeRows(constants, 0, &camera->getViewProjection(), 4);
    writeRows(constants, 4, &camera->invViewProjection, 4);
    writeRows(constants, 8, &camera->getProjection(), 4);
    writeRows(constants, 12, &camera->invProjection, 4);
    writeRows(constants, 16, &camera->getView(), 4);
    writeRows(constants, 20, &camera->invView, 4);
    writeRows(constants, 28, camera->frustum.planes, 6);
    const float eye[4] = {camera->eye.x, camera->eye.y, camera->eye.z, 0.0f};
    writeRows(constants, 34, eye, 1);
    const float projection[4] = {camera->zNear, camera->zFar, camera->aspect, 0.0f};
    writeRows(constants, 35, projection, 1);
    writeRows(constants, 36, m_engineParams, ENGINE_PARAMS_COUNT);
    checkThread();
    ID3D11Buffer* buffer = m_cameraConstants->get();
    locked([&](ID3D11DeviceContext* context) { context->Unmap(buffer, 0); });
    m_boundProjection = camera->getProjection();
    m_boundEngineParam1 = m_engineParams[1];
    m_boundFrustum = camera->frustum;
    VSBindConstants(0, m_cameraConstants);
    PSBindConstants(0, m_cameraConstants);
    GSBindConstants(0, m_cameraConstants);
    HSBindConstants(0, m_cameraConstants);
    DSBindConstants(0, m_cameraConstants);
    CSBindConstants(0, m_cameraConstants);
    return true;
}

void RenderDevice::SetEngineParams(int index, D3DXVECTOR4 value) {
    if (index >= ENGINE_PARAMS_COUNT)
        QNL_DEVICE_STOP << "SetEngineParams(" << index << ") impossible ENGINE_PARAMS_COUNT=" << ENGINE_PARAMS_COUNT;
    if (index < 0) {
        QNL_DEVICE_LOG(2) << "SetEngineParams(" << index << ") impossible ENGINE_PARAMS_COUNT=" << ENGINE_PARAMS_COUNT;
        return;
    }
    m_engineParams[index] = value;
}

void RenderDevice::setRenderTarget(const RefPtr<Texture>& texture) {
    checkThread();
    auto* view = static_cast<ID3D11RenderTargetView*>(texture->getTargetView());
    locked([&](ID3D11DeviceContext* context) { context->OMSetRenderTargets(1, &view, nullptr); });
    D3D11_TEXTURE2D_DESC desc{};
    texture->getDesc(&desc);
    const D3D11_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(desc.Width), static_cast<float>(desc.Height),
                                  0.0f, 1.0f};
    locked([&](ID3D11DeviceContext* context) { context->RSSetViewports(1, &viewport); });
}

void RenderDevice::unbindRenderTargets() {
    checkThread();
    locked([](ID3D11DeviceContext* context) { context->OMSetRenderTargets(0, nullptr, nullptr); });
}

void RenderDevice::clearTexture(const RefPtr<Texture>& texture, D3DXVECTOR4 colour) {
    checkThread();
    D3D11_TEXTURE2D_DESC desc{};
    texture->getDesc(&desc);
    if (desc.BindFlags & D3D11_BIND_RENDER_TARGET) {
        // A render-target texture has no depth view, so its target view is the colour view.
        auto* view = static_cast<ID3D11RenderTargetView*>(texture->getTargetView());
        if (!view)
            return;
        const FLOAT rgba[4] = {colour.x, colour.y, colour.z, colour.w};
        locked([&](ID3D11DeviceContext* context) { context->ClearRenderTargetView(view, rgba); });
        return;
    }
    if (desc.BindFlags & D3D11_BIND_UNORDERED_ACCESS) {
        ID3D11UnorderedAccessView* view = texture->getUAV();
        const UINT zeros[4] = {0, 0, 0, 0};
        locked([&](ID3D11DeviceContext* context) { context->ClearUnorderedAccessViewUint(view, zeros); });
        return;
    }
    if (desc.BindFlags & D3D11_BIND_DEPTH_STENCIL) {
        auto* view = static_cast<ID3D11DepthStencilView*>(texture->getTargetView());
        const UINT flags = desc.Format == DXGI_FORMAT_D24_UNORM_S8_UINT ? D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL
                                                                        : D3D11_CLEAR_DEPTH;
        locked([&](ID3D11DeviceContext* context) { context->ClearDepthStencilView(view, flags, 1.0f, 0); });
        return;
    }
    QNL_DEVICE_STOP << "Can't clear texture! FAILED!";
}

} // namespace QNL
