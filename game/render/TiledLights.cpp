#include "game/render/TiledLights.h"

#include "game/app/Brackenmoor.h"
#include "game/render/RenderTargets.h"
#include "game/world/GameTime.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/material/ComputeShader.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include <algorithm>
#include <cstring>

namespace QNL {

bool tiledLightingEnabled = true;
std::vector<VisibleLight> visibleLights;
std::shared_ptr<AsyncJob> updateCullLightsJob;
RefPtr<ComputeShader> csDepthReduction;
RefPtr<DataBuffer> lightCullConstants;

namespace {

LightCullConstants lastConstants{};

// Light i in texels 2i and 2i + 1, 64 texels a row.
void uploadLights(const boost::shared_ptr<RenderDevice>& device, uint32_t count) {
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(device->Map(renderTargets.TexLightsPos, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return;
    auto texel = [&mapped](uint32_t k) {
        return reinterpret_cast<float*>(static_cast<uint8_t*>(mapped.pData) + size_t(k / lightsTexSize) * mapped.RowPitch +
                                        size_t(k % lightsTexSize) * 16);
    };
    for (uint32_t i = 0; i < count; ++i) {
        const VisibleLight& light = visibleLights[i];
        const float first[4] = {light.position[0], light.position[1], light.position[2], light.radius};
        const float second[4] = {light.colour[0], light.colour[1], light.colour[2], light.radius};
        std::memcpy(texel(2 * i), first, sizeof first);
        std::memcpy(texel(2 * i + 1), second, sizeof second);
    }
    device->unmapTexture(renderTargets.TexLightsPos, 0);
}

uint32_t slotOf(const char* name) {
    return csDepthReduction->getResourceSlot(name).BindPoint;
}

} // namespace

ShaderRequest depthReductionShader() {
    return {"#define LIGHTS_TEX_SIZE " + std::to_string(lightsTexSize) + "\n" +
                FS::readFile(L"shaders/cs_depthMinMax.hlsl").toString(),
            "csDepthReduction", "cs_main", "cs_5_0"};
}

void loadTileLightShaders() {
    Graphics* graphics = Graphics::getInstance();
    csDepthReduction = depthReductionShader().makeComputeShader();
    if (!csDepthReduction) {
        QLOG(3) << "CreateComputeShader Depth reduction FAILED!";
        stopProgram();
    }
    lightCullConstants = graphics->CreateConstantBuffer(sizeof(LightCullConstants));
}

float pointLightIntensity() {
    // Without a game clock (no level yet) the lights shine fully.
    if (!GameTime::hasInstance())
        return 1.0f;
    const GameTime* clock = GameTime::getInstance();
    const float r = std::clamp(clock->getRainFall() * 0.033333335f, 0.0f, 1.0f);
    const float k = 1.0f - std::clamp(r * r, 0.0f, 0.85f);
    const std::array<float, 4> c = clock->getSunColor();
    const float y = (c[0] * k * 0.2126f + c[1] * k * 0.7152f + c[2] * k * 0.0722f) * 2.5f;
    const float intensity = 1.0f - y;
    return intensity > 0.0f ? intensity : 0.0f;
}

void cullTileLights() {
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    if (!tiledLightingEnabled) {
        device->clearTexture(renderTargets.LightsResult, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    if (updateCullLightsJob) {
        updateCullLightsJob->wait();
        updateCullLightsJob.reset();
    }
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(visibleLights.size(), maxTileLights));
    if (count > 0)
        uploadLights(device, count);
    LightCullConstants constants{};
    constants.lightCount = count;
    constants.lightIntensity = pointLightIntensity();
    device->updateBuffer(lightCullConstants, &constants, 1);
    lastConstants = constants;
    // Without a light every tile sums nothing: the pass would leave the cleared target.
    if (count == 0) {
        device->clearTexture(renderTargets.LightsResult, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    device->unbindRenderTargets();

    const uint32_t depthSlot = slotOf("texSceneDepth"), lightsSlot = slotOf("texLights"),
                   normalsSlot = slotOf("texNormals"), albedoSlot = slotOf("texAlbedo"),
                   minMaxSlot = slotOf("texMinMax"), countSlot = slotOf("texCullResult"),
                   resultSlot = slotOf("texRenderResult");
    const RenderTargetSet& t = renderTargets;
    // A texture the compiled program does not read has no slot: it is not bound.
    const auto bindTexture = [device](uint32_t slot, const RefPtr<Texture>& texture) {
        if (slot != uint32_t(-1))
            device->BindCSTexture(slot, texture);
    };
    bindTexture(depthSlot, renderView->getDepthStencil());
    bindTexture(lightsSlot, t.TexLightsPos);
    bindTexture(normalsSlot, t.RTNormals);
    bindTexture(albedoSlot, t.RTAlbedo);
    device->BindCSUAV(minMaxSlot, t.DepthMinMax);
    device->BindCSUAV(countSlot, t.TexLightsCount);
    device->BindCSUAV(resultSlot, t.LightsResult);
    device->updateCameraConstants(renderView->getCamera());
    device->CSBindConstants(5, lightCullConstants);
    D3D11_TEXTURE2D_DESC tiles{};
    t.DepthMinMax->getDesc(&tiles);
    device->dispatch(csDepthReduction, tiles.Width, tiles.Height);
    device->UnbindCSUAV(resultSlot);
    device->UnbindCSUAV(countSlot);
    device->UnbindCSUAV(minMaxSlot);
    for (uint32_t slot : {albedoSlot, normalsSlot, lightsSlot, depthSlot})
        if (slot != uint32_t(-1))
            device->unbindCSTexture(slot);
}

const LightCullConstants& lastLightCullConstants() {
    return lastConstants;
}

void releaseTileLights() {
    csDepthReduction.reset();
    lightCullConstants.reset();
    updateCullLightsJob.reset();
    visibleLights.clear();
}

} // namespace QNL
