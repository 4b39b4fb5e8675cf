// The landscape's passes: the terrain, the value overlay, water, fog, the pigment map, the
// grass around the camera and the radius ring.
#include "game/render/Landscape.h"

#include "game/app/Brackenmoor.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/material/VertexShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Camera.h"
#include "game/render/GrassBlocks.h"
#include "game/render/RadiusRing.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/WaterCover.h"
#include "game/render/WaterPlane.h"
#include "game/render/WorldRenderer.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/PixelShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "engine/material/DomainShader.h"
#include "engine/material/HullShader.h"
#include "engine/render/RenderView.h"
#include "engine/render/ResourceLock.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sky.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowOptions.h"
#include "game/world/GameTime.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace QNL {

// Game milliseconds added up since the grass height window was last filled (all landscapes).
uint64_t grassRefreshTime = 0;

std::vector<uint32_t> radiusRing;
uint32_t radiusRingCount = 0;

constexpr int32_t grassWindow = 256;
constexpr uint32_t radiusConstantSlot = 3;
constexpr float notComputed = std::numeric_limits<float>::max();

namespace {

// The lowest and highest height a blade root of the block can take: the shader's bilinear
// height of the cells from the block's corner to one past its far side, clamped to the land.
GrassHeightRange grassRootHeights(const Landscape& landscape, const GrassBlock& block, int32_t landSize) {
    const int32_t last = std::max(landSize - 1, 0);
    const int32_t reach = int32_t(block.size) + 1;
    GrassHeightRange range{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (int32_t z = std::clamp(block.z0, 0, last); z <= std::clamp(block.z0 + reach, 0, last); ++z)
        for (int32_t x = std::clamp(block.x0, 0, last); x <= std::clamp(block.x0 + reach, 0, last); ++x) {
            const float h = landscape.getCellHeight(x, z);
            range.lowest = std::min(range.lowest, h);
            range.highest = std::max(range.highest, h);
        }
    return range;
}

// Screen pixels per world unit at distance 1 in a perspective camera's first target (or its
// depth target); 0 for an orthographic camera or one without a target. The blades of every
// pass shrink away by this view's pixels, so that the shadow cascades hold the blades the
// view draws.
float viewPixelScale(const Camera& camera) {
    const D3DXMATRIX& projection = camera.getProjection();
    const RefPtr<Texture>& target = camera.renderTargets[0] ? camera.renderTargets[0] : camera.depthTarget;
    if (projection._44 != 0.0f || !target)
        return 0.0f;
    D3D11_TEXTURE2D_DESC description{};
    target->getDesc(&description);
    return 0.5f * static_cast<float>(description.Height) * projection._22;
}

} // namespace

void Landscape::renderGrass(const boost::shared_ptr<RenderDevice>& device, const Camera* camera,
                            const std::vector<uint8_t>* grassMap) {
    if (grassQuality == 0)
        return;
    if (!camera) {
        QLOG_STOP << "No camera";
        stopProgram();
    }
    if (!grassMap) {
        QLOG_STOP << "No grass array";
        stopProgram();
    }
    const D3DXVECTOR3 eye = camera->getPosition();
    const float viewScale = viewPixelScale(*camera);
    const int32_t n = getLandSize();
    const int32_t originX = grassWindowOrigin(eye.x), originZ = grassWindowOrigin(eye.z);

    guardedStep(QNL_HERE, [&] {
        if (!grassHeightTexture) {
            D3D11_TEXTURE2D_DESC desc{grassWindow, grassWindow, 1, 1, DXGI_FORMAT_R8_UNORM, {1, 0},
                                      D3D11_USAGE_DYNAMIC, D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE, 0};
            grassHeightTexture = Graphics::getInstance()->CreateTexture(desc, nullptr);
            if (grassHeightTexture)
                grassHeightTexture->setDebugName("GrassHeightMap");
        }
        grassRefreshTime += GameTime::getInstance()->getFrameStep();
        if (originX == grassMapOriginX && originZ == grassMapOriginZ && grassRefreshTime <= 1024)
            return;
        grassRefreshTime = 0;
        grassMapOriginX = originX;
        grassMapOriginZ = originZ;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (!grassHeightTexture || FAILED(device->Map(grassHeightTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
            return;
        auto* rows = static_cast<uint8_t*>(mapped.pData);
        grassWindowBytes.resize(size_t(grassWindow) * size_t(grassWindow));
        for (int32_t r = 0; r < grassWindow; ++r) {
            uint8_t* row = rows + size_t(r) * mapped.RowPitch;
            uint8_t* kept = grassWindowBytes.data() + size_t(r) * size_t(grassWindow);
            const int32_t z = originZ + r;
            for (int32_t c = 0; c < grassWindow; ++c) {
                const int32_t x = originX + c;
                const bool inside = x >= 0 && z >= 0 && x < n && z < n &&
                                    size_t(x) + size_t(z) * size_t(n) < grassMap->size();
                row[c] = kept[c] = inside ? (*grassMap)[size_t(x) + size_t(z) * size_t(n)] : 0;
            }
        }
        device->unmapTexture(grassHeightTexture, 0);
    });

    guardedStep(QNL_HERE, [&] {
        if (grassRenders.empty()) {
            QLOG_STOP << "no grass renderers!";
            stopProgram();
        }
        RefPtr<VertexShader> vs = BladeGrassRender::vertexShader;
        if (!vs) {
            QLOG_STOP << "Empty VS";
            stopProgram();
        }
        const std::pair<const char*, RefPtr<Texture>> textures[] = {
            {"texHeight", getHeightMap().getHeightTexture()}, {"texGrassHeight", grassHeightTexture},
            {"texPigment", pigmentTexture},                    {"texRGBNoise", noiseTexture},
            {"windNormal", rendererResources.windTexture}};
        device->setRasterState(cullNoneState);
        for (const auto& [name, texture] : textures)
            device->BindVSTexture(vs->getResourceSlot(name).BindPoint, texture);
    });

    guardedStep(QNL_HERE, [&] {
        uint32_t coarsest = 0, finest = 0;
        grassBlockSizes(grassQuality, device->getRenderPass(), coarsest, finest);
        auto hasRenderer = [&](uint32_t size) { return grassRenders.count(size) != 0; };
        auto heightRange = [&](int32_t x0, int32_t z0) {
            const uint32_t blocks = uint32_t(blockCount);
            const uint32_t at = uint32_t(z0 / 16) * blocks + uint32_t(x0 / 16);
            if (at >= blocks * blocks) {
                QLOG_STOP << "Out of bounds. Indexind FAILED!";
                stopProgram();
            }
            if (blockHeightRanges[at].minHeight == notComputed)
                updateBlockHeightRange(x0 / 16, z0 / 16);
            return GrassHeightRange{blockHeightRanges[at].minHeight, blockHeightRanges[at].maxHeight};
        };
        // The fades read the main view's scale, else the bound camera's projection and target
        // size, as the shader does.
        const float pixelScale = viewScale > 0.0f ? viewScale
                                                  : grassPixelScale(device->getBoundProjection(),
                                                                    device->getBoundEngineParam1().y);
        std::vector<GrassBlock> drawn;
        {
            // The roots' heights as the frame uploaded them: no edit meanwhile.
            const std::unique_lock<std::mutex> edits = lockEdits();
            for (const GrassBlock& block :
                 chooseGrassBlocks(eye, camera->frustum, n, coarsest, finest, hasRenderer, heightRange)) {
                const uint8_t tallest = grassBlockTallestGrass(grassWindowBytes, grassWindow, originX, originZ, block);
                const BladeGrassRender& blades = *grassRenders.at(block.size);
                const GrassBladeFade fade{blades.bladeParams[0], blades.bladeParams[1], pixelScale};
                if (tallest == 0)
                    continue;
                const GrassHeightRange roots = grassRootHeights(*this, block, n);
                // The tallest blade: the byte times the height and the noise's most (1.4).
                const float blade = float(tallest) / 255.0f * blades.bladeParams[1] * 1.4f;
                if (!grassBlockFadedOut(block, roots, eye, fade, tallest) &&
                    grassBladesReachView(block, roots, device->getBoundFrustum(), blade,
                                         std::fabs(blades.bladeParams[2]) * blade, blades.bladeParams[0] * 0.5f))
                    drawn.push_back(block);
            }
        }
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
        for (const GrassBlock& block : drawn)
            grassRenders.at(block.size)->render(*device, eye, viewScale, originX, originZ, float(block.x0),
                                                float(block.z0), float(block.size), float(n));
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    });
}

namespace {

// Binds a texture to the slot the shader declares for the name; an undeclared name binds
// nothing.
void bindPixelTexture(RenderDevice& device, const RefPtr<PixelShader>& shader, const char* name,
                      const RefPtr<Texture>& texture) {
    if (shader)
        device.bindPSTexture(shader->getResourceSlot(name).BindPoint, texture);
}

// Toward the eye in depth units: more than the few units by which the rasteriser's depth and
// the water shader's own (from its interpolated clip position) may differ.
constexpr INT waterDepthBias = -32;

// The caller's output targets and states, which the water's depth test replaces for its draw.
struct WaterTargets {
    ID3D11RenderTargetView* colour[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* depth = nullptr;
    ID3D11DepthStencilState* depthState = nullptr;
    UINT stencilRef = 0;
    D3D11_RASTERIZER_DESC raster{};
    bool replaced = false;
};

UINT targetCount(const WaterTargets& targets) {
    UINT count = D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT;
    while (count > 0 && !targets.colour[count - 1])
        --count;
    return count;
}

bool sameSize(ID3D11View* view, const RefPtr<Texture>& texture) {
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    D3D11_TEXTURE2D_DESC viewDesc{}, textureDesc{};
    if (resource) {
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&viewDesc);
        resource->Release();
    }
    texture->getDesc(&textureDesc);
    return viewDesc.Width == textureDesc.Width && viewDesc.Height == textureDesc.Height;
}

// The water tests its fragments against the scene's depth before shading them (most of the
// plane lies under the land): the caller's colour targets with a read-only view of the
// depth, which the shader reads at once, a less-or-equal test without writes and the
// caller's raster state biased toward the eye, so the test keeps every fragment that the
// shader's own depth clip keeps. Nothing changes without such a view, when the caller has a
// depth target or no raster state bound, or when its first colour target differs from the
// depth in size.
WaterTargets bindWaterDepthTest(RenderDevice& device, const RefPtr<Texture>& depth) {
    WaterTargets saved;
    ID3D11DepthStencilView* readOnly = depth ? depth->getReadOnlyDepthStencilView() : nullptr;
    if (!readOnly || !DepthLessEqualRead)
        return saved;
    {
        ResourceLock lock(&device);
        ID3D11DeviceContext* context = device.getContext();
        context->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, saved.colour, &saved.depth);
        context->OMGetDepthStencilState(&saved.depthState, &saved.stencilRef);
        ID3D11RasterizerState* raster = nullptr;
        context->RSGetState(&raster);
        if (raster) {
            raster->GetDesc(&saved.raster);
            raster->Release();
        }
        saved.replaced = raster && !saved.depth && saved.colour[0] && sameSize(saved.colour[0], depth);
        if (saved.replaced)
            context->OMSetRenderTargets(targetCount(saved), saved.colour, readOnly);
    }
    if (saved.replaced) {
        D3D11_RASTERIZER_DESC biased = saved.raster;
        biased.DepthBias = waterDepthBias;
        device.setRasterState(Graphics::getInstance()->CreateRasterState(biased));
        device.setDepthStencilState(DepthLessEqualRead, 0);
    }
    return saved;
}

// Copies depth into copy, made anew when it is missing or differs in size or format; gives
// the copy, or depth itself when none can be made. On the software rasteriser a draw that
// reads the texture bound as its depth target waits for all pending work: the copy spares
// the water's draws that wait.
const RefPtr<Texture>& copyOfDepth(RenderDevice& device, const RefPtr<Texture>& depth, RefPtr<Texture>& copy) {
    D3D11_TEXTURE2D_DESC wanted{}, made{};
    depth->getDesc(&wanted);
    if (copy)
        copy->getDesc(&made);
    if (!copy || made.Width != wanted.Width || made.Height != wanted.Height || made.Format != wanted.Format) {
        copy = Graphics::getInstance()->CreateTexture(wanted, nullptr);
        if (copy)
            copy->setDebugName("water depth copy");
    }
    if (copy) {
        ResourceLock lock(&device);
        device.getContext()->CopyResource(copy->getResource(), depth->getResource());
    }
    return copy ? copy : depth;
}

void restoreWaterTargets(RenderDevice& device, WaterTargets& saved) {
    if (saved.replaced) {
        device.setRasterState(Graphics::getInstance()->CreateRasterState(saved.raster));
        ResourceLock lock(&device);
        device.getContext()->OMSetRenderTargets(targetCount(saved), saved.colour, saved.depth);
        device.getContext()->OMSetDepthStencilState(saved.depthState, saved.stencilRef);
    }
    for (ID3D11RenderTargetView*& view : saved.colour)
        if (view)
            view->Release();
    if (saved.depth)
        saved.depth->Release();
    if (saved.depthState)
        saved.depthState->Release();
}

// The water's runs in the view less the patches the terrain hides from it (counted in
// hiddenWaterPatches). Only while the heights are the ones the terrain was drawn with: no edit
// since their last upload (the caller holds the edit lock).
std::vector<waterplane::IndexRun> shownWaterRuns(Landscape& land, const Camera& camera) {
    const std::vector<waterplane::IndexRun> runs = waterplane::visibleRuns(camera.frustum);
    HeightMap& map = land.getHeightMap();
    const std::vector<float>& heights = map.getHeights();
    if (!land.cullHiddenWater || map.heightsChanged || heights.size() != size_t(land.size) * land.size)
        return runs;
    const int32_t side = static_cast<int32_t>(waterplane::step), reach = WaterCover::reach;
    return waterplane::runsWithout(runs, [&](uint32_t patch) {
        const int32_t x0 = static_cast<int32_t>(
            (float(patch % waterplane::patchesPerRow) + waterplane::origin) * waterplane::step);
        const int32_t z0 = static_cast<int32_t>(
            (float(patch / waterplane::patchesPerRow) + waterplane::origin) * waterplane::step);
        WaterCover::Ground ground;
        if (!land.waterCover.groundOf(x0, z0, heights.data(), land.size, map.getHeightVersion(), ground) ||
            !WaterCover::hidden(camera, x0, z0, ground) ||
            !land.boxesHoldCorners(x0 - reach, z0 - reach, x0 + side + reach, z0 + side + reach))
            return false;
        ++land.hiddenWaterPatches;
        return true;
    });
}

float distanceSq(const float (&centre)[3], const D3DXVECTOR3& eye) {
    const float dx = centre[0] - eye.x, dy = centre[1] - eye.y, dz = centre[2] - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

bool Landscape::boxesHoldCorners(int32_t x0, int32_t z0, int32_t x1, int32_t z1) const {
    const std::vector<float>& heights = heightMap->getHeights();
    const int32_t n = heightMap->getSize();
    if (x0 < 0 || z0 < 0 || x1 >= n || z1 >= n || heights.size() != size_t(n) * n)
        return false;
    constexpr int32_t cells = 64;
    int32_t missing = ((x1 - 1) / cells - x0 / cells + 1) * ((z1 - 1) / cells - z0 / cells + 1);
    for (const std::shared_ptr<Patch>& patch : patches) {
        const int32_t px = patch->originX, pz = patch->originY, span = patch->cellsPerSide;
        if (px + span <= x0 || px >= x1 || pz + span <= z0 || pz >= z1)
            continue;
        if (!(patch->boxMin[0] <= float(px) && patch->boxMax[0] >= float(px + span) &&
              patch->boxMin[2] <= float(pz) && patch->boxMax[2] >= float(pz + span)))
            return false;
        // The patch's cells among x0 .. x1 - 1 join the corners up to one past them.
        for (int32_t z = std::max(z0, pz); z <= std::min(z1, pz + span); ++z)
            for (int32_t x = std::max(x0, px); x <= std::min(x1, px + span); ++x) {
                const float h = heights[size_t(x) + size_t(z) * n];
                if (!(h >= patch->boxMin[1] && h <= patch->boxMax[1]))
                    return false;
            }
        --missing;
    }
    return missing == 0;
}

std::vector<std::shared_ptr<Landscape::Patch>> Landscape::visiblePatches(const Camera& camera) {
    {
        // Ground an edit raised or dug past a patch's box would be culled with it.
        const std::lock_guard<std::mutex> edits(editMutex);
        if (patchesEdited) {
            const size_t perRow = (static_cast<size_t>(size) + 63) / 64;
            for (const std::shared_ptr<Patch>& patch : patches) {
                const size_t at =
                    static_cast<size_t>(patch->originY / 64) * perRow + static_cast<size_t>(patch->originX / 64);
                if (at < editedPatches.size() && editedPatches[at])
                    patch->updateBounds();
            }
            std::fill(editedPatches.begin(), editedPatches.end(), uint8_t(0));
            patchesEdited = false;
        }
    }
    std::vector<std::pair<float, std::shared_ptr<Patch>>> kept;
    kept.reserve(patches.size());
    for (const std::shared_ptr<Patch>& patch : patches) {
        const D3DXVECTOR3 low(patch->boxMin[0], patch->boxMin[1], patch->boxMin[2]);
        const D3DXVECTOR3 high(patch->boxMax[0], patch->boxMax[1], patch->boxMax[2]);
        if (Frustum::intersectsBox(camera.frustum, low, high))
            kept.emplace_back(distanceSq(patch->boxCenter, camera.getPosition()), patch);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<Patch>> sorted;
    sorted.reserve(kept.size());
    for (auto& entry : kept)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

void Landscape::updateSplatTexture(RenderDevice& device) {
    // Edits on other threads write layerMap under the edit lock: the copy sees whole edits.
    const std::unique_lock<std::mutex> edits = lockEdits();
    if (!layerMapChanged)
        return;
    if (layerTexture)
        device.updateTexture(layerTexture, nullptr, layerMap.data(), size, static_cast<uint32_t>(layerMap.size()));
    layerMapChanged = false;
}

void Landscape::updateHeatMapTexture(const uint8_t* values) {
    if (!heatMapTexture || !values)
        return;
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    device->updateTexture(heatMapTexture, nullptr, values, size, static_cast<uint32_t>(size) * size);
}

void Landscape::render(Camera& camera, int shade, bool cullBack) {
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    device->setRasterState(cullBack ? cullBackState : cullFrontState);
    getLayerTexture();
    updateSplatTexture(*device);
    const RefPtr<Texture> heights = getHeightMap().createHeightmapTexture();
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    device->setVertexShader(landVS);
    device->setGeometryShader(landGS);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, layerTexture);
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, heights);
    }
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->bindVertexBuffer(1, RefPtr<DataBuffer>());
    if (shade) {
        device->setPixelShader(landPS);
        bindPixelTexture(*device, landPS, "texHeight", heights);
        bindPixelTexture(*device, landPS, "texDiffuse", albedoArray);
        bindPixelTexture(*device, landPS, "texNormal", normalArray);
    } else {
        device->setPixelShader(RefPtr<PixelShader>());
    }
    const D3DXVECTOR3 eye = camera.getPosition();
    for (const std::shared_ptr<Patch>& patch : visiblePatches(camera)) {
        if (shade && distanceSq(patch->boxCenter, eye) > farShadingDistanceSq) {
            device->setPixelShader(simplePS);
            bindPixelTexture(*device, simplePS, "texParams", pigmentTexture);
        }
        patch->render(*device, camera);
    }
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, RefPtr<Texture>());
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, RefPtr<Texture>());
    }
    device->setGeometryShader(RefPtr<GeometryShader>());
}

void Landscape::drawHeatMap(Camera& camera, bool consumption) {
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    const RefPtr<Texture>& heights = getHeightMap().getHeightTexture();
    device->setBlendState(alphaBlendState);
    device->setRasterState(cullBackState);
    device->setVertexShader(landVS);
    device->setGeometryShader(landGS);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, getLayerTexture());
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, heights);
    }
    const RefPtr<PixelShader>& overlay = consumption ? heatMap2PS : heatMapPS;
    device->setPixelShader(overlay);
    // The frame uploads the values handed in from any thread into landscapeHeatMap; a land
    // of another size, or none yet, shows the landscape's own overlay texture.
    D3D11_TEXTURE2D_DESC uploaded{};
    if (landscapeHeatMap && landscapeHeatMap->getResource())
        landscapeHeatMap->getDesc(&uploaded);
    const bool useUploaded = uploaded.Width == size && uploaded.Height == size;
    bindPixelTexture(*device, overlay, "texParams", useUploaded ? landscapeHeatMap : heatMapTexture);
    bindPixelTexture(*device, overlay, "texHeight", heights);
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    for (const std::shared_ptr<Patch>& patch : visiblePatches(camera))
        patch->render(*device, camera);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, RefPtr<Texture>());
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, RefPtr<Texture>());
    }
    device->setGeometryShader(RefPtr<GeometryShader>());
    if (BlendOpaque)
        device->setBlendState(BlendOpaque);
}

