#include "engine/post/PostEffectFXAA.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"
#include "engine/render/SamplerState.h"
#include "engine/render/Texture.h"

#include <atomic>
#include <cstring>

namespace QNL {

namespace {
std::atomic<int> liveFxaas{0};
}

PostEffectFXAA::PostEffectFXAA() {
    ++liveFxaas;
}

PostEffectFXAA::~PostEffectFXAA() {
    blendState_.reset();
    samplerState_.reset();
    constantBuffer_.reset();
    vertexShader_.reset();
    pixelShader_.reset();
    --liveFxaas;
}

int32_t PostEffectFXAA::levelFor(const std::string& type, int32_t previous) {
    if (type == "Off")
        return 0;
    if (type == "Low")
        return 1;
    if (type == "medium_param")
        return 3;
    if (type == "High")
        return 5;
    return previous;
}

std::string PostEffectFXAA::presetDefine(int32_t preset) {
    return "#define FXAA_PRESET " + std::to_string(preset >= 0 && preset <= 5 ? preset : 0) + "\n";
}

void PostEffectFXAA::createStates() {
    Graphics* graphics = Graphics::getInstance();
    D3D11_BLEND_DESC blend{};
    blend.RenderTarget[0].SrcBlend = blend.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    blend.RenderTarget[0].DestBlend = blend.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
    blend.RenderTarget[0].BlendOp = blend.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    blendState_ = graphics->CreateBlendState(blend);
    D3D11_SAMPLER_DESC sampler{};
    sampler.Filter = D3D11_FILTER_ANISOTROPIC;
    sampler.MaxAnisotropy = 4;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
    samplerState_ = graphics->CreateSamplerState(sampler);
    constantBuffer_ = graphics->CreateConstantBuffer(16);
}

void PostEffectFXAA::createShaders() {
    const std::string source = presetDefine(preset_) + FS::readFile(L"shaders/FXAA.hlsl").toString();
    Graphics* graphics = Graphics::getInstance();
    pixelShader_ = graphics->CreatePixelShader(source, "FxaaPS", "FxaaPS", "ps_5_0");
    if (!vertexShader_)
        vertexShader_ = graphics->CreateVertexShader(source, "FxaaVS", "FxaaVS", "vs_5_0");
    // A pass without its shaders cannot draw anything sensible.
    if (!pixelShader_ || !vertexShader_) {
        QLOG(3) << "Creation FXAA shaders FAILED!";
        stopProgram();
    }
}

void PostEffectFXAA::apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source,
                           RefPtr<Texture> destination, int32_t preset) {
    device->unbindRenderTargets();
    if (!blendState_)
        createStates();
    if (!shadersBuilt_ || preset != preset_) {
        preset_ = preset;
        createShaders();
        shadersBuilt_ = true;
    }
    D3D11_TEXTURE2D_DESC from{}, to{};
    source->getDesc(&from);
    destination->getDesc(&to);
    if (from.Width != to.Width || from.Height != to.Height) {
        QLOG(3) << "Incorrect FXAA destination! FAILED!";
        stopProgram();
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(device->Map(constantBuffer_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        const float constants[4] = {1.0f / float(from.Width), 1.0f / float(from.Height), 0.0f, 0.0f};
        std::memcpy(mapped.pData, constants, sizeof constants);
        device->Unmap(constantBuffer_, 0);
    } else {
        QLOG(0) << "FXAA createTextures(" << from.Width << ", " << from.Height << ") FAILED";
    }
    device->setBlendState(blendState_);
    device->setPixelShader(pixelShader_);
    device->PSBindConstants(pixelShader_->getResourceSlot("cbFxaa").BindPoint, constantBuffer_);
    const D3D11_SHADER_INPUT_BIND_DESC& input = pixelShader_->getResourceSlot("inputTexture");
    if (input.Type == D3D_SIT_TEXTURE)
        device->bindPSTexture(input.BindPoint, source);
    const UINT samplerSlot = pixelShader_->getResourceSlot("anisotropicSampler").BindPoint;
    if (samplerSlot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT) {
        ResourceLock lock(device.get());
        ID3D11SamplerState* sampler = samplerState_->get();
        device->getContext()->PSSetSamplers(samplerSlot, 1, &sampler);
    }
    device->setVertexShader(vertexShader_);
    device->setGeometryShader(RefPtr<GeometryShader>());
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->bindVertexBuffer(1, RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->setRenderTarget(destination);
    device->draw(4);
    device->unbindRenderTargets();
}

void PostEffectFXAA::releaseTextures() {
    // The next apply makes the shaders again.
    shadersBuilt_ = false;
    pixelShader_.reset();
    vertexShader_.reset();
    constantBuffer_.reset();
    samplerState_.reset();
    blendState_.reset();
}

int PostEffectFXAA::liveCount() {
    return liveFxaas.load();
}

} // namespace QNL
