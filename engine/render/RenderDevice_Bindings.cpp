// Binding pipeline state: shaders, constant buffers, shader resources, unordered-access
// views, vertex and index buffers, fixed-function states and the default samplers.
#include "engine/render/RenderDevice.h"

#include "engine/render/Graphics.h"

namespace QNL {

namespace {

constexpr uint32_t constantSlotLimit = 15;
constexpr uint32_t resourceSlotLimit = 128;
constexpr uint32_t uavSlotLimit = 8;
constexpr uint32_t noSlot = 0xFFFFFFFFu;

ID3D11ShaderResourceView* shaderViewOf(const RefPtr<Texture>& texture) {
    return texture ? texture->getShaderView() : nullptr;
}

ID3D11ShaderResourceView* shaderViewOf(const RefPtr<DataBuffer>& buffer) {
    return buffer ? buffer->getShaderView() : nullptr;
}

} // namespace

// ---- shaders ----

template <class Stage, class Object, class AfterBind>
bool RenderDevice::setStageShader(RefPtr<Stage>& cached, const RefPtr<Stage>& shader,
                                  void (ID3D11DeviceContext::*set)(Object*, ID3D11ClassInstance* const*, UINT),
                                  AfterBind&& afterBind) {
    checkThread();
    if (shader.get() == cached.get())
        return true;
    Object* object = shader ? shader->get() : nullptr;
    locked([&](ID3D11DeviceContext* context) { (context->*set)(object, nullptr, 0); });
    afterBind(object);
    cached = shader;
    return object != nullptr;
}

namespace {
constexpr auto noAfterBind = [](const void*) {};
} // namespace

bool RenderDevice::setPixelShader(const RefPtr<PixelShader>& shader) {
    return setStageShader(m_pixelShader, shader, &ID3D11DeviceContext::PSSetShader, noAfterBind);
}

bool RenderDevice::setVertexShader(const RefPtr<VertexShader>& shader) {
    return setStageShader(m_vertexShader, shader, &ID3D11DeviceContext::VSSetShader,
                          [&](ID3D11VertexShader* object) {
                              ID3D11InputLayout* layout = object ? shader->getInputLayout() : nullptr;
                              locked([&](ID3D11DeviceContext* context) { context->IASetInputLayout(layout); });
                          });
}

bool RenderDevice::pixelShaderReady(const PixelShader* pixelShader, uint32_t pass) {
    // Only the depth pass draws without a pixel shader; one without its object is not ready.
    return pixelShader ? pixelShader->m_pShader != nullptr : pass == depthPass;
}

bool RenderDevice::setMaterial(Material* material) {
    if (!material || m_renderPass >= MaterialSheme::passCount)
        return false;
    const PassShaderSet& pass = material->m_passes[m_renderPass];
    if (!pass.vertexShader || !pass.vertexShader->m_pShader || !pixelShaderReady(pass.pixelShader.get(), m_renderPass))
        return false;
    if (material->m_sheme && material->m_sheme->m_rasterState)
        setRasterState(material->m_sheme->m_rasterState);
    setPixelShader(pass.pixelShader);
    setVertexShader(pass.vertexShader);
    if (pass.pixelShader && material->m_sheme && material->m_sheme->m_passes[m_renderPass].textureMask != 0)
        material->bindTextures(*this);
    return true;
}

bool RenderDevice::setGeometryShader(const RefPtr<GeometryShader>& shader) {
    return setStageShader(m_geometryShader, shader, &ID3D11DeviceContext::GSSetShader, noAfterBind);
}

bool RenderDevice::setDomainShader(const RefPtr<DomainShader>& shader) {
    return setStageShader(m_domainShader, shader, &ID3D11DeviceContext::DSSetShader, noAfterBind);
}

bool RenderDevice::setHullShader(const RefPtr<HullShader>& shader) {
    return setStageShader(m_hullShader, shader, &ID3D11DeviceContext::HSSetShader, noAfterBind);
}

bool RenderDevice::setComputeShader(const RefPtr<ComputeShader>& shader) {
    return setStageShader(m_computeShader, shader, &ID3D11DeviceContext::CSSetShader, noAfterBind);
}

// ---- constant buffers ----

void RenderDevice::bindConstants(void (ID3D11DeviceContext::*set)(UINT, UINT, ID3D11Buffer* const*),
                                 const char* operation, uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    checkThread();
    if (!slotAllowed(operation, slot, constantSlotLimit))
        return;
    ID3D11Buffer* object = buffer ? buffer->get() : nullptr;
    locked([&](ID3D11DeviceContext* context) { (context->*set)(slot, 1, &object); });
}

void RenderDevice::VSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    bindConstants(&ID3D11DeviceContext::VSSetConstantBuffers, "VSBindConstants", slot, buffer);
}