void Landscape::renderWater() {
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->bindVertexBuffer(0, waterVB);
    device->bindVertexBuffer(1, RefPtr<DataBuffer>());
    const uint32_t indexCount = waterTessIB ? waterTessIB->byteWidth() / 4 : 0;
    // Only the patches in the view's frustum: most of the plane lies outside it.
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    const bool byRuns = camera && indexCount == waterplane::patchesPerRow * waterplane::patchesPerRow * 4;
    std::vector<waterplane::IndexRun> runs;
    hiddenWaterPatches = 0;
    {
        // This frame's height edits reach the water before it is drawn; the distance field
        // advances once a frame. The patches the terrain hides are found before, from the
        // heights it was drawn with.
        HeightMap& map = getHeightMap();
        map.createHeightmapTexture();
        map.createFlowMapTexture();
        const std::unique_lock<std::mutex> edits = lockEdits();
        if (byRuns)
            runs = shownWaterRuns(*this, *camera);
        map.updateGPUAgain(device);
    }
    device->setBlendState(alphaBlendKeepState);
    device->setVertexShader(waterVS);
    device->setPixelShader(waterPS);
    device->setHullShader(waterQuality <= 0 ? waterLowHS : waterQuality == 1 ? waterMediumHS : waterHighHS);
    device->setDomainShader(waterDS);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST);
    const RefPtr<Texture> depth = renderView ? renderView->getDepthStencil() : RefPtr<Texture>();
    const RefPtr<Texture>& sky = Sky::getInstance()->m_skyCube;
    WaterTargets callerTargets = bindWaterDepthTest(*device, depth);
    const RefPtr<Texture>& depthRead = callerTargets.replaced ? copyOfDepth(*device, depth, waterDepthCopy) : depth;
    const std::pair<const char*, RefPtr<Texture>> textures[] = {
        {"texNoiseRGB", noiseTexture},   {"texDepth", depthRead},
        {"texNormals", waterNormalTexture}, {"texSky", sky},
        {"texWater", getHeightMap().getFlowMapTexture()}, {"texFoam", waterFoamTexture},
        {"texIce", iceTexture}};
    for (const auto& [name, texture] : textures)
        bindPixelTexture(*device, waterPS, name, texture);
    bindShadowMaps();
    if (waterTessIB && indexCount) {
        device->bindIndexBuffer(waterTessIB);
        if (byRuns) {
            for (const waterplane::IndexRun& run : runs) {
                ResourceLock lock(device.get());
                device->getContext()->DrawIndexed(run.count, run.first, 0);
            }
        } else {
            device->drawIndexed(indexCount);
        }
    }
    unbindShadowCascadeArray();
    restoreWaterTargets(*device, callerTargets);
    device->setHullShader(RefPtr<HullShader>());
    device->setDomainShader(RefPtr<DomainShader>());
    bindPixelTexture(*device, waterPS, "texDepth", RefPtr<Texture>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void Landscape::renderFog() {
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    device->setVertexShader(fogVS);
    device->setPixelShader(fogPS);
    bindPixelTexture(*device, fogPS, "texDepth", renderView ? renderView->getDepthStencil() : RefPtr<Texture>());
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->bindIndexBuffer(RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->setRasterState(cullNoneState);
    device->draw(4);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void Landscape::renderPigmentMap(const boost::shared_ptr<RenderDevice>& device) {
    if (!pigmentMapDirty || !device)
        return;
    Camera camera(pigmentTexture, RefPtr<Texture>());
    if (renderView && renderView->getCamera())
        camera = *renderView->getCamera();
    camera.setName("pigment camera");
    const float n = static_cast<float>(size);
    camera.setOrthographic(n, -n, 200.0f);
    const float half = static_cast<float>(size / 2);
    camera.lookAt(D3DXVECTOR3(half, 100.0f, half), D3DXVECTOR3(half, 0.0f, half), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    device->setCamera(&camera);
    device->setRasterState(cullNoneState);
    device->setDefaultSamplers();
    device->setVertexShader(pigmentVS);
    device->setPixelShader(pigmentPS);
    bindPixelTexture(*device, pigmentPS, "texDiffuse", albedoArray);
    bindPixelTexture(*device, pigmentPS, "texSlpatting", getLayerTexture());
    bindPixelTexture(*device, pigmentPS, "texParams", paramsTexture);
    bindPixelTexture(*device, pigmentPS, "texHeight", getHeightMap().getHeightTexture());
    bindPixelTexture(*device, pigmentPS, "samplerPerlinPerm2D", getPerlinPermTexture());
    bindPixelTexture(*device, pigmentPS, "samplerPerlinGrad2D", getPerlinGradTexture());
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->draw(3);
    // The target is read by the terrain and grass next: it must not stay bound for writing.
    device->unbindRenderTargets();
    pigmentMapDirty = false;
}

void Landscape::renderRadius(const D3DXVECTOR2& centre, float radius, const D3DXVECTOR4& colour) {
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    // A value that is not a number never compares equal, so it always rebuilds.
    if (!(centre.x == lastRadiusCenterX) || !(centre.y == lastRadiusCenterZ) || !(radius == lastRadius)) {
        lastRadiusCenterX = centre.x;
        lastRadiusCenterZ = centre.y;
        lastRadius = radius;
        if (!buildRadiusRing(centre.x, centre.y, radius, getLandSize(), radiusRing)) {
            QLOG(2) << "Too many radius indices (radius too big), ring cut to " << radiusRing.size();
        }
        radiusRingCount = static_cast<uint32_t>(radiusRing.size());
        if (radiusRingCount > 0) {
            if (radiusIndices)
                device->updateBuffer(radiusIndices, radiusRing.data(), radiusRingCount);
            const float record[8] = {centre.x, centre.y, radius, 0.0f, colour.x * colour.x, colour.y * colour.y,
                                     colour.z * colour.z, colour.w};
            if (radiusConstants)
                device->updateBuffer(radiusConstants, record, 8);
        }
    }
    if (radiusRingCount == 0 || !radiusIndices || !radiusConstants)
        return;
    const RefPtr<Texture>& heights = getHeightMap().getHeightTexture();
    device->setRasterState(cullNoneState);
    device->setBlendState(alphaBlendState);
    device->setVertexShader(landVS);
    device->setGeometryShader(landGS);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, layerTexture);
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, heights);
    }
    device->setPixelShader(radiusPS);
    device->PSBindConstants(radiusConstantSlot, radiusConstants);
    device->bindIndexBuffer(radiusIndices);
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    device->drawIndexed(radiusRingCount);
    device->setBlendState(BlendOpaque);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, RefPtr<Texture>());
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, RefPtr<Texture>());
    }
    device->setGeometryShader(RefPtr<GeometryShader>());
}

} // namespace QNL
