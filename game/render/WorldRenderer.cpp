#include "game/render/WorldRenderer.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/render/UndergrowthLayer.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/d3d11.h>
#include <plat/trove.h>

#include <cmath>

namespace QNL {

namespace {
WorldRendererState state;
} // namespace

RendererResources rendererResources;

DynamicVBPool overlaysPool("Overlays");
std::map<std::string, Overlay> overlays;
std::mutex overlaysMutex;

std::vector<int> lightList;
std::vector<PreviewIcon> previewIcons;
std::vector<int> smallObjects;
std::vector<int> decals;
std::vector<int> collectionPoints;

boost::random::mt19937 seaFishRandom;
boost::random::uniform_int_distribution<int> seaFishPhaseDistribution(0, 255);

const WorldRendererState& worldRendererState() {
    return state;
}

void loadUIShaders() {
    ++state.uiShaderLoads;
    state.uiShaders = {"vs_textured", "vs_color", "ps_textured", "ps_color", "ps_texture", "ps_outline"};
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    const std::string source = FS::readFile(L"shaders/simple.hlsl").toString();
    if (source.empty()) {
        QLOG(2) << "screen shaders missing: shaders/simple.hlsl";
        return;
    }
    // Compiled here, once at start-up, so that no frame pays for the compile.
    Graphics* graphics = Graphics::getInstance();
    RendererResources& r = rendererResources;
    auto fail = [](const char* what) {
        QLOG(3) << what;
        stopProgram();
    };
    r.overlayPS = graphics->CreatePixelShader(source, "Overlay PS", "ps_textured", "ps_5_0");
    r.overlayVS = graphics->CreateVertexShader(source, "Overlay VS", "vs_textured", "vs_5_0");
    if (!r.overlayPS || !r.overlayVS)
        fail("Overlay shaders FAILED!");
    const D3D11_INPUT_ELEMENT_DESC overlayLayout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    r.overlayVS->overrideLayout(overlayLayout, 3);
    r.colorFillVS = graphics->CreateVertexShader(source, "ColorFill VS", "vs_color", "vs_5_0");
    if (!r.colorFillVS)
        fail("Color Vertex shader FAILED!");
    r.colorFillPS = graphics->CreatePixelShader(source, "ColorFill PS", "ps_color", "ps_5_0");
    r.texturePS = graphics->CreatePixelShader(source, "Texture PS", "ps_texture", "ps_5_0");
    r.outlinePS = graphics->CreatePixelShader(source, "Outline PS", "ps_outline", "ps_5_0");
    if (!r.colorFillPS)
        fail("Color Pixel shader FAILED!");
    if (!r.texturePS)
        fail("texture Pixel shader FAILED!");
    if (!r.outlinePS)
        fail("Outline Pixel shader FAILED");
}

namespace {

void createLightningBuffers() {
    Graphics* graphics = Graphics::getInstance();
    rendererResources.lightningVB = graphics->CreateDynamicVertexBuffer(16384, 32);
    if (rendererResources.lightningVB)
        rendererResources.lightningVB->setDebugName("Lightning VB");
    rendererResources.lightningIB = graphics->CreateDynamicIndexBuffer(32768, 4);
    if (rendererResources.lightningIB)
        rendererResources.lightningIB->setDebugName("Lightning IB");
}

} // namespace

void initRender() {
    ++state.initRenderRuns;
    if (Graphics::hasInstance() && Graphics::getInstance()->hasDevice()) {
        rendererResources.frameConstants = Graphics::getInstance()->CreateConstantBuffer(256);
        if (rendererResources.frameConstants)
            rendererResources.frameConstants->setDebugName("Frame constants");
        createLightningBuffers();
        loadMaterials();
        loadUndergrowthConfig();
    }
}

void loadMaterials() {
    if (!rendererResources.materials.empty() || !Graphics::hasInstance() ||
        !Graphics::getInstance()->hasDevice())
        return;
    std::vector<std::wstring> names;
    if (Trove::get()->GetFiles(L"materials", names) != TROVE_OK)
        return;
    for (const std::wstring& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".mtl") == 0)
            rendererResources.materials.push_back(
                Graphics::getInstance()->LoadMaterial(0, true, L"materials/" + name));
    QLOG(0) << "materials loaded: " << rendererResources.materials.size();
}

void releaseRender() {
    ++state.releaseRuns;
    rendererResources = RendererResources{};
    releaseUndergrowth();
    releaseRenderStates();
    {
        std::lock_guard<std::mutex> lock(overlaysMutex);
        for (auto& entry : overlays) {
            if (entry.second.vertices)
                overlaysPool.release(entry.second.vertices);
        }
        overlays.clear();
    }
}

void renderOpaqueScene(const boost::shared_ptr<RenderDevice>& device, RenderView& view,
                       MainViewQueue& mainView) {
    Camera* camera = view.getCamera();
    const float dusk[3] = {44.0f / 255.0f, 35.0f / 255.0f, 17.0f / 255.0f};
    view.clear(device,
               D3DXVECTOR4(std::pow(dusk[0], 2.2f), std::pow(dusk[1], 2.2f), std::pow(dusk[2], 2.2f), 1.0f));
    device->unbindTextures();
    view.applyCamera(device, camera);
    device->setBlendState(BlendOpaque);
    device->setRasterState(RasterCullBack);
    device->setDepthStencilState(DepthLessWriteStencilWrite, 2);
    device->setRenderPass(1);
    // The patches lie on the terrain: tested against its depth, writing none.
    device->setDepthStencilState(DepthLessEqualRead, 0);
    GameMap* map = GameMap::getInstance();
    map->renderBuildingGroundPatches(device.get(), camera);
    device->setDepthStencilState(DepthLessWrite, 0);
    drawMainViewQueue(mainView, *device);
    for (const auto& building : map->getBuildings())
        building->renderInstanced(device.get(), camera);
}

RefPtr<Texture> getDefaultTexture() {
    if (!rendererResources.defaultTexture && Graphics::hasInstance() &&
        Graphics::getInstance()->hasDevice()) {
        const uint32_t white = 0xFFFFFFFFu;
        D3D11_TEXTURE2D_DESC description{};
        description.Width = 1;
        description.Height = 1;
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        description.SampleDesc.Count = 1;
        description.Usage = D3D11_USAGE_IMMUTABLE;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        const D3D11_SUBRESOURCE_DATA data{&white, sizeof white, 0};
        rendererResources.defaultTexture = Graphics::getInstance()->CreateTexture(description, &data);
        if (rendererResources.defaultTexture)
            rendererResources.defaultTexture->setDebugName("Default texture");
    }
    return rendererResources.defaultTexture;
}

size_t getPreviewIconCount() {
    return previewIcons.size();
}

float seaFishPhase() {
    return static_cast<float>(seaFishPhaseDistribution(seaFishRandom)) / 256.0f;
}

} // namespace QNL
