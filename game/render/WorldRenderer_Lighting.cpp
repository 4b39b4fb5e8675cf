// The world renderer's lighting stages of a frame: the view clear, the ambient-occlusion
// pass and the deferred sun and point lighting. (The full-screen triangle is drawn by
// game/frame/LoadingBackground.)
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/render/AmbientOcclusionPass.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/ShadowCascades.h"
#include "game/render/WorldRenderer.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Sky.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace QNL {

uint8_t pointLightsEnabled = 1;

std::vector<ShaderRequest> sunLightShaders() {
    const std::string source = FS::readFile(L"shaders/sunLight.hlsl").toString();
    return {{"#define ENABLED_SSAO\n" + source, "SunLight PS", "ps_main", "ps_5_0"},
            {source, "Sun/Point Light PS no SSAO", "ps_main", "ps_5_0"},
            {"#define ENABLED_SSAO\n#define ENABLED_OMNI\n" + source, "SunLight PS", "ps_main", "ps_5_0"},
            {"#define ENABLED_OMNI\n" + source, "Sun/Point Light PS no SSAO", "ps_main", "ps_5_0"},
            {source, "SunLight VS", "vs_main", "vs_5_0"}};
}

void loadSunLightShaders() {
    Graphics* graphics = Graphics::getInstance();
    RendererResources& r = rendererResources;
    const std::vector<ShaderRequest> shaders = sunLightShaders();
    r.sunLightPS = shaders[0].makePixelShader();
    r.sunLightNoSsaoPS = shaders[1].makePixelShader();
    r.sunLightOmniPS = shaders[2].makePixelShader();
    r.sunLightOmniNoSsaoPS = shaders[3].makePixelShader();
    r.sunLightVS = shaders[4].makeVertexShader();
    if (!r.sunLightPS || !r.sunLightVS || !r.sunLightNoSsaoPS || !r.sunLightOmniPS || !r.sunLightOmniNoSsaoPS) {
        QLOG(3) << "SunLight shaders FAILED!";
        stopProgram();
    }
    if (!shadowsConstID) {
        shadowsConstID = graphics->CreateConstantBuffer(sizeof shadowMatrices);
        if (shadowsConstID)
            shadowsConstID->setDebugName("shadowsConstID");
    }
    if (!r.sunParamsConstID) {
        r.sunParamsConstID = graphics->CreateConstantBuffer(sizeof(SunParams));
        if (r.sunParamsConstID)
            r.sunParamsConstID->setDebugName("sunParamsConstID");
    }
}

void clearView() {
    guardedStep(QNL_HERE, "clearView", [] {
        const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
        const D3DXVECTOR4 colour(std::pow(44.0f / 255.0f, 2.2f), std::pow(35.0f / 255.0f, 2.2f),
                                 std::pow(17.0f / 255.0f, 2.2f), std::pow(1.0f, 2.2f));
        renderView->clear(device, colour);
    });
}

void renderSSAO(RefPtr<Texture> target) {
    Graphics* graphics = Graphics::getInstance();
    const boost::shared_ptr<RenderDevice> device = graphics->getRenderDevice(0);
    chooseAODepth();
    ResourceLock lock(device.get());
    while (target->getState() == TextureLoading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ID3D11View* view = target->getRenderTargetView();
    if (!view)
        view = target->getDepthStencilView();
    // The pass writes back the context's state it changes: the device's bindings still hold.
    AmbientOcclusionPass::render(graphics->getD3DDevice(), device->getContext(),
                                 static_cast<ID3D11RenderTargetView*>(view));
}

namespace {

const RefPtr<PixelShader>& sunLightVariant() {
    const RendererResources& r = rendererResources;
    if (ssaoEnabled)
        return pointLightsEnabled ? r.sunLightOmniPS : r.sunLightPS;
    return pointLightsEnabled ? r.sunLightOmniNoSsaoPS : r.sunLightNoSsaoPS;
}

uint32_t slotOf(const RefPtr<PixelShader>& shader, const char* name) {
    return shader->getResourceSlot(name).BindPoint;
}

} // namespace

void drawSunLight(const SunLightInputs& in) {
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    Camera camera(renderTargets.RTResult, RefPtr<Texture>());
    camera.setName("sunlight camera");
    if (renderView && renderView->getCamera())
        camera = *renderView->getCamera();
    device->unbindTextures();
    {
        ResourceLock lock(device.get());
        device->getContext()->OMSetRenderTargets(0, nullptr, nullptr);
    }
    if (in.renderer)
        bindShadowMaps();
    else
        bindShadowMapInputs(in.noise, in.shadowConstants);
    // The shadow taps compare through the shadow sampler, which an earlier unbindAll may have
    // taken away.
    device->setDefaultSamplers();
    device->setCamera(&camera);
    device->setBlendState(BlendOpaque);
    const RefPtr<PixelShader>& pixelShader = in.pixelShader;
    device->setVertexShader(in.vertexShader);
    device->setPixelShader(pixelShader);

    device->bindPSTexture(slotOf(pixelShader, "texNoiseRGB"), in.noise);
    device->bindPSTexture(slotOf(pixelShader, "texDepth"), renderView ? renderView->getDepthStencil() : RefPtr<Texture>());
    device->bindPSTexture(slotOf(pixelShader, "texAlbedo"), renderTargets.RTAlbedo);
    device->bindPSTexture(slotOf(pixelShader, "texNormals"), renderTargets.RTNormals);
    device->bindPSTexture(slotOf(pixelShader, "texSpecular"), renderTargets.RTGlow);
    if (in.ssao)
        device->bindPSTexture(slotOf(pixelShader, "texSSAO"), renderTargets.RTAO);
    device->bindPSTexture(slotOf(pixelShader, "texSky"), in.skyCube);
    device->bindPSTexture(slotOf(pixelShader, "texSkyAmbent"), in.skyCubeBlurred);
    device->bindPSTexture(slotOf(pixelShader, "texLights"), renderTargets.LightsResult);
    device->bindPSTexture(slotOf(pixelShader, "texCaustics"), in.caustics);
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->bindIndexBuffer(RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->setRasterState(RasterNoCull);
    device->PSBindConstants(4, in.sunParams);
    device->draw(4);
    device->bindPSTexture(slotOf(pixelShader, "texDepth"), RefPtr<Texture>());
    unbindShadowCascadeArray();
}

void renderSunLight() {
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    device->updateBuffer(shadowsConstID, shadowMatrices, shadowCascadeCount);
    const RendererResources& r = rendererResources;
    const Sky* sky = Sky::getInstance();
    // The spare profiler stage times the deferred lighting.
    if (profilerSpare)
        profilerSpare->begin(device);
    drawSunLight({r.sunLightVS, sunLightVariant(), noiseTexture, r.waterCausticsTexture, sky->m_skyCube,
                  sky->m_skyCubeBlurred, shadowsConstID, r.sunParamsConstID, ssaoEnabled != 0, true});
    if (profilerSpare)
        profilerSpare->end(device);
}

} // namespace QNL
