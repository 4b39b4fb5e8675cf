// DXGI: factory, the headless adapter and its output, display modes and the swap chain.
#include "gfx/Objects.h"

#include "gfx/gl/FrameCapture.h"
#include "gfx/gl/GlDevice.h"

#include "base/Faults.h"

#include "plat/testing/gfx.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <thread>

namespace plat::gfx {

namespace {

std::mutex modesLock;
std::vector<DXGI_MODE_DESC>& modeOverride() {
    static auto* modes = new std::vector<DXGI_MODE_DESC>;
    return *modes;
}
// Guarded by modesLock, like the modes.
std::vector<plat::testing::gfx::AdapterInfo>& adapterOverride() {
    static auto* adapters = new std::vector<plat::testing::gfx::AdapterInfo>;
    return *adapters;
}

bool modeFormat(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
           format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
}

HRESULT refuse(const std::string& text) {
    journalError(text, "DXGI");
    return DXGI_ERROR_INVALID_CALL;
}

void clientSize(HWND window, UINT& width, UINT& height) {
    RECT client{};
    GetClientRect(window, &client);
    width = static_cast<UINT>(std::max<LONG>(1, client.right - client.left));
    height = static_cast<UINT>(std::max<LONG>(1, client.bottom - client.top));
}

class SwapChain final : public Object<IDXGISwapChain> {
public:
    SwapChain(Device* device, IDXGIFactory* factory, const DXGI_SWAP_CHAIN_DESC& desc)
        : Object<IDXGISwapChain>(Kind::SwapChain), device_(device), factory_(factory), desc_(desc) {
        device_->AddRef();
        factory_->AddRef();
    }

    ~SwapChain() override {
        if (IsWindow(desc_.OutputWindow) && plat::win::fullscreenState(desc_.OutputWindow)) {
            journalWarning("swap chain released in full-screen state", "DXGI");
            plat::win::setFullscreenState(desc_.OutputWindow, false);
        }
        if (device_->gl().onRenderThread())
            device_->gl().forgetWindow(desc_.OutputWindow);
        if (backBuffer_)
            backBuffer_->Release();
        device_->Release();
        factory_->Release();
    }

    HRESULT makeBackBuffer() {
        D3D11_TEXTURE2D_DESC texture{};
        texture.Width = desc_.BufferDesc.Width;
        texture.Height = desc_.BufferDesc.Height;
        texture.MipLevels = 1;
        texture.ArraySize = 1;
        texture.Format = desc_.BufferDesc.Format;
        texture.SampleDesc = {1, 0};
        texture.Usage = D3D11_USAGE_DEFAULT;
        texture.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (desc_.BufferUsage & DXGI_USAGE_SHADER_INPUT)
            texture.BindFlags |= D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture2D* made = nullptr;
        HRESULT hr = device_->CreateTexture2D(&texture, nullptr, &made);
        if (FAILED(hr))
            return hr;
        if (backBuffer_)
            backBuffer_->Release();
        backBuffer_ = made;
        return S_OK;
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDXGIObject || riid == IID_IDXGIDeviceSubObject ||
            riid == IID_IDXGISwapChain)
            return answer(static_cast<IDXGISwapChain*>(this), object);
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT GetParent(REFIID riid, void** parent) override {
        if (!parent)
            return E_POINTER;
        return factory_->QueryInterface(riid, parent);
    }

    HRESULT GetDevice(REFIID riid, void** device) override {
        if (!device)
            return E_POINTER;
        return device_->QueryInterface(riid, device);
    }

    HRESULT Present(UINT syncInterval, UINT flags) override {
        int64_t code;
        if (plat::base::takeFault("IDXGISwapChain::Present", code))
            return static_cast<HRESULT>(code);
        if (removedReason() != S_OK)
            return DXGI_ERROR_DEVICE_REMOVED;
        if (syncInterval > 4)
            return refuse("Present: sync interval " + std::to_string(syncInterval));
        const bool occluded = IsWindow(desc_.OutputWindow) && IsIconic(desc_.OutputWindow);
        if (flags & DXGI_PRESENT_TEST)
            return occluded ? DXGI_STATUS_OCCLUDED : S_OK;
        endFrame(syncInterval);
        waitForBlanks(syncInterval);
        countPresent();
        plat::win::notePresent();
        return occluded ? DXGI_STATUS_OCCLUDED : S_OK;
    }

    HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) override {
        if (!surface)
            return DXGI_ERROR_INVALID_CALL;
        *surface = nullptr;
        if (buffer >= desc_.BufferCount || (buffer > 0 && desc_.SwapEffect == DXGI_SWAP_EFFECT_DISCARD))
            return refuse("GetBuffer: buffer " + std::to_string(buffer) + " cannot be accessed");
        return backBuffer_->QueryInterface(riid, surface);
    }

    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) override {
        if (target && !dynamic_cast<Output*>(target))
            return refuse("SetFullscreenState: not an output of ours");
        if (!IsWindow(desc_.OutputWindow)) {
            if (!fullscreen)
                return S_OK; // a window that is gone is not full screen either
            return refuse("SetFullscreenState: the window is gone");
        }
        plat::win::setFullscreenState(desc_.OutputWindow, fullscreen != FALSE);
        return S_OK;
    }

    HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) override {
        const bool state = IsWindow(desc_.OutputWindow) && plat::win::fullscreenState(desc_.OutputWindow);
        if (fullscreen)
            *fullscreen = state ? TRUE : FALSE;
        if (target) {
            *target = nullptr;
            if (state)
                GetContainingOutput(target);
        }
        return S_OK;
    }

    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override {
        if (!desc)
            return DXGI_ERROR_INVALID_CALL;
        *desc = desc_;
        desc->Windowed = IsWindow(desc_.OutputWindow) && plat::win::fullscreenState(desc_.OutputWindow) ? FALSE : TRUE;
        return S_OK;
    }

    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override {
        const ULONG held = static_cast<Texture2D*>(backBuffer_)->references();
        if (held > 1)
            return refuse("ResizeBuffers: the back buffer is still referenced (" + std::to_string(held - 1) +
                          " references or views beyond the swap chain's own)");
        if (bufferCount > 16)
            return refuse("ResizeBuffers: " + std::to_string(bufferCount) + " buffers");
        if (format != DXGI_FORMAT_UNKNOWN && !displayFormat(format))
            return refuse("ResizeBuffers: format " + std::to_string(format) + " cannot be displayed");
        UINT w = width, h = height;
        if (w == 0 || h == 0) {
            UINT cw = 1, ch = 1;
            if (IsWindow(desc_.OutputWindow))
                clientSize(desc_.OutputWindow, cw, ch);
            if (w == 0)
                w = cw;
            if (h == 0)
                h = ch;
        }
        const DXGI_SWAP_CHAIN_DESC before = desc_;
        if (bufferCount)
            desc_.BufferCount = bufferCount;
        desc_.BufferDesc.Width = w;
        desc_.BufferDesc.Height = h;
        if (format != DXGI_FORMAT_UNKNOWN)
            desc_.BufferDesc.Format = format;
        desc_.Flags = flags;
        HRESULT hr = makeBackBuffer();
        if (FAILED(hr))
            desc_ = before;
        return hr;
    }

    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) override {
        if (!mode)
            return refuse("ResizeTarget: no mode");
        if (!IsWindow(desc_.OutputWindow))
            return refuse("ResizeTarget: the window is gone");
        UINT w = mode->Width, h = mode->Height;
        if (w == 0 || h == 0) {
            UINT cw, ch;
            clientSize(desc_.OutputWindow, cw, ch);
            w = w ? w : cw;
            h = h ? h : ch;
        }
        plat::win::resizeTarget(desc_.OutputWindow, static_cast<int>(w), static_cast<int>(h));
        return S_OK;
    }

    HRESULT GetContainingOutput(IDXGIOutput** output) override {
        if (!output)
            return DXGI_ERROR_INVALID_CALL;
        IDXGIAdapter* adapter = nullptr;
        device_->GetAdapter(&adapter);
        *output = new Output(adapter);
        adapter->Release();
        return S_OK;
    }

private:
    // A sync interval of n waits for the n-th vertical blank of a display refreshing at the
    // chain's rate (60 Hz when it names none) after the last present: without a display to
    // wait on, presents come at most that often.
    void waitForBlanks(UINT syncInterval) {
        using clock = std::chrono::steady_clock;
        const DXGI_RATIONAL rate = desc_.BufferDesc.RefreshRate;
        const double hertz =
            rate.Numerator != 0 && rate.Denominator != 0 ? double(rate.Numerator) / double(rate.Denominator) : 60.0;
        if (syncInterval > 0 && lastPresent_ != clock::time_point{}) {
            const auto due = lastPresent_ + std::chrono::duration_cast<clock::duration>(
                                                std::chrono::duration<double>(double(syncInterval) / hertz));
            std::this_thread::sleep_until(due);
        }
        lastPresent_ = clock::now();
    }

    // Runs the work queued on other threads, then shows the back buffer in a window that
    // shows frames (drawn by the GPU where the device can, else through main memory) and
    // captures it when asked.
    void endFrame(UINT syncInterval) {
        gl::GlDevice& gl = device_->gl();
        gl.drain();
        const std::string folder = gl::FrameCapture::folder();
        const unsigned long long frame = frames_++;
        const bool show = IsWindow(desc_.OutputWindow) && plat::win::showsFrames(desc_.OutputWindow);
        ResourceCore& core = *resourceOf(backBuffer_);
        const bool shown = show && gl.presentToWindow(core, desc_.OutputWindow, syncInterval);
        if (folder.empty() && (shown || !show))
            return;
        gl.beforeCpuRead(core, 0);
        std::vector<uint8_t> rgba;
        std::string error;
        if (!gl::FrameCapture::rgba8(core, &rgba, &error)) {
            journalWarning("Present: the back buffer is not shown, " + error, "DXGI");
            return;
        }
        const auto width = core.subs[0].width, height = core.subs[0].height;
        if (show && !shown)
            plat::win::showFrame(desc_.OutputWindow, rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                 static_cast<int>(width * 4));
        if (!folder.empty() &&
            !gl::FrameCapture::write(gl::FrameCapture::path(folder, frame), rgba, width, height, &error))
            journalWarning("Present: capture failed, " + error, "DXGI");
    }

    Device* device_;
    IDXGIFactory* factory_;
    unsigned long long frames_ = 0;
    std::chrono::steady_clock::time_point lastPresent_{};
    DXGI_SWAP_CHAIN_DESC desc_;
    ID3D11Texture2D* backBuffer_ = nullptr;
};

} // namespace

