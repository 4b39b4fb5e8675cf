#include "engine/render/RenderView.h"

#include "engine/core/Log.h"
#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/FormatInfo.h"
#include "engine/render/Graphics.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"

#include <plat/d3d11.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

// The lines of this module carry the source name "RenderView".
#define VIEW_LOG ::QNL::LogLine("RenderView", __LINE__).stream()
#define VIEW_STOP ::QNL::LogLine("RenderView", __LINE__, true).stream()

namespace QNL {

HWND mainWindowHandle = nullptr;
int32_t windowClientWidth = 0;
int32_t windowClientHeight = 0;
uint8_t* const previewPicture = new uint8_t[previewPictureSize];

namespace {

std::mutex modesMutex;
bool modesGiven = false;
std::vector<ModeDesc>& givenModes() {
    static auto* modes = new std::vector<ModeDesc>;
    return *modes;
}

template <class T> void releaseCom(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// A pointer as the log prints it.
std::string pointerText(const void* pointer) {
    LogStream text;
    text << pointer;
    return text.raw().str();
}

// Wide text cut to its low 8 bits a character, at most 127 characters.
std::string narrowed(const WCHAR* text) {
    std::string out;
    for (size_t i = 0; i < 127 && text[i]; ++i)
        out += static_cast<char>(text[i] & 0xFF);
    return out;
}

// The 2D size of the resource behind a view.
void renderViewTargetSize(ID3D11View* view, UINT& width, UINT& height) {
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    D3D11_TEXTURE2D_DESC desc{};
    if (resource) {
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        resource->Release();
    }
    width = desc.Width;
    height = desc.Height;
}

} // namespace

RenderView::RenderView() = default;

RenderView::RenderView(HWND window, uint32_t width, uint32_t height) {
    Create(window, width, height);
    if (!m_pMainCamera)
        makeMainCamera();
}

RenderView::~RenderView() {
    delete m_pMainCamera;
    m_pMainCamera = nullptr;
    releaseCom(m_pRenderTargetView);
    m_depthStencil.reset();
    releaseCom(m_pSwapChain);
    if (Graphics::hasInstance())
        Graphics::getInstance()->FreeUnusedResources();
    m_cpuCopyTexture.reset();
}

void RenderView::makeMainCamera() {
    m_pMainCamera = new Camera(RefPtr<Texture>(), RefPtr<Texture>());
    m_pMainCamera->setName("mainViewCamera_" + pointerText(this));
}

bool RenderView::Create(HWND window, uint32_t width, uint32_t height) {
    m_swapChainDesc = DXGI_SWAP_CHAIN_DESC{};
    m_swapChainDesc.BufferDesc.Width = width;
    m_swapChainDesc.BufferDesc.Height = height;
    m_swapChainDesc.BufferDesc.RefreshRate.Numerator = 60;
    m_swapChainDesc.BufferDesc.RefreshRate.Denominator = 1;
    m_swapChainDesc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    m_swapChainDesc.SampleDesc.Count = 1;
    m_swapChainDesc.SampleDesc.Quality = 0;
    m_swapChainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    m_swapChainDesc.BufferCount = 1;
    m_swapChainDesc.OutputWindow = window;
    m_swapChainDesc.Windowed = TRUE;
    m_swapChainDesc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    m_swapChainDesc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    m_backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;

    VIEW_LOG << "RenderView::Create"
             << "\n\t\tBufferCount = " << m_swapChainDesc.BufferCount
             << "\n\t\tBufferDesc.Width = " << m_swapChainDesc.BufferDesc.Width
             << "\n\t\tBufferDesc.Height = " << m_swapChainDesc.BufferDesc.Height
             << "\n\t\tBufferDesc.Format = " << m_swapChainDesc.BufferDesc.Format
             << "\n\t\tBufferDesc.RefreshRate.Numerator = " << m_swapChainDesc.BufferDesc.RefreshRate.Numerator
             << "\n\t\tBufferDesc.RefreshRate.Denominator = " << m_swapChainDesc.BufferDesc.RefreshRate.Denominator
             << "\n\t\tBufferUsage = " << m_swapChainDesc.BufferUsage
             << "\n\t\tOutputWindow = " << static_cast<const void*>(window)
             << "\n\t\tSampleDesc.Count = " << m_swapChainDesc.SampleDesc.Count
             << "\n\t\tSampleDesc.Quality = " << m_swapChainDesc.SampleDesc.Quality
             << "\n\t\tWindowed = " << m_swapChainDesc.Windowed << "\n\t\tFlags = " << m_swapChainDesc.Flags;

    Graphics* graphics = Graphics::getInstance();
    ID3D11Device* device = graphics->getD3DDevice();
    const boost::shared_ptr<RenderDevice>& renderDevice = graphics->getRenderDevice(0);
    if (!device || !renderDevice) {
        VIEW_LOG << "no device, CreateSwapChain falied";
        return false;
    }
    ID3D11DeviceContext* context = nullptr;
    {
        ResourceLock lock(renderDevice.get());
        context = renderDevice->getContext();
    }
    VIEW_LOG << "context = " << context;

    VIEW_LOG << "QueryInterface IDXGIDevice";
    IDXGIDevice* dxgiDevice = nullptr;
    device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (!dxgiDevice) {
        VIEW_LOG << "QueryInterface IDXGIDevice FAILED!";
        return false;
    }
    VIEW_LOG << "GetParent IDXGIAdapter";
    IDXGIAdapter* adapter = nullptr;
    dxgiDevice->GetParent(IID_IDXGIAdapter, reinterpret_cast<void**>(&adapter));
    if (!adapter) {
        VIEW_LOG << "GetParent IDXGIAdapter FAILED!";
        dxgiDevice->Release();
        return false;
    }
    DXGI_ADAPTER_DESC adapterDesc{};
    adapter->GetDesc(&adapterDesc);
    VIEW_LOG << "Adapter description:\n\t\tName = " << narrowed(adapterDesc.Description)
             << "\n\t\tDedicatedVideoMemory = " << static_cast<uint64_t>(adapterDesc.DedicatedVideoMemory) / 1048576
             << "Mb\n\t\tDeviceId = " << adapterDesc.DeviceId << "\n\t\tRevision:" << adapterDesc.Revision
             << "\n\t\tVendorId:" << adapterDesc.VendorId;
    VIEW_LOG << "GetParent IDXGIFactory";
    IDXGIFactory* factory = nullptr;
    adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    if (!factory) {
        VIEW_LOG << "GetParent IDXGIFactory FAILED!";
        adapter->Release();
        dxgiDevice->Release();
        return false;
    }

    VIEW_LOG << "CreateSwapChain size[" << width << "x" << height << "]";
    const HRESULT created = factory->CreateSwapChain(device, &m_swapChainDesc, &m_pSwapChain);
    if (created != S_OK) {
        VIEW_LOG << "CreateSwapChain falied";
        releaseCom(m_pSwapChain);
        factory->Release();
        adapter->Release();
        dxgiDevice->Release();
        return false;
    }
    VIEW_LOG << "CreateSwapChain OK";
    VIEW_LOG << "Get a pointer to the back buffer";
    ID3D11Texture2D* backBuffer = nullptr;
    m_pSwapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
    if (backBuffer) {
        VIEW_LOG << "Create a render-target view";
        device->CreateRenderTargetView(backBuffer, nullptr, &m_pRenderTargetView);
    }
    VIEW_LOG << "Release pointer to the back buffer";
    releaseCom(backBuffer);
    factory->Release();
    adapter->Release();
    dxgiDevice->Release();
    if (!m_pRenderTargetView) {
        VIEW_LOG << "Create a render-target view FAILED!";
        releaseCom(m_pSwapChain);
        return false;
    }

    D3D11_VIEWPORT viewport{};
    viewport.TopLeftX = 0.0f;
    viewport.TopLeftY = 0.0f;
    viewport.Width = static_cast<float>(width);
    viewport.Height = static_cast<float>(height);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    VIEW_LOG << "RSSetViewports [context=" << context << "]";
    context->RSSetViewports(1, &viewport);

    VIEW_LOG << "createDepthStencil";
    createDepthStencil(width, height);
    VIEW_LOG << "CreateSwapChain CreateDepthStencil OK";

    delete m_pMainCamera;
    makeMainCamera();
    return true;
}

HRESULT RenderView::createDepthStencil(uint32_t width, uint32_t height) {
    VIEW_LOG << "RenderView::createDepthStencil [" << width << "x" << height
             << ", format=" << static_cast<int>(DXGI_FORMAT_R24G8_TYPELESS) << "]";
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R24G8_TYPELESS;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    m_depthStencil = Graphics::getInstance()->CreateTexture(desc, nullptr);
    // Only its Direct3D resource is named; the texture keeps the name of a created texture.
    if (m_depthStencil)
        m_depthStencil->setDebugName("ViewDepthStencil");
    return S_OK;
}

HRESULT RenderView::ResizeSwapChain() {
    const int32_t width = windowClientWidth;
    const int32_t height = windowClientHeight;
    VIEW_LOG << "RenderDevice ResizeSwapChain to [" << width << "x" << height << "]";
    if (static_cast<UINT>(width) == m_swapChainDesc.BufferDesc.Width &&
        static_cast<UINT>(height) == m_swapChainDesc.BufferDesc.Height) {
        VIEW_LOG << "Same size, resize not needed";
        return S_OK;
    }
    if (!m_pSwapChain)
        return DXGI_ERROR_INVALID_CALL;

    // The swap chain refuses to resize while anything holds its back buffer: unbind the
    // targets and let go of every view of the old buffers first.
    Graphics* graphics = Graphics::getInstance();
    const boost::shared_ptr<RenderDevice>& device = graphics->getRenderDevice(0);
    if (device) {
        device->unbindTextures();
        device->checkThread();
        ResourceLock lock(device.get());
        if (ID3D11DeviceContext* context = device->getContext())
            context->OMSetRenderTargets(0, nullptr, nullptr);
    }
    m_depthStencil.reset();
    releaseCom(m_pRenderTargetView);
    // The old depth-stencil, now held only by its registry, goes before the buffers change.
    graphics->FreeUnusedResources();

    ++resizeCount_;
    VIEW_LOG << "m_pSwapChain->ResizeBuffers(" << 2 << ", " << width << "x" << height << ", "
             << getFormatName(m_backBufferFormat) << ")";
    const HRESULT resized = m_pSwapChain->ResizeBuffers(2, static_cast<UINT>(width), static_cast<UINT>(height),
                                                        m_backBufferFormat, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    if (FAILED(resized)) {
        ::QNL::LogLine("RenderView", __LINE__).stream()
            << "ResizeBuffers [" << width << "x" << height << "] FAILED!";
        logHRESULT("RenderView", __LINE__, resized);
        // The swap chain keeps its old buffers: the view goes on drawing into them at the old
        // size rather than being left without targets.
        attachBuffers();
        return resized;
    }
    m_pSwapChain->GetDesc(&m_swapChainDesc);
    attachBuffers();

    VIEW_LOG << "RenderDevice ResizeSwapChain DONE";
    graphics->FreeUnusedResources();
    return S_OK;
}

void RenderView::attachBuffers() {
    ID3D11Texture2D* backBuffer = nullptr;
    if (FAILED(m_pSwapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer))))
        VIEW_STOP << "GetBuffer FAILED";
    if (FAILED(Graphics::getInstance()->getD3DDevice()->CreateRenderTargetView(backBuffer, nullptr,
                                                                               &m_pRenderTargetView)))
        VIEW_STOP << "CreateRenderTargetView FAILED";
    if (!m_pRenderTargetView)
        VIEW_STOP << "CreateRenderTargetView FAILED! RenderTargetView in NULL!";
    releaseCom(backBuffer);
    // The buffers' own size: DXGI takes the client size for a zero width or height.
    createDepthStencil(m_swapChainDesc.BufferDesc.Width, m_swapChainDesc.BufferDesc.Height);
}

void RenderView::clear(const boost::shared_ptr<RenderDevice>& device, D3DXVECTOR4 colour) {
    if (!m_pRenderTargetView)
        VIEW_STOP << "NULL RT";
    if (!device)
        VIEW_STOP << "Dev is NULL";
    const FLOAT rgba[4] = {colour.x, colour.y, colour.z, colour.w};
    {
        ResourceLock lock(device.get());
        device->getContext()->ClearRenderTargetView(m_pRenderTargetView, rgba);
    }
    if (!m_depthStencil)
        VIEW_STOP << "NULL DepthStencil";
    auto* depthView = static_cast<ID3D11DepthStencilView*>(m_depthStencil->getTargetView());
    if (!depthView)
        VIEW_STOP << "NULL View";
    ResourceLock lock(device.get());
    device->getContext()->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
}

void RenderView::setCamera(const boost::shared_ptr<RenderDevice>& device, Camera* camera) {
    if (!device)
        VIEW_STOP << "Dev is NULL";
    ID3D11DeviceContext* context = device->getContext();
    // Held until the binding is done.
    const RefPtr<Texture> colourTarget = camera->renderTargets[0];
    const RefPtr<Texture> depthTarget = camera->depthTarget;
    UINT width = 0;
    UINT height = 0;
    if (!colourTarget && !depthTarget) {
        if (!m_pRenderTargetView)
            VIEW_STOP << "NULL RT";
        if (!m_depthStencil)
            VIEW_STOP << "NULL DepthStencil";
        auto* depthView = static_cast<ID3D11DepthStencilView*>(m_depthStencil->getTargetView());
        {
            ResourceLock lock(device.get());
            context->OMSetRenderTargets(1, &m_pRenderTargetView, depthView);
        }
        renderViewTargetSize(m_pRenderTargetView, width, height);
    } else {
        ID3D11View* firstView = colourTarget ? colourTarget->getTargetView() : nullptr;
        auto* depthView =
            depthTarget ? static_cast<ID3D11DepthStencilView*>(depthTarget->getTargetView()) : nullptr;
        ID3D11RenderTargetView* views[Camera::maxRenderTargets] = {};
        const UINT count = static_cast<UINT>(std::max(0, std::min(camera->renderTargetCount, Camera::maxRenderTargets)));
        if (firstView) {
            renderViewTargetSize(firstView, width, height);
            for (UINT i = 0; i < count; ++i) {
                Texture* target = camera->renderTargets[i].get();
                if (!target)
                    continue;
                views[i] = static_cast<ID3D11RenderTargetView*>(target->getTargetView());
                D3D11_TEXTURE2D_DESC checked{};
                target->getDesc(&checked); // stops on a texture without a resource
            }
        } else if (depthView) {
            renderViewTargetSize(depthView, width, height);
        }
        ResourceLock lock(device.get());
        context->OMSetRenderTargets(count, views, depthView);
    }
    D3D11_VIEWPORT viewport{};
    viewport.Width = static_cast<float>(width);
    viewport.Height = static_cast<float>(height);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    {
        ResourceLock lock(device.get());
        context->RSSetViewports(1, &viewport);
    }
    device->SetEngineParams(1, D3DXVECTOR4(static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f));
    device->updateCameraConstants(camera);
}

bool RenderView::applyCamera(const boost::shared_ptr<RenderDevice>& device, Camera* camera) {
    setCamera(device, camera);
    return true;
}

HRESULT RenderView::present(UINT syncInterval) {
    if (!m_pSwapChain)
        return DXGI_ERROR_INVALID_CALL;
    const HRESULT result = m_pSwapChain->Present(syncInterval, 0);
    // Once a frame, with the frame's bindings handed over: textures whose files changed.
    if (Graphics::hasInstance())
        Graphics::getInstance()->reloadChangedTextures();
    if (result >= 0 || result == DXGI_ERROR_WAS_STILL_DRAWING)
        return result;
    ::QNL::LogLine("RenderView", __LINE__).stream() << "present FAILED!";
    logHRESULT("RenderView", __LINE__, result);
    return result;
}

bool RenderView::copyBackBuffer(const boost::shared_ptr<RenderDevice>& device) {
    if (!m_pSwapChain)
        VIEW_STOP << "scwp chain is NULL";
    ID3D11Texture2D* backBuffer = nullptr;
    m_pSwapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
    if (!backBuffer) {
        ::QNL::LogLine("RenderView", __LINE__).stream() << "pSwapChain GetBuffer FAILED!";
        return false;
    }
    VIEW_LOG << "pSwapChain GetBuffer OK";
    if (!device)
        VIEW_STOP << "Dev is NULL";
    if (!m_cpuCopyTexture) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = copyTileSize;
        desc.Height = copyTileSize;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = m_swapChainDesc.BufferDesc.Format;
        desc.SampleDesc.Count = 1;
        desc.SampleDesc.Quality = 0;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        m_cpuCopyTexture = Graphics::getInstance()->CreateTexture(desc, nullptr);
        if (m_cpuCopyTexture)
            m_cpuCopyTexture->setDebugName("CPU copy texture");
    }
    ID3D11Resource* staging = m_cpuCopyTexture ? m_cpuCopyTexture->getResource() : nullptr;
    // Without a staging texture (its creation logged why) the preview stays as it was.
    if (!staging) {
        backBuffer->Release();
        return false;
    }
    ID3D11DeviceContext* context = device->getContext();
    const UINT width = m_swapChainDesc.BufferDesc.Width;
    const UINT height = m_swapChainDesc.BufferDesc.Height;
    for (UINT top = 0; top < height; top += copyTileSize) {
        for (UINT left = 0; left < width; left += copyTileSize) {
            D3D11_BOX box{};
            box.left = left;
            box.top = top;
            box.front = 0;
            box.right = std::min(left + copyTileSize, width);
            box.bottom = std::min(top + copyTileSize, height);
            box.back = 1;
            {
                ResourceLock lock(device.get());
                context->CopySubresourceRegion(staging, 0, 0, 0, 0, backBuffer, 0, &box);
            }
            D3D11_MAPPED_SUBRESOURCE mapped{};
            // The device logs its own line for a refused map; the tile is then skipped.
            const HRESULT mappedResult = device->Map(m_cpuCopyTexture, 0, D3D11_MAP_READ, 0, &mapped);
            if (FAILED(mappedResult)) {
                logHRESULT("RenderView", __LINE__, mappedResult);
                continue;
            }
            const auto* source = static_cast<const uint8_t*>(mapped.pData);
            for (UINT r = 0; r < box.bottom - box.top; ++r) {
                const UINT ty = ((top + r) * previewPictureHeight) / height;
                const uint8_t* row = source + size_t(r) * mapped.RowPitch;
                for (UINT c = 0; c < box.right - box.left; ++c) {
                    const UINT tx = ((left + c) * previewPictureWidth) / width;
                    const size_t target = size_t(ty) * previewPictureWidth + tx;
                    if (target * 4 + 4 > previewPictureSize)
                        continue;
                    const uint8_t* texel = row + size_t(c) * 4;
                    uint8_t* out = previewPicture + target * 4;
                    out[0] = texel[2];
                    out[1] = texel[1];
                    out[2] = texel[0];
                    out[3] = texel[3];
                }
            }
            ResourceLock lock(device.get());
            context->Unmap(staging, 0);
        }
    }
    backBuffer->Release();
    VIEW_LOG << "DONE";
    return true;
}

