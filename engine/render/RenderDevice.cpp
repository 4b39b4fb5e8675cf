#include "engine/render/RenderDevice.h"

#include "engine/render/Graphics.h"
#include "engine/render/HardwareQuery.h"
#include "engine/core/Log.h"
#include "engine/scene/Camera.h"

#include <plat/d3d11.h>

#include <string>

namespace QNL {

namespace {
constexpr UINT cameraConstantsSize = 640;
constexpr UINT textureSlots = 16;
} // namespace

RenderDevice::RenderDevice(ID3D11DeviceContext* context, const std::string& name)
    : context_(context), name_(name), renderThread_(std::this_thread::get_id()) {
    if (context_)
        context_->AddRef();
}

RenderDevice::~RenderDevice() {
    cameraConstants_.reset();
    for (auto& buffer : instancingBuffers_)
        buffer.reset();
    if (context_)
        context_->Release();
}

UINT RenderDevice::instancingEntries(int index) {
    return static_cast<UINT>((uint64_t(1) << (index + 1)) * 119156u / 1024u);
}

bool RenderDevice::init() {
    Graphics* graphics = Graphics::getInstance();
    cameraConstants_ = graphics->CreateConstantBuffer(cameraConstantsSize);
    if (cameraConstants_)
        cameraConstants_->setDebugName("Camera constants");
    for (int i = 0; i < instancingBufferCount; ++i) {
        const UINT entries = instancingEntries(i);
        instancingBuffers_[i] = graphics->CreateDynamicVertexBuffer(entries, instanceEntrySize);
        if (instancingBuffers_[i])
            instancingBuffers_[i]->setDebugName("instancing dynamic VB (sz=" + std::to_string(entries) + ")");
    }
    return cameraConstants_ && instancingBuffers_.back();
}

void RenderDevice::endFrameQuery() {
    checkThread();
    ResourceLock lock(this);
    if (frameQuery && context_)
        context_->End(frameQuery->get());
}

bool RenderDevice::pollFrameQuery(BOOL& done) {
    done = FALSE;
    ResourceLock lock(this);
    if (!frameQuery || !context_)
        return false;
    const HRESULT result = context_->GetData(frameQuery->get(), &done, sizeof(BOOL), 0);
    return result >= 0;
}

void RenderDevice::unbindRenderTargets() {
    ResourceLock lock(this);
    if (context_)
        context_->OMSetRenderTargets(0, nullptr, nullptr);
}

void RenderDevice::unbindTextures() {
    ResourceLock lock(this);
    if (!context_)
        return;
    ID3D11ShaderResourceView* none[textureSlots] = {};
    context_->PSSetShaderResources(0, textureSlots, none);
    context_->VSSetShaderResources(0, textureSlots, none);
}

void RenderDevice::draw(UINT, UINT) {
    ++drawCalls_;
}

void RenderDevice::drawIndexed(UINT) {
    ++drawIndexedCalls_;
}

void RenderDevice::drawSubmeshInstanced(UINT, UINT) {
    ++drawInstancedCalls_;
}

void RenderDevice::drawRenderQueue(const std::vector<RenderBatch>& batches) {
    for (const RenderBatch& batch : batches) {
        if (batch.instanceCount == 0)
            continue;
        ++drawInstancedCalls_;
        instancesDrawn_ += static_cast<int32_t>(batch.instanceCount);
    }
}

HRESULT RenderDevice::Map(DataBuffer& buffer, UINT mapType, D3D11_MAPPED_SUBRESOURCE& mapped) {
    if (!context_ || !buffer.get())
        return E_FAIL;
    const HRESULT result = context_->Map(buffer.get(), 0, static_cast<D3D11_MAP>(mapType), 0, &mapped);
    if (SUCCEEDED(result))
        bufferMaps_.fetch_add(1);
    return result;
}

void RenderDevice::Unmap(DataBuffer& buffer) {
    if (context_ && buffer.get())
        context_->Unmap(buffer.get(), 0);
}

HRESULT RenderDevice::Map(const RefPtr<DataBuffer>& buffer, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                          D3D11_MAPPED_SUBRESOURCE* mapped) {
    if (!context_ || !buffer || !buffer->get())
        return E_POINTER;
    const HRESULT result = context_->Map(buffer->get(), subresource, mapType, mapFlags, mapped);
    if (SUCCEEDED(result))
        bufferMaps_.fetch_add(1);
    return result;
}

void RenderDevice::Unmap(const RefPtr<DataBuffer>& buffer, UINT subresource) {
    if (context_ && buffer && buffer->get())
        context_->Unmap(buffer->get(), subresource);
}

void RenderDevice::setDefaultSamplers() {
    ResourceLock lock(this);
    if (!context_)
        return;
    Graphics* graphics = Graphics::getInstance();
    const RefPtr<SamplerState>* bySlot[] = {&graphics->samplerLinearWrap,   &graphics->samplerAnisotropic,
                                            &graphics->samplerPointWrap,    &graphics->samplerLinearClamp,
                                            &graphics->samplerLinearBorder, &graphics->samplerLinearWrap2,
                                            &graphics->samplerShadow};
    ID3D11SamplerState* samplers[7] = {};
    for (size_t slot = 0; slot < 7; ++slot)
        samplers[slot] = *bySlot[slot] ? (*bySlot[slot])->get() : nullptr;
    context_->PSSetSamplers(0, 7, samplers);
    context_->VSSetSamplers(0, 7, samplers);
    context_->GSSetSamplers(0, 7, samplers);
    context_->HSSetSamplers(0, 7, samplers);
    context_->DSSetSamplers(0, 7, samplers);
    context_->CSSetSamplers(0, 7, samplers);
}

void RenderDevice::resetDrawCalls() {
    drawCalls_ = 0;
    drawIndexedCalls_ = 0;
    drawInstancedCalls_ = 0;
}

int32_t RenderDevice::getDrawCalls() const {
    return drawCalls_ + drawIndexedCalls_ + drawInstancedCalls_;
}

void RenderDevice::resetStatCounter() {
    instancesDrawn_ = 0;
}

int32_t RenderDevice::getStatCounter() const {
    return instancesDrawn_;
}

int32_t RenderDevice::takeCounterPair() {
    const int32_t sum = bufferMaps_.load(std::memory_order_relaxed) + secondMapCounter_;
    bufferMaps_.store(0, std::memory_order_relaxed);
    secondMapCounter_ = 0;
    return sum;
}

bool RenderDevice::checkThread() const {
    if (std::this_thread::get_id() != renderThread_) {
        QLOG_STOP << "RenderDevice: wrong thread!";
    }
    return true;
}

void RenderDevice::SetEngineParams(int32_t index, D3DXVECTOR4 value) {
    if (index < 0 || index >= engineParamsCount) {
        ::QNL::LogLine("RenderDevice", __LINE__, true).stream()
            << "SetEngineParams(" << index << ") impossible ENGINE_PARAMS_COUNT=" << engineParamsCount;
    }
    engineParams_[index] = value;
}

bool RenderDevice::updateCameraConstants(Camera* camera) {
    checkThread();
    if (!camera || !cameraConstants_)
        return false;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(Map(cameraConstants_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return false;
    // Rows of four floats: view x projection 0-3, projection 8-11, view 16-19, the engine
    // parameters 36-39.
    auto* rows = static_cast<uint8_t*>(mapped.pData);
    std::memcpy(rows + 0, &camera->getViewProjection(), sizeof(D3DXMATRIX));
    std::memcpy(rows + 128, &camera->getProjection(), sizeof(D3DXMATRIX));
    std::memcpy(rows + 256, &camera->getView(), sizeof(D3DXMATRIX));
    std::memcpy(rows + 576, engineParams_, sizeof engineParams_);
    Unmap(cameraConstants_, 0);
    ID3D11Buffer* buffer = cameraConstants_->get();
    ResourceLock lock(this);
    if (context_) {
        context_->VSSetConstantBuffers(0, 1, &buffer);
        context_->PSSetConstantBuffers(0, 1, &buffer);
    }
    return true;
}

} // namespace QNL