std::vector<DXGI_MODE_DESC> outputModes(DXGI_FORMAT format) {
    std::vector<DXGI_MODE_DESC> modes;
    if (!modeFormat(format))
        return modes;
    {
        std::lock_guard<std::mutex> lock(modesLock);
        modes = modeOverride();
    }
    if (modes.empty()) {
        static const UINT sizes[][2] = {{1024, 768},  {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},
                                        {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080}, {1920, 1200},
                                        {2560, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160}};
        for (const auto& size : sizes) {
            for (DXGI_RATIONAL rate : {DXGI_RATIONAL{59940, 1000}, DXGI_RATIONAL{60, 1}}) {
                DXGI_MODE_DESC mode{};
                mode.Width = size[0];
                mode.Height = size[1];
                mode.RefreshRate = rate;
                mode.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE;
                mode.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
                modes.push_back(mode);
            }
        }
    }
    for (DXGI_MODE_DESC& mode : modes)
        mode.Format = format;
    return modes;
}

HRESULT Factory::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDXGIObject || riid == IID_IDXGIFactory)
        return answer(static_cast<IDXGIFactory*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Factory::GetParent(REFIID, void** parent) {
    if (parent)
        *parent = nullptr;
    return E_NOINTERFACE;
}

Factory::Factory() : Object<IDXGIFactory>(Kind::Factory) {
    std::lock_guard<std::mutex> lock(modesLock);
    adapters_ = adapterOverride();
    if (adapters_.empty())
        adapters_.emplace_back();
}

HRESULT Factory::EnumAdapters(UINT adapter, IDXGIAdapter** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (adapter >= adapters_.size())
        return DXGI_ERROR_NOT_FOUND;
    *out = new Adapter(this, adapters_[adapter]);
    return S_OK;
}

HRESULT Factory::MakeWindowAssociation(HWND, UINT) {
    return S_OK;
}

HRESULT Factory::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) {
    if (!device || !desc || !swapChain)
        return refuse("CreateSwapChain: missing device, description or output");
    *swapChain = nullptr;
    ID3D11Device* d3d = nullptr;
    if (FAILED(device->QueryInterface(IID_ID3D11Device, reinterpret_cast<void**>(&d3d))))
        return refuse("CreateSwapChain: not a device");
    auto* ours = dynamic_cast<Device*>(d3d);
    d3d->Release();
    if (!ours)
        return refuse("CreateSwapChain: not a device of ours");
    if (!IsWindow(desc->OutputWindow) || desc->OutputWindow == GetDesktopWindow())
        return refuse("CreateSwapChain: OutputWindow is not a window");
    if (desc->SampleDesc.Count != 1 || desc->SampleDesc.Quality != 0)
        return refuse("CreateSwapChain: multisampled back buffers are not supported");
    if (desc->BufferCount == 0 || desc->BufferCount > 16)
        return refuse("CreateSwapChain: " + std::to_string(desc->BufferCount) + " buffers");
    if (desc->SwapEffect != DXGI_SWAP_EFFECT_DISCARD && desc->SwapEffect != DXGI_SWAP_EFFECT_SEQUENTIAL)
        return refuse("CreateSwapChain: unknown swap effect");
    if (!displayFormat(desc->BufferDesc.Format))
        return refuse("CreateSwapChain: format " + std::to_string(desc->BufferDesc.Format) + " cannot be displayed");
    DXGI_SWAP_CHAIN_DESC d = *desc;
    UINT cw, ch;
    clientSize(d.OutputWindow, cw, ch);
    if (d.BufferDesc.Width == 0)
        d.BufferDesc.Width = cw;
    if (d.BufferDesc.Height == 0)
        d.BufferDesc.Height = ch;
    auto* made = new SwapChain(ours, this, d);
    HRESULT hr = made->makeBackBuffer();
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    if (!d.Windowed)
        plat::win::setFullscreenState(d.OutputWindow, true);
    *swapChain = made;
    return S_OK;
}