HRESULT RenderView::setFullscreen(bool fullscreen) {
    if (!m_pSwapChain)
        return DXGI_ERROR_INVALID_CALL;
    if (!fullscreen)
        return m_pSwapChain->SetFullscreenState(FALSE, nullptr);
    BOOL state = FALSE;
    IDXGIOutput* output = nullptr;
    if (FAILED(m_pSwapChain->GetFullscreenState(&state, &output)))
        return m_pSwapChain->SetFullscreenState(TRUE, nullptr);
    releaseCom(output);
    if (state)
        return S_OK;
    return m_pSwapChain->SetFullscreenState(TRUE, nullptr);
}

bool RenderView::isFullscreen() const {
    if (!m_pSwapChain)
        return false;
    BOOL state = FALSE;
    m_pSwapChain->GetFullscreenState(&state, nullptr);
    return state != FALSE;
}

ID3D11DepthStencilView* RenderView::depthStencilView() const {
    return m_depthStencil ? m_depthStencil->getDepthStencilView() : nullptr;
}

HRESULT RenderView::ResizeTarget(const ModeDesc& mode) {
    if (!m_pSwapChain)
        return DXGI_ERROR_INVALID_CALL;
    DXGI_MODE_DESC desc{};
    desc.Width = mode.width;
    desc.Height = mode.height;
    desc.RefreshRate.Numerator = mode.refreshNumerator;
    desc.RefreshRate.Denominator = mode.refreshDenominator;
    desc.Format = m_swapChainDesc.BufferDesc.Format;
    return m_pSwapChain->ResizeTarget(&desc);
}

std::vector<ModeDesc> RenderView::enumDisplayModes() {
    {
        std::lock_guard<std::mutex> lock(modesMutex);
        if (modesGiven)
            return givenModes();
    }
    std::vector<ModeDesc> modes;
    DXGI_MODE_DESC* list = nullptr;
    const int count = Graphics::enumDisplayModes(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, &list);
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
