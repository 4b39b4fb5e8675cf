#include "engine/render/RenderView.h"

#include "engine/render/Graphics.h"
#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

#include <plat/d3d11.h>
#include <plat/dxgi.h>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <sstream>

namespace QNL {

uint8_t* const previewBuffer = new uint8_t[previewBufferSize];

namespace {

constexpr UINT swapChainBuffers = 2;
constexpr DXGI_FORMAT backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

std::mutex modesMutex;
bool modesGiven = false;
std::vector<ModeDesc>& givenModes() {
    static std::vector<ModeDesc> modes;
    return modes;
}

template <class T> void releaseCom(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace


RenderView::RenderView(HWND window, int width, int height)
    : window_(window), bufferWidth_(width), bufferHeight_(height) {
    ID3D11Device* device = Graphics::getInstance()->getD3DDevice();
    if (!device) {
        QLOG(3) << "RenderView: no device, swap chain not created!";
        return;
    }
    IDXGIFactory* factory = nullptr;
    if (FAILED(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory))) || !factory) {
        QLOG(3) << "CreateDXGIFactory FAILED!";
        return;
    }
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = static_cast<UINT>(width);
    desc.BufferDesc.Height = static_cast<UINT>(height);
    desc.BufferDesc.RefreshRate.Numerator = 60;
    desc.BufferDesc.RefreshRate.Denominator = 1;
    desc.BufferDesc.Format = backBufferFormat;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = swapChainBuffers;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = 0;
    const HRESULT result = factory->CreateSwapChain(device, &desc, &swapChain_);
    factory->Release();
    if (FAILED(result) || !swapChain_) {
        swapChain_ = nullptr;
        QLOG(3) << "CreateSwapChain FAILED!";
        QLOG(0) << resultCodeName(result);
        return;
    }
    if (!createViews()) {
        releaseViews();
        releaseCom(swapChain_);
    }
}

RenderView::~RenderView() {
    releaseViews();
    releaseCom(swapChain_);
}

bool RenderView::createViews() {
    ID3D11Device* device = Graphics::getInstance()->getD3DDevice();
    if (!device)
        return false;
    ID3D11Texture2D* backBuffer = nullptr;
    HRESULT result = swapChain_->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
    if (FAILED(result) || !backBuffer) {
        QLOG(3) << "GetBuffer FAILED!";
        return false;
    }
    result = device->CreateRenderTargetView(backBuffer, nullptr, &backBufferView_);
    backBuffer->Release();
    if (FAILED(result) || !backBufferView_) {
        backBufferView_ = nullptr;
        QLOG(3) << "CreateRenderTargetView FAILED!";
        return false;
    }
    D3D11_TEXTURE2D_DESC depthDesc{};
    depthDesc.Width = static_cast<UINT>(bufferWidth_);
    depthDesc.Height = static_cast<UINT>(bufferHeight_);
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    depthDesc.SampleDesc.Count = 1;
    depthDesc.Usage = D3D11_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* depth = nullptr;
    result = device->CreateTexture2D(&depthDesc, nullptr, &depth);
    if (FAILED(result) || !depth) {
        QLOG(3) << "Create ViewDepthStencil FAILED!";
        return false;
    }
    depthStencil_ = makeRef<Texture>(depth, 0u);
    depthStencil_->setName(L"ViewDepthStencil");
    result = device->CreateDepthStencilView(depth, nullptr, &depthStencilView_);
    if (FAILED(result) || !depthStencilView_) {
        depthStencilView_ = nullptr;
        QLOG(3) << "CreateDepthStencilView FAILED!";
        return false;
    }
    return true;
}

void RenderView::releaseViews() {
    releaseCom(backBufferView_);
    releaseCom(depthStencilView_);
    depthStencil_.reset();
}

bool RenderView::isFullscreen() const {
    if (!swapChain_)
        return false;
    BOOL fullscreen = FALSE;
    if (FAILED(swapChain_->GetFullscreenState(&fullscreen, nullptr)))
        return false;
    return fullscreen != FALSE;
}

HRESULT RenderView::setFullscreen(bool fullscreen) {
    if (!swapChain_)
        return E_FAIL;
    if (fullscreen && isFullscreen())
        return S_OK;
    return swapChain_->SetFullscreenState(fullscreen ? TRUE : FALSE, nullptr);
}

HRESULT RenderView::ResizeSwapChain(int width, int height) {
    QLOG(0) << "RenderDevice ResizeSwapChain to [" << width << "x" << height << "]";
    if (width == bufferWidth_ && height == bufferHeight_) {
        QLOG(0) << "Same size, resize not needed";
        return S_OK;
    }
    QLOG(0) << "m_pSwapChain->ResizeBuffers(2, " << width << ", " << height << ")";
    bufferWidth_ = width;
    bufferHeight_ = height;
    ++resizeCount_;
    if (swapChain_) {
        // The swap chain refuses while views of its buffers live, bound ones included.
        if (const auto& device = Graphics::getInstance()->getDevice(0))
            device->unbindRenderTargets();
        releaseViews();
        const HRESULT result = swapChain_->ResizeBuffers(swapChainBuffers, static_cast<UINT>(width),
                                                         static_cast<UINT>(height), backBufferFormat, 0);
        if (FAILED(result)) {
            QLOG(3) << "ResizeBuffers FAILED!";
            QLOG(0) << resultCodeName(result);
            return result;
        }
        if (!createViews())
            return E_FAIL;
    }
    QLOG(0) << "RenderDevice ResizeSwapChain DONE";
    return S_OK;
}

HRESULT RenderView::ResizeTarget(const ModeDesc& mode) {
    if (!swapChain_)
        return E_FAIL;
    DXGI_MODE_DESC desc{};
    desc.Width = mode.width;
    desc.Height = mode.height;
    desc.RefreshRate.Numerator = mode.refreshNumerator;
    desc.RefreshRate.Denominator = mode.refreshDenominator;
    desc.Format = backBufferFormat;
    return swapChain_->ResizeTarget(&desc);
}

HRESULT RenderView::present(UINT syncInterval) {
    if (!swapChain_)
        return E_FAIL;
    const HRESULT result = swapChain_->Present(syncInterval, 0);
    if (FAILED(result) && result != DXGI_ERROR_WAS_STILL_DRAWING) {
        QLOG(3) << "present FAILED!";
        QLOG(0) << resultCodeName(result);
    }
    return result;
}

size_t RenderView::copyBackBuffer(uint8_t* dest) {
    ID3D11Device* device = Graphics::getInstance()->getD3DDevice();
    if (!swapChain_ || !device || !dest)
        return 0;
    ID3D11Texture2D* backBuffer = nullptr;
    if (FAILED(swapChain_->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer))) ||
        !backBuffer)
        return 0;
    D3D11_TEXTURE2D_DESC desc{};
    backBuffer->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    size_t copied = 0;
    if (SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &staging)) && staging) {
        ID3D11DeviceContext* context = nullptr;
        device->GetImmediateContext(&context);
        if (context) {
            context->CopyResource(staging, backBuffer);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
                const size_t rowBytes = size_t(desc.Width) * 4;
                const auto* source = static_cast<const uint8_t*>(mapped.pData);
                for (UINT row = 0; row < desc.Height && copied < previewBufferSize; ++row) {
                    const size_t bytes = std::min(rowBytes, previewBufferSize - copied);
                    std::memcpy(dest + copied, source + size_t(row) * mapped.RowPitch, bytes);
                    copied += bytes;
                }
                context->Unmap(staging, 0);
            }
            context->Release();
        }
        staging->Release();
    }
    backBuffer->Release();
    return copied;
}

std::vector<ModeDesc> RenderView::enumDisplayModes() {
    {
        std::lock_guard<std::mutex> lock(modesMutex);
        if (modesGiven)
            return givenModes();
    }
    std::vector<ModeDesc> modes;
    DXGI_MODE_DESC* list = nullptr;
    const int count = Graphics::enumDisplayModes(backBufferFormat, &list);
    for (int i = 0; i < count; ++i)
        modes.push_back({list[i].Width, list[i].Height, list[i].RefreshRate.Numerator, list[i].RefreshRate.Denominator});
    delete[] list;
    return modes;
}

void RenderView::setDisplayModes(const std::vector<ModeDesc>& modes) {
    std::lock_guard<std::mutex> lock(modesMutex);
    givenModes() = modes;
    modesGiven = true;
}

} // namespace QNL
