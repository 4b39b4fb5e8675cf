#include "game/render/WorldRenderer.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/render/RenderTargets.h"
#include "game/render/TiledLights.h"
#include "game/render/UndergrowthLayer.h"

#include <engine/core/CheckedResize.h>
#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/d3d11.h>
#include <plat/trove.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>
#include <engine/core/RandomStream.h>

namespace QNL {

const wchar_t* const noiseTextureFile = L"textures/RGBNoise.png";
const wchar_t* const causticsTextureFile = L"textures/waterCaustics-diffa.DDS";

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
    // A missing or empty file compiles to nothing: the first check below stops.
    const std::string source = FS::readFile(L"shaders/simple.hlsl").toString();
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

[[noreturn]] void failRender(const char* what) {
    QLOG(3) << what;
    stopProgram();
}

RefPtr<DataBuffer> namedConstants(uint32_t size, const char* name) {
    RefPtr<DataBuffer> buffer = Graphics::getInstance()->CreateConstantBuffer(size);
    if (buffer)
        buffer->setDebugName(name);
    return buffer;
}

void createConstantBuffers() {
    shadowsConstID = namedConstants(256, "shadowsConstID");
    rendererResources.lightningConstID = namedConstants(16, "lightningConstID");
    rendererResources.sunParamsConstID = namedConstants(sizeof(SunParams), "sunParamsConstID");
}

// Started here, finished by the loader jobs; binding one waits for it.
void loadTextures() {
    Graphics* graphics = Graphics::getInstance();
    RendererResources& r = rendererResources;
    r.markerTexture = graphics->LoadTexture(L"textures/marker-diffa.DDS", true);
    noiseTexture = graphics->LoadTexture(noiseTextureFile, true);
    r.alphaBillboardTexture = graphics->LoadTexture(L"textures/AlphaBillboard-diffa.DDS", true);
    r.lightningTexture = graphics->LoadTexture(L"textures/Lightning-diffa.DDS", true);
    r.buildGroundTexture = graphics->LoadTexture(L"textures/landscape/buildGround-diff.dds", true);
    r.windTexture = graphics->LoadTexture(L"textures/wind-nma.dds", true);
    r.waterCausticsTexture = graphics->LoadTexture(causticsTextureFile, true);
}

void createLightningBuffers() {
    Graphics* graphics = Graphics::getInstance();
    rendererResources.lightningVB = graphics->CreateDynamicVertexBuffer(16384, 32);
    if (rendererResources.lightningVB)
        rendererResources.lightningVB->setDebugName("Lightning VB");
    rendererResources.lightningIB = graphics->CreateDynamicIndexBuffer(32768, 4);
    if (rendererResources.lightningIB)
        rendererResources.lightningIB->setDebugName("Lightning IB");
}

const char* const gsDefine = "#define GS\n";

std::string shaderSource(const wchar_t* path) {
    return FS::readFile(path).toString();
}

// The pixel, geometry and vertex shader of one group: "<title> PS" with "ps_<suffix>" and so on,
// the geometry shader's source behind gsDefine.
std::vector<ShaderRequest> stageGroup(const std::string& source, const std::string& title, const std::string& suffix) {
    return {{source, title + " PS", "ps_" + suffix, "ps_5_0"},
            {gsDefine + source, title + " GS", "gs_" + suffix, "gs_5_0"},
            {source, title + " VS", "vs_" + suffix, "vs_5_0"}};
}

// Makes the group's three shaders in its order; false when one is missing.
bool makeStageGroup(const std::vector<ShaderRequest>& group, RefPtr<PixelShader>& ps, RefPtr<GeometryShader>& gs,
                    RefPtr<VertexShader>& vs) {
    ps = group[0].makePixelShader();
    gs = group[1].makeGeometryShader();
    vs = group[2].makeVertexShader();
    return ps && gs && vs;
}

const wchar_t* const weatherFile = L"shaders/weather.hlsl";
const wchar_t* const lightningFile = L"shaders/lightning.hlsl";
const wchar_t* const decalsFile = L"shaders/decals.hlsl";
const wchar_t* const sunLightFile = L"shaders/sunLight.hlsl";

std::vector<ShaderRequest> skyCubeShaders(const std::string& source) {
    return {{source, "SunLight PS", "ps_skyCube", "ps_5_0"}, {source, "SunLight VS", "vs_skyCube", "vs_5_0"}};
}

// The three stages of a weather kind ("rain", "snow"); vertex input RainDrop.
void createWeatherGroup(const std::string& source, const char* kind, const char* title, RefPtr<PixelShader>& ps,
                        RefPtr<GeometryShader>& gs, RefPtr<VertexShader>& vs, const char* failure) {
    if (!makeStageGroup(stageGroup(source, title, kind), ps, gs, vs))
        failRender(failure);
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    vs->overrideLayout(layout, 2);
}

// A draw of 0 to 32767, the range the rain shaders read, whatever RAND_MAX is.
int32_t rainDraw() {
    return randomNumber() & 0x7FFF;
}

void createRainDrops() {
    std::vector<RainDrop> drops;
    checkedResize(drops, rainDropCount, "initRender");
    for (RainDrop& drop : drops) {
        drop.x = static_cast<float>(randomNumber() & 4095) / 4096.0f;
        drop.y = static_cast<float>(randomNumber() & 4095) / 4096.0f;
        drop.z = static_cast<float>(randomNumber() & 4095) / 4096.0f;
        drop.w = static_cast<float>(rainDraw());
        drop.packed = static_cast<uint32_t>(rainDraw());
    }
    rendererResources.rainVB = Graphics::getInstance()->CreateStaticVertexBuffer(drops.data(), rainDropCount,
                                                                                 sizeof(RainDrop));
    if (rendererResources.rainVB)
        rendererResources.rainVB->setDebugName("Rain VB");
}

void createLightningShaders() {
    RendererResources& r = rendererResources;
    if (!makeStageGroup(stageGroup(shaderSource(lightningFile), "Lightning", "main"), r.lightningPS, r.lightningGS,
                        r.lightningVS))
        failRender("Lightning shaders FAILED!");
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    r.lightningVS->overrideLayout(layout, 2);
}

void createSkyCubeShaders() {
    RendererResources& r = rendererResources;
    const std::vector<ShaderRequest> shaders = skyCubeShaders(shaderSource(sunLightFile));
    r.skyCubePS = shaders[0].makePixelShader();
    r.skyCubeVS = shaders[1].makeVertexShader();
    if (!r.skyCubePS || !r.skyCubeVS)
        failRender("SkyCube shaders FAILED!");
}

void createDecalShaders() {
    RendererResources& r = rendererResources;
    if (!makeStageGroup(stageGroup(shaderSource(decalsFile), "ColorDecal", "main"), r.colorDecalPS, r.colorDecalGS,
                        r.colorDecalVS))
        failRender("ColorDecal shaders FAILED!");
    D3D11_INPUT_ELEMENT_DESC layout[9];
    for (UINT i = 0; i < 9; ++i)
        layout[i] = {"TEXCOORD", i, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16 * i, D3D11_INPUT_PER_VERTEX_DATA, 0};
    r.colorDecalVS->overrideLayout(layout, 9);
}

void createDecalAndQuadBuffers() {
    Graphics* graphics = Graphics::getInstance();
    RendererResources& r = rendererResources;
    r.decalsVB = graphics->CreateDynamicVertexBuffer(512, sizeof(DecalVertex));
    if (r.decalsVB)
        r.decalsVB->setDebugName("Decals VB");
    const std::vector<uint16_t> indices = quadIndices(4096);
    r.quadIB = graphics->CreateStaticIndexBuffer(indices.data(), static_cast<uint32_t>(indices.size()), 2);
}

} // namespace