void RenderDevice::PSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    bindConstants(&ID3D11DeviceContext::PSSetConstantBuffers, "PSBindConstants", slot, buffer);
}

void RenderDevice::GSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    bindConstants(&ID3D11DeviceContext::GSSetConstantBuffers, "GSBindConstants", slot, buffer);
}

void RenderDevice::DSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    bindConstants(&ID3D11DeviceContext::DSSetConstantBuffers, "DSBindConstants", slot, buffer);
}

void RenderDevice::HSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    bindConstants(&ID3D11DeviceContext::HSSetConstantBuffers, "HSBindConstants", slot, buffer);
}

void RenderDevice::CSBindConstants(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    bindConstants(&ID3D11DeviceContext::CSSetConstantBuffers, "CSBindConstants", slot, buffer);
}

// ---- shader resources ----

void RenderDevice::bindCachedTexture(void (ID3D11DeviceContext::*set)(UINT, UINT, ID3D11ShaderResourceView* const*),
                                     RefPtr<Texture>& cached, uint32_t slot, const RefPtr<Texture>& texture) {
    if (cached.get() == texture.get())
        return;
    ID3D11ShaderResourceView* view = shaderViewOf(texture);
    locked([&](ID3D11DeviceContext* context) { (context->*set)(slot, 1, &view); });
    // A texture still without its view (decoded on a loader thread) is not remembered: its
    // next bind passes the view on once it exists.
    if (texture && !view)
        cached.reset();
    else
        cached = texture;
}

void RenderDevice::BindVSTexture(uint32_t slot, const RefPtr<Texture>& texture) {
    checkThread();
    if (!slotAllowed("BindVSTexture", slot, resourceSlotLimit))
        return;
    if (slot < cachedTextureSlots) {
        bindCachedTexture(&ID3D11DeviceContext::VSSetShaderResources, m_vsTextures[slot], slot, texture);
        return;
    }
    ID3D11ShaderResourceView* view = shaderViewOf(texture);
    locked([&](ID3D11DeviceContext* context) { context->VSSetShaderResources(slot, 1, &view); });
}

void RenderDevice::BindVSTexture(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    checkThread();
    if (!slotAllowed("BindVSTexture", slot, resourceSlotLimit))
        return;
    ID3D11ShaderResourceView* view = shaderViewOf(buffer);
    locked([&](ID3D11DeviceContext* context) { context->VSSetShaderResources(slot, 1, &view); });
}

void RenderDevice::BindGSTexture(uint32_t slot, const RefPtr<Texture>& texture) {
    checkThread();
    if (!slotAllowed("BindGSTexture", slot, resourceSlotLimit))
        return;
    ID3D11ShaderResourceView* view = shaderViewOf(texture);
    locked([&](ID3D11DeviceContext* context) { context->GSSetShaderResources(slot, 1, &view); });
}

void RenderDevice::BindCSTexture(uint32_t slot, const RefPtr<Texture>& texture) {
    checkThread();
    if (!slotAllowed("BindCSTexture", slot, resourceSlotLimit))
        return;
    ID3D11ShaderResourceView* view = shaderViewOf(texture);
    locked([&](ID3D11DeviceContext* context) { context->CSSetShaderResources(slot, 1, &view); });
}

void RenderDevice::BindCSTexture(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    checkThread();
    if (!slotAllowed("BindCSTexture", slot, resourceSlotLimit))
        return;
    ID3D11ShaderResourceView* view = shaderViewOf(buffer);
    locked([&](ID3D11DeviceContext* context) { context->CSSetShaderResources(slot, 1, &view); });
}

void RenderDevice::unbindCSTexture(uint32_t slot) {
    checkThread();
    ID3D11ShaderResourceView* none = nullptr;
    locked([&](ID3D11DeviceContext* context) { context->CSSetShaderResources(slot, 1, &none); });
}

void RenderDevice::bindPSTexture(uint32_t slot, const RefPtr<Texture>& texture) {
    checkThread();
    if (slot == noSlot)
        return;
    if (slot < cachedTextureSlots) {
        bindCachedTexture(&ID3D11DeviceContext::PSSetShaderResources, m_psTextures[slot], slot, texture);
        return;
    }
    ID3D11ShaderResourceView* view = shaderViewOf(texture);
    locked([&](ID3D11DeviceContext* context) { context->PSSetShaderResources(slot, 1, &view); });
}

