#include "engine/render/Graphics.h"

#include "engine/render/HardwareQuery.h"
#include "engine/jobs/JobExecutorPool.h"
#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderView.h"

#include <plat/d3d11.h>

#include <algorithm>

namespace QNL {

const char* resourceKindName(ResourceKind kind) {
    static const char* const names[resourceKindCount] = {
        "Texture",           "DataBuffer",   "HardwareQuery", "VertexShader", "PixelShader", "GeometryShader",
        "HullShader",        "DomainShader", "ComputeShader", "InputLayout",  "RasterState", "BlendState",
        "DepthStencilState", "SamplerState", "Material",      "MaterialSheme"};
    const size_t index = static_cast<size_t>(kind);
    return index < resourceKindCount ? names[index] : "?";
}

Graphics::Graphics() {
    // A log that could not be opened before the program started gets a second chance.
    if (!isLogFileOpen())
        openLogFile();
    const D3D_FEATURE_LEVEL wanted = D3D_FEATURE_LEVEL_11_0;
    D3D_FEATURE_LEVEL reached{};
    const HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &wanted, 1,
                                             D3D11_SDK_VERSION, &device_, &reached, &context_);
    if (FAILED(result) || !device_) {
        if (context_)
            context_->Release();
        if (device_)
            device_->Release();
        context_ = nullptr;
        device_ = nullptr;
        MessageBoxW(nullptr, L"The game needs directx 11 video card!", L"Error!", MB_OK);
    }
    texLoader_ = std::make_unique<JobExecutorPool>("TexLoader", 2);
    shaderCompiler_ = std::make_unique<JobExecutorPool>("ShaderCompiler", 3);
    if (device_)
        renderDevice_ = std::make_shared<RenderDevice>(device_, context_);
}

Graphics::~Graphics() {
    cleanUp();
}

const std::shared_ptr<RenderDevice>& Graphics::getDevice(int index) {
    if (index != 0) {
        QLOG_STOP << "Redner device " << index << " unavailable";
    }
    return renderDevice_;
}

std::shared_ptr<RenderDevice> Graphics::getRenderDevice(int index) {
    return getDevice(index);
}

RefPtr<HardwareQuery> Graphics::CreateQuery(UINT kind) {
    if (!device_)
        return {};
    D3D11_QUERY_DESC desc{};
    desc.Query = static_cast<D3D11_QUERY>(kind);
    desc.MiscFlags = 0;
    ID3D11Query* query = nullptr;
    if (FAILED(device_->CreateQuery(&desc, &query)) || !query)
        return {};
    RefPtr<HardwareQuery> wrapped = makeRef<HardwareQuery>(query);
    registerResource(ResourceKind::HardwareQuery, wrapped);
    return wrapped;
}

RefPtr<RenderView> Graphics::createView(HWND window, int width, int height) {
    RefPtr<RenderView> view = makeRef<RenderView>(window, width, height);
    if (!view->isValid())
        return {};
    return view;
}

void Graphics::markDefaultShemeComplete() {
    if (defaultShemeComplete_)
        return;
    defaultShemeComplete_ = true;
    QLOG(0) << "DEFAULT SHEME COMPLETE";
}

void Graphics::registerResource(ResourceKind kind, const RefPtr<RefCountable>& resource) {
    if (!resource)
        return;
    std::lock_guard<std::mutex> lock(registryMutex_);
    registries_[static_cast<size_t>(kind)].push_back(resource);
}

size_t Graphics::registeredCount(ResourceKind kind) const {
    std::lock_guard<std::mutex> lock(registryMutex_);
    return registries_[static_cast<size_t>(kind)].size();
}

void Graphics::PrintStatistics() {
    std::array<size_t, resourceKindCount> counts{};
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        for (size_t i = 0; i < resourceKindCount; ++i)
            counts[i] = registries_[i].size();
    }
    QLOG(0) << "Engine objects total:";
    for (size_t i = 0; i < resourceKindCount; ++i) {
        QLOG(0) << "\t" << resourceKindName(static_cast<ResourceKind>(i)) << ": " << counts[i];
    }
}

void Graphics::FreeUnusedResources() {
    std::array<size_t, resourceKindCount> freed{};
    std::vector<RefPtr<RefCountable>> dropped;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        for (size_t i = 0; i < resourceKindCount; ++i) {
            auto& registry = registries_[i];
            auto unused =
                std::stable_partition(registry.begin(), registry.end(),
                                      [](const RefPtr<RefCountable>& r) { return r->refCount() > 1; });
            freed[i] = static_cast<size_t>(registry.end() - unused);
            std::move(unused, registry.end(), std::back_inserter(dropped));
            registry.erase(unused, registry.end());
        }
    }
    // The objects go outside the registry lock.
    dropped.clear();
    QLOG(0) << "FreeUnusedResources:";
    for (size_t i = 0; i < resourceKindCount; ++i) {
        if (freed[i]) {
            QLOG(0) << "\t" << resourceKindName(static_cast<ResourceKind>(i)) << ": " << freed[i];
        }
    }
}

void Graphics::cleanUp() {
    renderDevice_.reset();
    std::array<std::vector<RefPtr<RefCountable>>, resourceKindCount> cleared;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        cleared.swap(registries_);
    }
    for (auto& registry : cleared)
        registry.clear();
    if (context_) {
        context_->ClearState();
        context_->Release();
        context_ = nullptr;
    }
    if (device_) {
        device_->Release();
        device_ = nullptr;
    }
}

} // namespace QNL
