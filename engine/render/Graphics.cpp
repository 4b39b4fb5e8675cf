#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/render/CpuInfo.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderView.h"
#include "engine/render/StartReport.h"

#include <cfloat>
#include <cstring>

namespace QNL {

JobExecutorPool* shaderCompilerPool = nullptr;

namespace {

const char* threadingFlag(BOOL value) {
    return value ? "YES" : "NO";
}

D3D11_SAMPLER_DESC samplerDescription(D3D11_FILTER filter, D3D11_TEXTURE_ADDRESS_MODE address, UINT anisotropy,
                                      D3D11_COMPARISON_FUNC comparison, float minLod) {
    D3D11_SAMPLER_DESC description;
    std::memset(&description, 0, sizeof(description));
    description.Filter = filter;
    description.AddressU = address;
    description.AddressV = address;
    description.AddressW = address;
    description.MipLODBias = 0.0f;
    description.MaxAnisotropy = anisotropy;
    description.ComparisonFunc = comparison;
    description.MinLOD = minLod;
    description.MaxLOD = FLT_MAX;
    return description;
}

} // namespace

Graphics::Graphics() {
    if (!isLogFileOpen())
        openLogFile();
    for (std::thread::native_handle_type thread : texLoader.nativeHandles())
        SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    // The processor record lives until the end of construction, on every path.
    const std::unique_ptr<CpuInfo> cpu = writeStartReport();

    adapter = chooseAdapter();
    if (!adapter)
        return;
    shaderCompilerPool = new JobExecutorPool("ShaderCompiler", 3);
    RenderDevice* mainDevice = CreateDevice(adapter);
    if (!mainDevice)
        return;
    devices.push_back(boost::shared_ptr<RenderDevice>(mainDevice));

    if (SUCCEEDED(d3dDevice->CheckFeatureSupport(D3D11_FEATURE_THREADING, &threadingSupport,
                                                 sizeof(threadingSupport)))) {
        QLOG(0) << "Threading support: DriverConcurrentCreates=" << threadingFlag(threadingSupport.DriverConcurrentCreates)
                << ", DriverCommandLists=" << threadingFlag(threadingSupport.DriverCommandLists);
    }
    createDefaultStates();
    Trove::get()->Subscribe(this);
    QLOG(0) << "GRinit finished";
}

Graphics::~Graphics() {
    // Texture loads still running use the device released below.
    texLoader.stop();
    if (shaderCompilerPool) {
        delete shaderCompilerPool;
        shaderCompilerPool = nullptr;
    }
    // A deleted listener must not hear from Trove again.
    Trove::get()->Unsubscribe(this);
    FreeUnusedResources();
    cleanUp();
    if (immediateContext) {
        immediateContext->Release();
        immediateContext = nullptr;
    }
    if (d3dDevice) {
        d3dDevice->Release();
        d3dDevice = nullptr;
    }
    if (adapter) {
        adapter->Release();
        adapter = nullptr;
    }
    samplerShadow.reset();
    samplerPointWrap.reset();
    samplerLinearBorder.reset();
    samplerLinearClamp.reset();
    samplerLinearWrap2.reset();
    samplerAnisotropic.reset();
    samplerLinearWrap.reset();
}

const boost::shared_ptr<RenderDevice>& Graphics::getRenderDevice(unsigned index) {
    static const boost::shared_ptr<RenderDevice> none;
    if (index != 0) {
        QLOG_STOP << "Redner device " << index << " unavailable";
    }
    return devices.empty() ? none : devices.front();
}

void Graphics::cleanUp() {
    devices.clear();
    blendStates.clear();
    depthStencilStates.clear();
    samplerStates.clear();
    meshes.clear();
    textures.clear();
    materials.clear();
    dataBuffers.clear();
    rasterStates.clear();
    pixelShaders.clear();
    vertexShaders.clear();
    geometryShaders.clear();
    hullShaders.clear();
    domainShaders.clear();
    computeShaders.clear();
    materialShemes.clear();
    hardwareQueries.clear();
}

void Graphics::createDefaultStates() {
    if (samplerAnisotropic)
        return;
    QLOG(0) << "createDefaultStates()";
    samplerAnisotropic = CreateSamplerState(samplerDescription(D3D11_FILTER_ANISOTROPIC, D3D11_TEXTURE_ADDRESS_WRAP, 4,
                                                               D3D11_COMPARISON_NEVER, -FLT_MAX));
    samplerLinearWrap = CreateSamplerState(samplerDescription(D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                                              D3D11_TEXTURE_ADDRESS_WRAP, 1, D3D11_COMPARISON_NEVER,
                                                              -FLT_MAX));
    samplerLinearWrap2 = CreateSamplerState(samplerDescription(D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                                               D3D11_TEXTURE_ADDRESS_WRAP, 1, D3D11_COMPARISON_NEVER,
                                                               -FLT_MAX));
    samplerLinearClamp = CreateSamplerState(samplerDescription(D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                                               D3D11_TEXTURE_ADDRESS_CLAMP, 1, D3D11_COMPARISON_NEVER,
                                                               -FLT_MAX));
    samplerLinearBorder = CreateSamplerState(samplerDescription(D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                                                D3D11_TEXTURE_ADDRESS_BORDER, 1,
                                                                D3D11_COMPARISON_NEVER, -FLT_MAX));
    samplerPointWrap = CreateSamplerState(samplerDescription(D3D11_FILTER_MIN_MAG_MIP_POINT,
                                                             D3D11_TEXTURE_ADDRESS_WRAP, 0, D3D11_COMPARISON_NEVER,
                                                             0.0f));
    samplerShadow = CreateSamplerState(samplerDescription(D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT,
                                                          D3D11_TEXTURE_ADDRESS_CLAMP, 0, D3D11_COMPARISON_LESS,
                                                          0.0f));
    QLOG(0) << "DefaultStates created";
}

HRESULT Graphics::CreateUnorderedAccessView(ID3D11Resource* resource,
                                            const D3D11_UNORDERED_ACCESS_VIEW_DESC* description,
                                            ID3D11UnorderedAccessView** view) {
    const HRESULT result =
        d3dDevice ? d3dDevice->CreateUnorderedAccessView(resource, description, view) : E_POINTER;
    if (FAILED(result)) {
        QLOG(2) << "CreateUnorderedAccessView FAILED!";
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
    }
    return result;
}

RefPtr<RenderView> Graphics::createView(HWND window, int width, int height) {
    RefPtr<RenderView> view = makeRef<RenderView>();
    if (!view->Create(window, static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
        return {};
    return view;
}

RefPtr<RenderView> Graphics::createRenderView() {
    return createView(mainWindowHandle, windowClientWidth, windowClientHeight);
}

void Graphics::markDefaultShemeComplete() {
    if (defaultShemeComplete)
        return;
    defaultShemeComplete = true;
    QLOG(0) << "DEFAULT SHEME COMPLETE";
}

} // namespace QNL