std::vector<uint16_t> quadIndices(uint32_t quads) {
    std::vector<uint16_t> indices;
    indices.reserve(size_t(quads) * 6);
    for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t corner : {0u, 2u, 1u, 1u, 2u, 3u})
            indices.push_back(static_cast<uint16_t>(4 * q + corner));
    return indices;
}

void initRender() {
    ++state.initRenderRuns;
    if (state.initRenderDone || !Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    state.initRenderDone = true;
    loadRenderConfig();
    createConstantBuffers();
    loadTextures();
    createLightningBuffers();
    const std::string weather = shaderSource(weatherFile);
    RendererResources& r = rendererResources;
    createWeatherGroup(weather, "rain", "Rain", r.rainPS, r.rainGS, r.rainVS, "Rain shaders FAILED!");
    createWeatherGroup(weather, "snow", "Snow", r.snowPS, r.snowGS, r.snowVS, "Snow shaders FAILED!");
    createRainDrops();
    createLightningShaders();
    loadSunLightShaders();
    createSkyCubeShaders();
    createDecalShaders();
    createDecalAndQuadBuffers();
    loadTileLightShaders();
    r.frameConstants = Graphics::getInstance()->CreateConstantBuffer(256);
    if (r.frameConstants)
        r.frameConstants->setDebugName("Frame constants");
    loadMaterials();
    loadUndergrowthConfig();
}

void startRendererShadersAhead(ShadersAhead& ahead) {
    if (state.initRenderDone || !Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    const std::string weather = shaderSource(weatherFile);
    std::vector<ShaderRequest> shaders = stageGroup(weather, "Rain", "rain");
    for (const std::vector<ShaderRequest>& group :
         {stageGroup(weather, "Snow", "snow"), stageGroup(shaderSource(lightningFile), "Lightning", "main"),
          sunLightShaders(), skyCubeShaders(shaderSource(sunLightFile)),
          stageGroup(shaderSource(decalsFile), "ColorDecal", "main"), {depthReductionShader()}})
        shaders.insert(shaders.end(), group.begin(), group.end());
    for (const ShaderRequest& shader : shaders)
        shader.startAhead(ahead);
}

void loadRenderConfig() {
    if (state.renderConfigLoaded)
        return;
    state.renderConfigLoaded = true;
    loadAOConfig();
    loadShadowConfig();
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
    releaseTileLights();
    state.initRenderDone = false;
    state.renderConfigLoaded = false;
    releaseUndergrowth();
    releaseRenderStates();
    releaseRenderTargets();
    {
        std::lock_guard<std::mutex> lock(overlaysMutex);
        for (auto& entry : overlays) {
            if (entry.second.vertices)
                overlaysPool.release(entry.second.vertices);
        }
        overlays.clear();
    }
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

std::vector<ResourceMarker> resourceCollectingMarkers;
uint8_t resourceMarkersChanged = 0;

void publishResourceMarkers() {
    resourceCollectingMarkers.clear();
    for (const PreviewIcon& icon : previewIcons)
        resourceCollectingMarkers.push_back({D3DXVECTOR4(icon.x, icon.y, icon.z, icon.size),
                                             D3DXVECTOR4(1.0f, 1.0f, 0.0f, 0.0f), D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f)});
    resourceMarkersChanged = 1;
}

float seaFishPhase() {
    return static_cast<float>(seaFishPhaseDistribution(seaFishRandom)) / 256.0f;
}

} // namespace QNL
