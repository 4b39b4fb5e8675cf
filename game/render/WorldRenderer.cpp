#include "game/render/WorldRenderer.h"

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>

#include <plat/d3d11.h>
#include <plat/trove.h>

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

size_t getPreviewIconCount() {
    return previewIcons.size();
}

float seaFishPhase() {
    return static_cast<float>(seaFishPhaseDistribution(seaFishRandom)) / 256.0f;
}

} // namespace QNL
