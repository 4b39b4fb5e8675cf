#include "game/render/RenderTargets.h"

#include "game/app/Brackenmoor.h"
#include "game/app/UserSettings.h"
#include "game/render/AmbientOcclusionPass.h"
#include "game/render/RendererConfigReader.h"
#include "game/render/RenderStates.h"
#include "game/render/WorldRenderer.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/scene/PrefabManager.h>

#include <chrono>
#include <thread>

namespace QNL {

RenderTargetSet renderTargets;
int32_t shadowMapSize = 0;
float shadowLambda = 0.8f;
float shadowScale = 0.1f;
std::wstring lastLutFile;
SunParams sunParams{};
D3DXVECTOR3 lightDirection(0.0f, -1.0f, 0.0f);

namespace {

int createCalls = 0;
// The depth the ambient-occlusion pass was last handed.
ID3D11Resource* aoDepthSource = nullptr;

void handAODepth(ID3D11Resource* depth) {
    AmbientOcclusionPass::setDepthTexture(Graphics::getInstance()->getD3DDevice(), static_cast<ID3D11Texture2D*>(depth));
    aoDepthSource = depth;
}

void nameTexture(const RefPtr<Texture>& texture, const std::string& name) {
    texture->setDebugName(name);
}

// Level 3 and the stop of an impossible state, without a "STOP" line.
[[noreturn]] void failTargets(const char* what) {
    QLOG(3) << what;
    stopProgram();
}

void waitUntilReady(const RefPtr<Texture>& texture) {
    while (texture->getState() == TextureLoading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

D3D11_TEXTURE2D_DESC textureDescription(uint32_t width, uint32_t height, DXGI_FORMAT format, UINT bind,
                                        D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0) {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = format;
    description.SampleDesc.Count = 1;
    description.Usage = usage;
    description.BindFlags = bind;
    description.CPUAccessFlags = cpu;
    return description;
}

RefPtr<Texture> makeTexture(const D3D11_TEXTURE2D_DESC& description, const char* name) {
    RefPtr<Texture> texture = Graphics::getInstance()->CreateTexture(description, nullptr);
    if (texture)
        nameTexture(texture, name);
    return texture;
}

struct ScreenTarget {
    RefPtr<Texture> RenderTargetSet::*slot;
    DXGI_FORMAT format;
    const char* debugName;
    const char* failure;
};

// The six render targets in the order they are made.
const ScreenTarget screenTargets[] = {
    {&RenderTargetSet::RTAlbedo, DXGI_FORMAT_R16G16B16A16_FLOAT, "RTAlbedo", "Create TexRTAlbedo FAILED"},
    {&RenderTargetSet::RTNormals, DXGI_FORMAT_R16G16B16A16_FLOAT, "RTNormals", "Create TexRTNormals FAILED"},
    {&RenderTargetSet::RTGlow, DXGI_FORMAT_R16G16B16A16_FLOAT, "RTGlow", "Create TexRTGlow FAILED"},
    {&RenderTargetSet::RTResult, DXGI_FORMAT_R16G16B16A16_FLOAT, "RTResult", "Create TexRTResult FAILED"},
    {&RenderTargetSet::RTSelection, DXGI_FORMAT_R8_UNORM, "RTSelection", "Create TexRTSelection FAILED"},
    {&RenderTargetSet::RTAO, DXGI_FORMAT_R8_UNORM, "RT SSAO", "Create TexRTAO FAILED"},
};

void dropScreenSized() {
    RenderTargetSet& t = renderTargets;
    for (RefPtr<Texture>* texture : {&t.RTAO, &t.RTSelection, &t.RTResult, &t.RTGlow, &t.RTNormals, &t.RTAlbedo,
                                     &t.LightsResult, &t.TexLightsCount, &t.DepthMinMax})
        texture->reset();
    // A new depth may take the old one's address: the pass is handed its depth again.
    aoDepthSource = nullptr;
}

void makeShadowMaps(int32_t side) {
    QLOG(0) << "Create shadow textures [size=" << side << "]";
    const D3D11_TEXTURE2D_DESC description = textureDescription(
        uint32_t(side), uint32_t(side), DXGI_FORMAT_R32_TYPELESS, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL);
    D3D11_TEXTURE2D_DESC slices = description;
    slices.ArraySize = 4;
    shadowCascadeArray = makeTexture(slices, "shadowCascadeArray");
    // Each cascade draws straight into its slice of the array that the lit passes read; maps
    // of their own (copied into the array at the bind) only where the slices cannot be had.
    const char* const names[4] = {"shadowsNear", "shadowsMiddle", "shadowsFar", "shadowsFaraway"};
    RefPtr<Texture>* const maps[4] = {&shadowsNear, &shadowsMiddle, &shadowsFar, &shadowsFaraway};
    for (uint32_t slice = 0; slice < 4; ++slice) {
        *maps[slice] = Graphics::getInstance()->CreateTextureSlice(shadowCascadeArray, slice);
        if (*maps[slice])
            nameTexture(*maps[slice], names[slice]);
        else
            *maps[slice] = makeTexture(description, names[slice]);
    }
    // A cascade is redrawn only on its frames: until then a new map reads as far (no shadow).
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    for (const RefPtr<Texture>* map : {&shadowsNear, &shadowsMiddle, &shadowsFar, &shadowsFaraway})
        if (*map) {
            device->clearTexture(*map, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
            markShadowMapRedrawn(map->get());
        }
    shadowMapSize = side;
    QLOG(0) << "Shadow textures[" << side << "x" << side << "] created";
}

void makeScreenSized(uint32_t width, uint32_t height) {
    QLOG(0) << "Create render targets [" << width << "x" << height << "]";
    Graphics* graphics = Graphics::getInstance();
    RenderTargetSet& t = renderTargets;
    for (const ScreenTarget& target : screenTargets) {
        RefPtr<Texture>& slot = t.*target.slot;
        slot = graphics->CreateRenderTarget(width, height, target.format);
        if (!slot)
            failTargets(target.failure);
        nameTexture(slot, target.debugName);
    }
    const uint32_t tilesX = tilesFor(width), tilesY = tilesFor(height);
    const UINT readWrite = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
    t.DepthMinMax = makeTexture(textureDescription(tilesX, tilesY, DXGI_FORMAT_R32G32_FLOAT, readWrite), "DepthMinMax");
    if (!t.DepthMinMax || !t.DepthMinMax->getUAV())
        failTargets("DepthMinMax UAV FAILED!");
    waitUntilReady(t.DepthMinMax);
    if (!t.DepthMinMax->getShaderView())
        failTargets("DepthMinMax view FAILED!");
    t.TexLightsCount =
        makeTexture(textureDescription(tilesX, tilesY, DXGI_FORMAT_R32_UINT, readWrite), "Tile lights count");
    if (!t.TexLightsCount)
        failTargets("Create TexLightsCount FAILED!");
    if (!t.TexLightsPos) {
        t.TexLightsPos = makeTexture(textureDescription(64, 64, DXGI_FORMAT_R32G32B32A32_FLOAT,
                                                        D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DYNAMIC,
                                                        D3D11_CPU_ACCESS_WRITE),
                                     "Tex LightsPos");
        if (!t.TexLightsPos)
            failTargets("Create TexLightsPos FAILED!");
    }
    t.LightsResult =
        makeTexture(textureDescription(width, height, DXGI_FORMAT_R11G11B10_FLOAT, readWrite), "LightsResult");
    if (!t.LightsResult || !t.LightsResult->getUAV())
        failTargets("texLightsResult UAV FAILED!");
    waitUntilReady(t.LightsResult);
    if (!t.LightsResult->getShaderView())
        failTargets("TexLightsResult view FAILED!");
    if (!t.RainOccludeTex) {
        QLOG(0) << "Create occlude texture [size=" << 256 << "]";
        t.RainOccludeTex = makeTexture(textureDescription(256, 256, DXGI_FORMAT_R32_TYPELESS,
                                                          D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL),
                                       "RainOccludeTex");
        t.OccludeMaskParams = graphics->CreateConstantBuffer(16);
        if (t.OccludeMaskParams)
            t.OccludeMaskParams->setDebugName("OccludeMaskParams");
    }
    if (renderView && renderView->getDepthStencil())
        handAODepth(renderView->getDepthStencil()->getResource());
}

// The log line and the stop of a renderer settings file that is not an XML document.
[[noreturn]] void failConfig(const char* shown) {
    QLOG(3) << "parsing config [" << shown << "] FAILED!";
    stopProgram();
}

} // namespace

int renderTargetsCreated() {
    return createCalls;
}

void createRenderTargets() {
    ++createCalls;
    Graphics* graphics = Graphics::getInstance();
    const boost::shared_ptr<RenderDevice>& device = graphics->getRenderDevice(0);
    device->unbindTextures();
    device->checkThread();
    {
        ResourceLock lock(device.get());
        device->getContext()->OMSetRenderTargets(0, nullptr, nullptr);
    }

    const uint32_t width = renderView ? uint32_t(renderView->bufferWidth()) : 0;
    const uint32_t height = renderView ? uint32_t(renderView->bufferHeight()) : 0;
    D3D11_TEXTURE2D_DESC old{};
    if (renderTargets.RTAlbedo)
        renderTargets.RTAlbedo->getDesc(&old);
    QLOG(0) << "Old RTs size[" << old.Width << "x" << old.Height << "]";
    QLOG(0) << "New view size[" << width << "x" << height << "]";

    PrefabManager::getInstance();
    lodDistanceScale = 0.8f + 9.645062e-8f * static_cast<float>(static_cast<int32_t>(width * height));

    const bool changed = old.Width != width || old.Height != height;
    QLOG(0) << "Resolution is " << (changed ? "" : "NOT ") << "changed";
    if (changed)
        dropScreenSized();
    const int32_t side = UserSettings::getValue("ShadowType", "Low") == "High" ? 2048 : 1024;
    if (side != shadowMapSize) {
        shadowCascadeArray.reset();
        shadowsFaraway.reset();
        shadowsFar.reset();
        shadowsMiddle.reset();
        shadowsNear.reset();
    }
    QLOG(0) << "shadowMap size =" << side;
    graphics->FreeUnusedResources();
    if (!shadowsNear)
        makeShadowMaps(side);
    if (!changed) {
        QLOG(0) << "Resolution not changed, using previously created render targets";
        return;
    }
    // Without a view there is nothing of that size to draw into.
    if (width == 0 || height == 0)
        return;
    makeScreenSized(width, height);
    QLOG(0) << "Render targets created";
}

void releaseRenderTargets() {
    renderTargets = RenderTargetSet{};
    aoDepthSource = nullptr;
    for (RefPtr<Texture>* shadow : {&shadowCascadeArray, &shadowsFaraway, &shadowsFar, &shadowsMiddle, &shadowsNear})
        shadow->reset();
    shadowMapSize = 0;
}

void chooseAODepth() {
    ID3D11Resource* wanted = nullptr;
    if (renderView && renderView->getDepthStencil())
        wanted = renderView->getDepthStencil()->getResource();
    if (wanted && wanted != aoDepthSource)
        handAODepth(wanted);
}

void loadAOConfig() {
    AmbientOcclusionParams& p = ambientOcclusionParams;
    if (!readAmbientOcclusionConfig(FS::readFile(L"cfg/ao.cfg"), p))
        failConfig("cfg/ao.cfg");
    p.variant = 0;
    applySSAOType(UserSettings::getValue("SSAOType", std::string()));
}

void loadShadowConfig() {
    float lambda = shadowLambda, scale = shadowScale;
    if (!readShadowConfig(FS::readFile(L"cfg/shadows.cfg"), lambda, scale))
        failConfig("cfg/shadows.cfg");
    // The weight blends two split positions and the scale is a part of the view's depth: values
    // outside 0..1 (or a scale of 0, which leaves the cascades no depth) take the defaults.
    if (!(lambda >= 0.0f && lambda <= 1.0f)) {
        QLOG(2) << "config [cfg/shadows.cfg] lambda " << lambda << " out of range [0..1], 0.5 taken";
        lambda = 0.5f;
    }
    if (!(scale > 0.0f && scale <= 1.0f)) {
        QLOG(2) << "config [cfg/shadows.cfg] scale " << scale << " out of range (0..1], 0.1 taken";
        scale = 0.1f;
    }
    shadowLambda = lambda;
    shadowScale = scale;
}

void uploadSunParams(const boost::shared_ptr<RenderDevice>& device) {
    const D3DXVECTOR4& from = sunParams.sunColor.x < 0.001f ? sunParams.moonDir : sunParams.sunDir;
    D3DXVECTOR3 direction(from.x, from.y, from.z);
    if (sunParams.sunColor.x >= 0.001f)
        direction = -direction;
    D3DXVec3Normalize(&lightDirection, &direction);
    RefPtr<DataBuffer>& constants = rendererResources.sunParamsConstID;
    if (!constants)
        return;
    device->updateBuffer(constants, &sunParams, 1);
    device->PSBindConstants(4, constants);
    device->VSBindConstants(4, constants);
    device->GSBindConstants(4, constants);
    device->HSBindConstants(4, constants);
    device->DSBindConstants(4, constants);
    device->CSBindConstants(4, constants);
}

void clipLinesByPlane(std::vector<D3DXVECTOR3>& points, const D3DXPLANE& plane) {
    if (points.size() % 2 != 0) {
        QLOG(3) << "incorrect lines array (sz=" << points.size() << ")";
        stopProgram();
    }
    auto distance = [&plane](const D3DXVECTOR3& p) { return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d; };
    for (size_t i = 0; i < points.size();) {
        const float d0 = distance(points[i]), d1 = distance(points[i + 1]);
        if (d0 < 0.0f && d1 < 0.0f) {
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i), points.begin() + static_cast<std::ptrdiff_t>(i + 2));
            continue;
        }
        if (d0 < 0.0f || d1 < 0.0f) {
            // Where the segment's line meets the plane.
            const float t = d0 / (d0 - d1);
            const D3DXVECTOR3 cut = points[i] + (points[i + 1] - points[i]) * t;
            points[d0 < 0.0f ? i : i + 1] = cut;
        }
        i += 2;
    }
}

void loadGradingLut(std::wstring fileName) {
    lastLutFile = fileName;
    if (!g_postEffectColorGrading)
        g_postEffectColorGrading = new PostEffectColorGrading();
    PostEffectColorGrading::loadLUT(fileName);
    g_postEffectColorGrading->commitLUT();
}

} // namespace QNL
