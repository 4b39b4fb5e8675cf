#include "engine/post/PostEffectDOF.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/ComputeShader.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace QNL {

namespace {

std::atomic<int> liveDofs{0};

constexpr uint32_t tileX = 32, tileY = 16;

[[noreturn]] void failDof(const char* what) {
    QLOG(3) << what;
    stopProgram();
}

void dofWaitUntilReady(const RefPtr<Texture>& texture) {
    while (texture->getState() == TextureLoading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint32_t dofSlot(const RefPtr<ComputeShader>& shader, const char* name) {
    return shader->getResourceSlot(name).BindPoint;
}

} // namespace

PostEffectDOF::PostEffectDOF() {
    ++liveDofs;
}

PostEffectDOF::~PostEffectDOF() {
    composeNoNearCS_.reset();
    composeCS_.reset();
    blurCS_.reset();
    extractCS_.reset();
    constantBuffer_.reset();
    blurTexture_.reset();
    farTexture_.reset();
    nearTexture_.reset();
    --liveDofs;
}

int32_t PostEffectDOF::levelFor(const std::string& type, int32_t previous) {
    if (type == "Off")
        return 0;
    if (type == "far_param")
        return 1;
    if (type == "near_far_param")
        return 2;
    return previous;
}

void PostEffectDOF::createShaders() {
    if (extractCS_)
        return;
    const std::string source = "#define TILE_SIZE_X (" + std::to_string(tileX) + ")\n#define TILE_SIZE_Y (" +
                               std::to_string(tileY) + ")\n" + FS::readFile(L"shaders/cs_dof.hlsl").toString();
    Graphics* graphics = Graphics::getInstance();
    extractCS_ = graphics->CreateComputeShader(source, "CS DOF", "cs_extract", "cs_5_0");
    if (!extractCS_)
        failDof("Creation CS Extract FAILED!");
    blurCS_ = graphics->CreateComputeShader(source, "CS DOF Blur", "cs_blur", "cs_5_0");
    if (!blurCS_)
        failDof("Creation CS DOF Blur FAILED!");
    composeCS_ = graphics->CreateComputeShader(source, "CS DOF Blur", "cs_compose", "cs_5_0");
    if (!composeCS_)
        failDof("Creation CS DOF Compose FAILED!");
    composeNoNearCS_ = graphics->CreateComputeShader("#define NO_NEAR_BLUR\n" + source, "CS DOF Blur", "cs_compose",
                                                     "cs_5_0");
    if (!composeNoNearCS_)
        failDof("Creation CS DOF Compose2 FAILED!");
    constantBuffer_ = graphics->CreateConstantBuffer(sizeof(Constants));
    if (!constantBuffer_)
        failDof("Create DOF constants FAILED!");
}

void PostEffectDOF::makeTextures(uint32_t width, uint32_t height, DXGI_FORMAT format) {
    farTexture_.reset();
    nearTexture_.reset();
    Graphics* graphics = Graphics::getInstance();
    graphics->FreeUnusedResources();
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = format;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
    struct Made {
        RefPtr<Texture>* texture;
        const char *name, *uavFailure, *viewFailure;
    };
    const Made made[] = {
        {&nearTexture_, "DOF near plane", "DOF near UAV FAILED!", "DOF near view FAILED!"},
        {&farTexture_, "DOF far plane", "DOF far UAV FAILED!", "DOF far view FAILED!"},
        {&blurTexture_, "DOF blur", "DOF blur UAV FAILED!", "DOF blur view FAILED!"},
    };
    for (const Made& m : made) {
        *m.texture = graphics->CreateTexture(description, nullptr);
        if (!*m.texture)
            failDof(m.uavFailure);
        (*m.texture)->setDebugName(m.name);
        dofWaitUntilReady(*m.texture);
        if (!(*m.texture)->getUAV())
            (*m.texture)->createUAV();
        if (!(*m.texture)->getUAV())
            failDof(m.uavFailure);
        dofWaitUntilReady(*m.texture);
        if (!(*m.texture)->getShaderView())
            failDof(m.viewFailure);
    }
}

void PostEffectDOF::apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& colour,
                          const RefPtr<Texture>& depth, float focusDistance, const RefPtr<Texture>& destination) {
    createShaders();
    D3D11_TEXTURE2D_DESC colourDesc{}, depthDesc{};
    colour->getDesc(&colourDesc);
    depth->getDesc(&depthDesc);
    if (colourDesc.Width != depthDesc.Width || colourDesc.Height != depthDesc.Height)
        failDof("Bad input");
    // A frame one pixel across still gets layers of one texel there.
    const uint32_t halfW = std::max(1u, colourDesc.Width / 2), halfH = std::max(1u, colourDesc.Height / 2);
    D3D11_TEXTURE2D_DESC nearDesc{};
    if (nearTexture_)
        nearTexture_->getDesc(&nearDesc);
    if (!nearTexture_ || !farTexture_ || nearDesc.Width != halfW || nearDesc.Height != halfH)
        makeTextures(halfW, halfH, colourDesc.Format);
    const uint32_t gx = (halfW + tileX - 1) / tileX, gy = (halfH + tileY - 1) / tileY;

    Constants constants{halfW, halfH, gx, gy, focusDistance, {}};
    device->updateBuffer(constantBuffer_, &constants, 1);
    device->CSBindConstants(dofSlot(extractCS_, "DOFConstants"), constantBuffer_);
    const uint32_t nearSlot = dofSlot(extractCS_, "uavNear"), farSlot = dofSlot(extractCS_, "uavFar"),
                   colourSlot = dofSlot(extractCS_, "srvColor"), depthSlot = dofSlot(extractCS_, "srvDepth");
    device->BindCSUAV(nearSlot, nearTexture_);
    device->BindCSUAV(farSlot, farTexture_);
    device->BindCSTexture(colourSlot, colour);
    device->BindCSTexture(depthSlot, depth);
    device->dispatch(extractCS_, gx, gy);
    device->unbindCSTexture(depthSlot);
    device->unbindCSTexture(colourSlot);
    device->UnbindCSUAV(farSlot);
    device->UnbindCSUAV(nearSlot);

    const uint32_t blurIn = dofSlot(blurCS_, "srvColor"), blurOut = dofSlot(blurCS_, "uavBlur");
    const std::pair<const RefPtr<Texture>*, const RefPtr<Texture>*> blurs[] = {
        {&nearTexture_, &blurTexture_}, {&blurTexture_, &nearTexture_}, {&farTexture_, &blurTexture_},
        {&blurTexture_, &farTexture_}};
    for (const auto& blur : blurs) {
        device->BindCSTexture(blurIn, *blur.first);
        device->BindCSUAV(blurOut, *blur.second);
        device->dispatch(blurCS_, gx, gy);
        device->UnbindCSUAV(blurOut);
        device->unbindCSTexture(blurIn);
    }

    constants.width = colourDesc.Width;
    constants.height = colourDesc.Height;
    device->updateBuffer(constantBuffer_, &constants, 1);
    const RefPtr<ComputeShader>& compose = nearBlur ? composeCS_ : composeNoNearCS_;
    device->CSBindConstants(dofSlot(compose, "DOFConstants"), constantBuffer_);
    const uint32_t cColour = dofSlot(compose, "srvColor"), cDepth = dofSlot(compose, "srvDepth"),
                   cNear = dofSlot(compose, "srvNear"), cFar = dofSlot(compose, "srvFar"),
                   cOut = dofSlot(compose, "uavNear");
    device->BindCSTexture(cColour, colour);
    device->BindCSTexture(cDepth, depth);
    if (nearBlur)
        device->BindCSTexture(cNear, nearTexture_);
    device->BindCSTexture(cFar, farTexture_);
    device->BindCSUAV(cOut, destination);
    device->dispatch(compose, (colourDesc.Width + tileX - 1) / tileX, (colourDesc.Height + tileY - 1) / tileY);
    device->UnbindCSUAV(cOut);
    device->unbindCSTexture(cFar);
    if (nearBlur)
        device->unbindCSTexture(cNear);
    device->unbindCSTexture(cDepth);
    device->unbindCSTexture(cColour);
}

int PostEffectDOF::liveCount() {
    return liveDofs.load();
}

} // namespace QNL
