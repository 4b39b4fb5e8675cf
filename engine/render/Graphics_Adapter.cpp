// Graphics: video adapter choice, device creation and the display-mode listing.
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderOptions.h"

#include <plat/win.h>

#include <algorithm>
#include <cstring>

namespace QNL {

namespace {

constexpr const char* noDirectX11Text = "The game needs directx 11 video card!";
constexpr const char* noDirectX11Caption = "Error!";
constexpr SIZE_T enoughVideoMemory = SIZE_T(1) << 30;

struct AdapterEntry {
    IDXGIAdapter* adapter;
    DXGI_ADAPTER_DESC desc;
};

void showNoDirectX11() {
    MessageBoxA(nullptr, noDirectX11Text, noDirectX11Caption, MB_OK);
}

std::string narrowDescription(const WCHAR* text, size_t capacity) {
    return narrowString(std::wstring(text, wcsnlen(text, capacity)));
}

std::string adapterName(IDXGIAdapter* adapter) {
    DXGI_ADAPTER_DESC desc{};
    if (!adapter || FAILED(adapter->GetDesc(&desc)))
        return std::string();
    return narrowDescription(desc.Description, 128);
}

HRESULT describeAdapter(IDXGIAdapter* adapter) {
    DXGI_ADAPTER_DESC desc{};
    const HRESULT result = adapter->GetDesc(&desc);
    if (FAILED(result))
        return result;
    QLOG(0) << "VideoAdapter [" << narrowDescription(desc.Description, 128) << "]";
    QLOG(0) << "VideoMemory:";
    QLOG(0) << "\tDedicatedVideoMemory: " << (desc.DedicatedVideoMemory >> 20) << " Mb";
    QLOG(0) << "\tDedicatedSystemMemory: " << (desc.DedicatedSystemMemory >> 20) << " Mb";
    QLOG(0) << "\tSharedSystemMemory: " << (desc.SharedSystemMemory >> 20) << " Mb";
    return result;
}

// The interface check, with a COM error written as "exception: ..." and counted as a
// failed check.
HRESULT checkDirect3D10(IDXGIAdapter* adapter, int64_t& version) {
    try {
        LARGE_INTEGER umdVersion{};
        const HRESULT result = adapter->CheckInterfaceSupport(IID_ID3D10Device, &umdVersion);
        version = umdVersion.QuadPart;
        return result;
    } catch (const plat::win::ComError& error) {
        QLOG(2) << "exception: " << narrowString(error.ErrorMessage());
        return E_FAIL;
    }
}

// Lists the adapters that pass the interface check and have output 0.
std::vector<AdapterEntry> listAdapters(IDXGIFactory* factory) {
    std::vector<AdapterEntry> list;
    IDXGIAdapter* adapter = nullptr;
    for (UINT i = 0; factory->EnumAdapters(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        if (!adapter)
            continue;
        describeAdapter(adapter);
        int64_t version = 0;
        HRESULT result = checkDirect3D10(adapter, version);
        if (FAILED(result)) {
            QLOG(2) << "\t UNSUPPORTED";
            logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
            adapter->Release();
            adapter = nullptr;
            continue;
        }
        QLOG(0) << "\tversion=" << static_cast<int32_t>(version >> 32) << ", "
                << static_cast<uint32_t>(version & 0xFFFFFFFF);
        IDXGIOutput* output = nullptr;
        result = adapter->EnumOutputs(0, &output);
        if (FAILED(result) || !output) {
            QLOG(2) << "EnumOutputs FAILED";
            logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
            adapter->Release();
            adapter = nullptr;
            continue;
        }
        DXGI_OUTPUT_DESC outputDesc{};
        output->GetDesc(&outputDesc);
        QLOG(0) << "\t\toutput to:" << narrowDescription(outputDesc.DeviceName, 32);
        output->Release();
        AdapterEntry entry{adapter, {}};
        adapter->GetDesc(&entry.desc);
        list.push_back(entry);
        adapter = nullptr;
    }
    return list;
}

const char* featureLevelText(D3D_FEATURE_LEVEL level) {
    switch (level) {
    case D3D_FEATURE_LEVEL_10_0:
        return "Device Created: D3D_FEATURE_LEVEL_10_0";
    case D3D_FEATURE_LEVEL_10_1:
        return "Device Created: D3D_FEATURE_LEVEL_10_1";
    case D3D_FEATURE_LEVEL_11_0:
        return "Device Created: D3D_FEATURE_LEVEL_11_0";
    default:
        return "Device Created: FEATURE_LEVEL UNSUPPORTED";
    }
}

} // namespace

IDXGIAdapter* Graphics::chooseAdapter() {
    IDXGIFactory* factory = nullptr;
    const HRESULT result = CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result) || !factory) {
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
        showNoDirectX11();
        return nullptr;
    }
    QLOG(0) << "ENUM VIDEO ADAPTERS";
    std::vector<AdapterEntry> list = listAdapters(factory);
    factory->Release();
    if (list.empty()) {
        showNoDirectX11();
        return nullptr;
    }
    std::vector<SIZE_T> memory;
    for (const AdapterEntry& entry : list)
        memory.push_back(entry.desc.DedicatedVideoMemory);
    const size_t choice = adapterChoice(memory);
    IDXGIAdapter* chosen = list[choice].adapter;
    QLOG(0) << "Adapter [" << adapterName(chosen) << "] is autoselected";
    for (size_t i = 0; i < list.size(); ++i)
        if (i != choice)
            list[i].adapter->Release();
    return chosen;
}