bool RenderDevice::bindPSTextures(const RefPtr<Texture> (&textures)[8]) {
    checkThread();
    int first = -1;
    int last = 0;
    int changed = 0;
    ID3D11ShaderResourceView* views[8];
    for (int i = 0; i < 8; ++i) {
        views[i] = shaderViewOf(textures[i]);
        if (textures[i] && textures[i] != m_psTextures[i]) {
            m_psTextures[i] = textures[i];
            ++changed;
            last = i;
            if (first < 0)
                first = i;
        }
    }
    if (changed == 0)
        return false;
    locked([&](ID3D11DeviceContext* context) {
        context->PSSetShaderResources(static_cast<UINT>(first), static_cast<UINT>(last - first + 1), views + first);
    });
    // A null entry inside the range emptied its slot: its cache must not name the old texture,
    // or binding that texture there again would be skipped and the slot stay empty. A texture
    // bound without its view yet is not remembered either.
    for (int i = first; i <= last; ++i)
        if (!textures[i] || !views[i])
            m_psTextures[i].reset();
    return true;
}

// ---- unordered-access views ----

void RenderDevice::BindCSUAV(uint32_t slot, const RefPtr<Texture>& texture) {
    checkThread();
    if (!slotAllowed("BindCSUAV", slot, uavSlotLimit))
        return;
    ID3D11UnorderedAccessView* view = texture ? texture->getUAV() : nullptr;
    locked([&](ID3D11DeviceContext* context) { context->CSSetUnorderedAccessViews(slot, 1, &view, nullptr); });
}

void RenderDevice::BindCSUAV(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    checkThread();
    if (!slotAllowed("BindCSUAV", slot, uavSlotLimit))
        return;
    if (buffer && !buffer->getUAV())
        buffer->CreateUAV(DXGI_FORMAT_UNKNOWN);
    ID3D11UnorderedAccessView* view = buffer ? buffer->getUAV() : nullptr;
    locked([&](ID3D11DeviceContext* context) { context->CSSetUnorderedAccessViews(slot, 1, &view, nullptr); });
}

void RenderDevice::UnbindCSUAV(uint32_t slot) {
    checkThread();
    if (!slotAllowed("UnbindCSUAV", slot, uavSlotLimit))
        return;
    ID3D11UnorderedAccessView* none = nullptr;
    locked([&](ID3D11DeviceContext* context) { context->CSSetUnorderedAccessViews(slot, 1, &none, nullptr); });
}

// ---- texture lists ----

void RenderDevice::unbindTextures() {
    for (uint32_t slot = 0; slot < cachedTextureSlots; ++slot) {
        bindPSTexture(slot, RefPtr<Texture>());
        BindVSTexture(slot, RefPtr<Texture>());
        m_psTextures[slot].reset();
        m_vsTextures[slot].reset();
    }
}

void RenderDevice::unbindAll() {
    checkThread();
    m_pixelShader.reset();
    m_vertexShader.reset();
    m_geometryShader.reset();
    m_hullShader.reset();
    m_domainShader.reset();
    m_computeShader.reset();
    ResourceLock lock(this);
    ID3D11DeviceContext* context = m_pContext;
    context->PSSetShader(nullptr, nullptr, 0);
    context->VSSetShader(nullptr, nullptr, 0);
    context->GSSetShader(nullptr, nullptr, 0);
    context->HSSetShader(nullptr, nullptr, 0);
    context->DSSetShader(nullptr, nullptr, 0);
    context->CSSetShader(nullptr, nullptr, 0);
    ID3D11ShaderResourceView* noViews[16] = {};
    context->PSSetShaderResources(0, 16, noViews);
    context->VSSetShaderResources(0, 16, noViews);
    context->GSSetShaderResources(0, 16, noViews);
    context->HSSetShaderResources(0, 16, noViews);
    context->DSSetShaderResources(0, 16, noViews);
    context->CSSetShaderResources(0, 16, noViews);
    for (uint32_t slot = 0; slot < cachedTextureSlots; ++slot) {
        m_psTextures[slot].reset();
        m_vsTextures[slot].reset();
    }
    ID3D11SamplerState* noSamplers[16] = {};
    context->PSSetSamplers(0, 16, noSamplers);
    ID3D11Buffer* noBuffers[14] = {};
    context->VSSetConstantBuffers(0, 14, noBuffers);
    context->GSSetConstantBuffers(0, 14, noBuffers);
    context->DSSetConstantBuffers(0, 14, noBuffers);
    context->HSSetConstantBuffers(0, 14, noBuffers);
    context->PSSetConstantBuffers(0, 14, noBuffers);
    context->CSSetConstantBuffers(0, 14, noBuffers);
    context->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
    context->IASetInputLayout(nullptr);
    m_vertexBuffers.clear();
    m_indexBuffer = IndexBufferBinding();
    m_rasterState.reset();
}