Adapter::Adapter(IDXGIFactory* factory, const plat::testing::gfx::AdapterInfo& info)
    : Object<IDXGIAdapter>(Kind::Adapter), factory_(factory), info_(info) {
    factory_->AddRef();
}

Adapter::~Adapter() {
    factory_->Release();
}

HRESULT Adapter::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDXGIObject || riid == IID_IDXGIAdapter)
        return answer(static_cast<IDXGIAdapter*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Adapter::GetParent(REFIID riid, void** parent) {
    if (!parent)
        return E_POINTER;
    return factory_->QueryInterface(riid, parent);
}

HRESULT Adapter::EnumOutputs(UINT output, IDXGIOutput** out) {
    if (!out)
        return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (output > 0 || !info_.output)
        return DXGI_ERROR_NOT_FOUND;
    *out = new Output(this);
    return S_OK;
}

HRESULT Adapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
    if (!desc)
        return E_INVALIDARG;
    *desc = DXGI_ADAPTER_DESC{};
    std::wcsncpy(desc->Description, info_.description.c_str(), 127);
    desc->DedicatedVideoMemory = static_cast<SIZE_T>(info_.dedicatedVideoMemory);
    desc->DedicatedSystemMemory = static_cast<SIZE_T>(info_.dedicatedSystemMemory);
    desc->SharedSystemMemory = static_cast<SIZE_T>(info_.sharedSystemMemory);
    desc->AdapterLuid = {1, 0};
    return S_OK;
}

HRESULT Adapter::CheckInterfaceSupport(REFGUID interfaceName, LARGE_INTEGER* umdVersion) {
    if (interfaceName != IID_ID3D10Device || !info_.direct3D10)
        return DXGI_ERROR_UNSUPPORTED;
    if (umdVersion) {
        // The layer's own version, 1.0.0.0.
        umdVersion->HighPart = 0x00010000;
        umdVersion->LowPart = 0;
    }
    return S_OK;
}

Output::Output(IDXGIAdapter* adapter) : Object<IDXGIOutput>(Kind::Output), adapter_(adapter) {
    adapter_->AddRef();
}

Output::~Output() {
    adapter_->Release();
}

HRESULT Output::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDXGIObject || riid == IID_IDXGIOutput)
        return answer(static_cast<IDXGIOutput*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Output::GetParent(REFIID riid, void** parent) {
    if (!parent)
        return E_POINTER;
    return adapter_->QueryInterface(riid, parent);
}

HRESULT Output::GetDesc(DXGI_OUTPUT_DESC* desc) {
    if (!desc)
        return E_INVALIDARG;
    *desc = DXGI_OUTPUT_DESC{};
    std::wcsncpy(desc->DeviceName, L"\\\\.\\DISPLAY1", 31);
    GetWindowRect(GetDesktopWindow(), &desc->DesktopCoordinates);
    desc->AttachedToDesktop = TRUE;
    desc->Rotation = DXGI_MODE_ROTATION_IDENTITY;
    return S_OK;
}

HRESULT Output::GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* numModes, DXGI_MODE_DESC* desc) {
    if (!numModes)
        return DXGI_ERROR_INVALID_CALL;
    const std::vector<DXGI_MODE_DESC> modes = outputModes(format);
    const UINT total = static_cast<UINT>(modes.size());
    if (!desc) {
        *numModes = total;
        return S_OK;
    }
    const UINT copied = std::min(*numModes, total);
    std::copy(modes.begin(), modes.begin() + copied, desc);
    *numModes = copied;
    return copied < total ? DXGI_ERROR_MORE_DATA : S_OK;
}

} // namespace plat::gfx

HRESULT CreateDXGIFactory(REFIID riid, void** factory) {
    if (!factory)
        return DXGI_ERROR_INVALID_CALL;
    *factory = nullptr;
    int64_t code;
    if (plat::base::takeFault("CreateDXGIFactory", code))
        return static_cast<HRESULT>(code);
    auto* made = new plat::gfx::Factory;
    HRESULT hr = made->QueryInterface(riid, factory);
    made->Release();
    return hr;
}

namespace plat::testing::gfx {

void setModes(const std::vector<DXGI_MODE_DESC>& modes) {
    std::lock_guard<std::mutex> lock(plat::gfx::modesLock);
    plat::gfx::modeOverride() = modes;
}

void setAdapters(const std::vector<AdapterInfo>& adapters) {
    std::lock_guard<std::mutex> lock(plat::gfx::modesLock);
    plat::gfx::adapterOverride() = adapters;
}

} // namespace plat::testing::gfx