size_t Graphics::adapterChoice(const std::vector<SIZE_T>& dedicatedVideoMemory) {
    if (dedicatedVideoMemory.empty() || dedicatedVideoMemory.front() >= enoughVideoMemory)
        return 0;
    // The most memory; equal amounts keep their enumeration order.
    std::vector<size_t> order(dedicatedVideoMemory.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return dedicatedVideoMemory[a] > dedicatedVideoMemory[b]; });
    return order.front();
}

RenderDevice* Graphics::CreateDevice(IDXGIAdapter* chosenAdapter) {
    QLOG(0) << "Graphics::CreateDevice(" << "main" << ", adapter=" << static_cast<void*>(chosenAdapter) << " ["
            << (chosenAdapter ? adapterName(chosenAdapter) : std::string("default")) << "], flags=" << 0 << ")";
    if (d3dDevice)
        return nullptr;
    const D3D_FEATURE_LEVEL wanted[] = {D3D_FEATURE_LEVEL_11_0};
    D3D_FEATURE_LEVEL obtained = D3D_FEATURE_LEVEL_9_1;
    const HRESULT result = D3D11CreateDevice(
        chosenAdapter, chosenAdapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, wanted, 1,
        D3D11_SDK_VERSION, &d3dDevice, &obtained, &immediateContext);
    if (FAILED(result) || !d3dDevice) {
        if (immediateContext)
            immediateContext->Release();
        if (d3dDevice)
            d3dDevice->Release();
        immediateContext = nullptr;
        d3dDevice = nullptr;
        QLOG(3) << "D3D11CreateDevice failed!";
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
        showNoDirectX11();
        return nullptr;
    }
    QLOG(0) << "context = " << static_cast<void*>(immediateContext);
    featureLevel = obtained;
    QLOG(0) << featureLevelText(obtained);
    // The render device takes over a reference of its own; Graphics keeps its own too.
    immediateContext->AddRef();
    auto* mainDevice = new RenderDevice(immediateContext, "main");
    QLOG(0) << "device created ptr = " << static_cast<void*>(mainDevice);
    QLOG(0) << "\tcontext = " << static_cast<void*>(mainDevice->getContext());
    d3dDevice->SetExceptionMode(D3D11_RAISE_FLAG_DRIVER_INTERNAL_ERROR);
    return mainDevice;
}

int Graphics::enumDisplayModes(DXGI_FORMAT format, DXGI_MODE_DESC** modes) {
    IDXGIFactory* factory = nullptr;
    if (FAILED(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory))) || !factory)
        return 0;
    QLOG(0) << "ENUM VIDEO ADAPTERS";
    IDXGIAdapter* first = nullptr;
    if (factory->EnumAdapters(0, &first) == DXGI_ERROR_NOT_FOUND || !first) {
        factory->Release();
        return 0;
    }
    describeAdapter(first);
    IDXGIOutput* output = nullptr;
    if (FAILED(first->EnumOutputs(0, &output)) || !output) {
        QLOG(3) << "EnumOutputs FAILED!";
        first->Release();
        factory->Release();
        return 0;
    }
    UINT count = 0;
    output->GetDisplayModeList(format, 0, &count, nullptr);
    auto* list = new DXGI_MODE_DESC[count];
    if (count)
        output->GetDisplayModeList(format, 0, &count, list);
    *modes = list;
    QLOG(0) << "Enum Display Modes (" << count << " total)";
    for (UINT i = 0; i < count; ++i) {
        const DXGI_RATIONAL& rate = list[i].RefreshRate;
        const UINT refresh = rate.Denominator ? rate.Numerator / rate.Denominator : rate.Numerator;
        QLOG(0) << "\t" << list[i].Width << " x " << list[i].Height << " " << refresh << "Hz";
    }
    output->Release();
    QLOG(0) << "Enum complete";
    first->Release();
    factory->Release();
    return static_cast<int>(count);
}

} // namespace QNL