// ---- vertex and index buffers ----

void RenderDevice::bindVertexBuffer(uint32_t slot, const RefPtr<DataBuffer>& buffer) {
    checkThread();
    ID3D11Buffer* object = buffer ? buffer->get() : nullptr;
    if (object) {
        const uint32_t stride = buffer->description().StructureByteStride;
        auto found = m_vertexBuffers.find(slot);
        if (found != m_vertexBuffers.end() && found->second.buffer == object && found->second.offset == 0 &&
            found->second.stride == stride)
            return;
        m_vertexBuffers[slot] = VertexBufferBinding{object, 0, stride};
        const UINT offset = 0;
        locked([&](ID3D11DeviceContext* context) { context->IASetVertexBuffers(slot, 1, &object, &stride, &offset); });
        return;
    }
    m_vertexBuffers.erase(slot);
    const UINT zero = 0;
    locked([&](ID3D11DeviceContext* context) { context->IASetVertexBuffers(slot, 1, &object, &zero, &zero); });
}

void RenderDevice::bindIndexBuffer(const RefPtr<DataBuffer>& buffer) {
    checkThread();
    ID3D11Buffer* object = buffer ? buffer->get() : nullptr;
    if (!object) {
        m_indexBuffer = IndexBufferBinding();
        locked([](ID3D11DeviceContext* context) { context->IASetIndexBuffer(nullptr, DXGI_FORMAT_R32_UINT, 0); });
        return;
    }
    const uint32_t stride = buffer->description().StructureByteStride;
    if (m_indexBuffer.buffer == object && m_indexBuffer.offset == 0 && m_indexBuffer.stride == stride)
        return;
    m_indexBuffer = IndexBufferBinding{object, 0, stride};
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    if (stride == 2)
        format = DXGI_FORMAT_R16_UINT;
    else if (stride == 4)
        format = DXGI_FORMAT_R32_UINT;
    else
        QNL_DEVICE_STOP << "incorrect index bufer stride. Bind FAILED!";
    locked([&](ID3D11DeviceContext* context) { context->IASetIndexBuffer(object, format, 0); });
}

// ---- fixed-function state ----

void RenderDevice::setRasterState(const RefPtr<RasterState>& state) {
    checkThread();
    if (state.get() == m_rasterState.get())
        return;
    ID3D11RasterizerState* object = state ? state->get() : nullptr;
    locked([&](ID3D11DeviceContext* context) { context->RSSetState(object); });
    m_rasterState = state;
}

void RenderDevice::setBlendState(const RefPtr<BlendState>& state) {
    checkThread();
    ID3D11BlendState* object = state ? state->get() : nullptr;
    const FLOAT factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    locked([&](ID3D11DeviceContext* context) { context->OMSetBlendState(object, factor, 0xFFFFFFFFu); });
}

void RenderDevice::setDepthStencilState(const RefPtr<DepthStencilState>& state, uint32_t stencilRef) {
    checkThread();
    ID3D11DepthStencilState* object = state ? state->get() : nullptr;
    locked([&](ID3D11DeviceContext* context) { context->OMSetDepthStencilState(object, stencilRef); });
}

void RenderDevice::setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    checkThread();
    locked([&](ID3D11DeviceContext* context) { context->IASetPrimitiveTopology(topology); });
}

void RenderDevice::setDefaultSamplers() {
    checkThread();
    Graphics* graphics = Graphics::getInstance();
    const RefPtr<SamplerState>* bySlot[] = {&graphics->samplerLinearWrap,   &graphics->samplerAnisotropic,
                                            &graphics->samplerPointWrap,    &graphics->samplerLinearClamp,
                                            &graphics->samplerLinearBorder, &graphics->samplerLinearWrap2,
                                            &graphics->samplerShadow};
    ID3D11SamplerState* samplers[7] = {};
    for (size_t slot = 0; slot < 7; ++slot)
        samplers[slot] = *bySlot[slot] ? (*bySlot[slot])->get() : nullptr;
    using SetSamplers = void (ID3D11DeviceContext::*)(UINT, UINT, ID3D11SamplerState* const*);
    const SetSamplers stages[] = {&ID3D11DeviceContext::PSSetSamplers, &ID3D11DeviceContext::VSSetSamplers,
                                  &ID3D11DeviceContext::GSSetSamplers, &ID3D11DeviceContext::HSSetSamplers,
                                  &ID3D11DeviceContext::DSSetSamplers, &ID3D11DeviceContext::CSSetSamplers};
    for (SetSamplers set : stages)
        locked([&](ID3D11DeviceContext* context) { (context->*set)(0, 7, samplers); });
}

} // namespace QNL
