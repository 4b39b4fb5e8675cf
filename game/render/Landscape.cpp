#include "game/render/Landscape.h"

#include "game/render/SplatRule.h"
#include "game/render/SplatRulesReader.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/CheckedResize.h>
#include <engine/core/Log.h>
#include <engine/material/PixelShader.h>
#include <engine/material/ShadersAhead.h>
#include <engine/material/VertexShader.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <new>
#include <typeinfo>

namespace QNL {

DynamicIBPool landscapeIndexPool("landscape indices");

std::mutex heightMapGenerationMutex;
std::condition_variable heightMapGenerationDone;

RefPtr<Texture> landscapeAlbedo;
RefPtr<Texture> landscapeNormals;
RefPtr<Texture> landscapeIce;
RefPtr<Texture> landscapeNoise;
RefPtr<Texture> landscapeWaterFoam;
RefPtr<Texture> landscapeWaterNormal;

RefPtr<Texture>& Landscape::albedoArray = landscapeAlbedo;
RefPtr<Texture>& Landscape::normalArray = landscapeNormals;
RefPtr<Texture>& Landscape::waterFoamTexture = landscapeWaterFoam;
RefPtr<Texture>& Landscape::iceTexture = landscapeIce;
RefPtr<Texture>& Landscape::noiseTexture = landscapeNoise;
RefPtr<Texture>& Landscape::waterNormalTexture = landscapeWaterNormal;
std::vector<SplatRule> Landscape::splatRules;

void releaseLandscapeTextures() {
    landscapeAlbedo.reset();
    landscapeNormals.reset();
    landscapeIce.reset();
    landscapeNoise.reset();
    landscapeWaterFoam.reset();
    landscapeWaterNormal.reset();
    landscapeHeatMap.reset();
    landscapeIndexPool.dropFree();
}

RefPtr<Texture> landscapeHeatMap;

namespace {

std::mutex heatMapMutex;
std::vector<uint8_t> heatMapBytes;
uint16_t heatMapSize = 0;
bool heatMapPending = false;


} // namespace

void updateHeatMapTexture(const std::vector<uint8_t>& values, uint16_t size) {
    const size_t cells = static_cast<size_t>(size) * size;
    std::lock_guard<std::mutex> lock(heatMapMutex);
    heatMapBytes.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(cells, values.size())));
    heatMapBytes.resize(cells, 127);
    heatMapSize = size;
    heatMapPending = size != 0;
}

std::vector<uint8_t> heatMapValues(uint16_t& size) {
    std::lock_guard<std::mutex> lock(heatMapMutex);
    size = heatMapSize;
    return heatMapBytes;
}

bool uploadHeatMapTexture(const boost::shared_ptr<RenderDevice>& device) {
    std::vector<uint8_t> bytes;
    uint16_t size = 0;
    {
        std::lock_guard<std::mutex> lock(heatMapMutex);
        if (!heatMapPending || !device)
            return false;
        heatMapPending = false;
        bytes = heatMapBytes;
        size = heatMapSize;
    }
    D3D11_TEXTURE2D_DESC made{};
    if (landscapeHeatMap && landscapeHeatMap->getResource())
        landscapeHeatMap->getDesc(&made);
    if (made.Width == size && made.Height == size) {
        device->updateTexture(landscapeHeatMap, nullptr, bytes.data(), size, static_cast<uint32_t>(bytes.size()));
        return true;
    }
    D3D11_TEXTURE2D_DESC description{};
    description.Width = size;
    description.Height = size;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R8_UNORM;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA initial{};
    initial.pSysMem = bytes.data();
    initial.SysMemPitch = size;
    initial.SysMemSlicePitch = static_cast<uint32_t>(bytes.size());
    landscapeHeatMap = Graphics::getInstance()->CreateTexture(description, &initial);
    if (!landscapeHeatMap)
        return false;
    landscapeHeatMap->setDebugName("TexHeatMap");
    return true;
}

uint8_t* const layerSaveBuffer = new uint8_t[layerSaveBufferSize];

int32_t alignToBlock(int32_t v) {
    return ((v + 4096) & ~15) - 4096;
}

void Landscape::loadTerrainMaterials() {
    try {
        splatRules.clear();
        const FileData file = FS::readFile(L"cfg/splat.xml");
        splatRules = readSplatRules(reinterpret_cast<const char*>(file.data.get()), file.size);
        // Without a device (headless tools and tests) there is nothing to load the textures into;
        // a landscape does not make the render root itself.
        if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
            return;
        Graphics* graphics = Graphics::getInstance();
        // A missing or broken layer file stops the program in the array loader.
        if (!albedoArray && !normalArray) {
            const std::vector<LayerTextureInfo>& table = getLandscapeLayerTextures();
            std::vector<std::wstring> diffuse, normals;
            for (const LayerTextureInfo& layer : table) {
                diffuse.emplace_back(layer.diffuse);
                normals.emplace_back(layer.normals);
            }
            albedoArray = graphics->LoadTextureArray(diffuse);
            if (albedoArray)
                albedoArray->setDebugName("Landscape Albedo");
            normalArray = graphics->LoadTextureArray(normals);
            if (normalArray)
                normalArray->setDebugName("Landscape normals");
        }
        if (!waterFoamTexture)
            waterFoamTexture = graphics->LoadTexture(L"textures/WaterFoam-diff.DDS", true);
        if (!iceTexture)
            iceTexture = graphics->LoadTexture(L"textures/Ice-diff.DDS", true);
        if (!noiseTexture)
            noiseTexture = graphics->LoadTexture(L"textures/RGBNoise.png", true);
        if (!waterNormalTexture)
            waterNormalTexture = graphics->LoadTexture(L"textures/water-nma.DDS", true);
    } catch (...) {
        failCurrentStep(QNL_HERE, std::string());
    }
}

// --- construction ---

template <class Array> void Landscape::checkedResize(Array& array, size_t count, const char* context) {
    QNL::checkedResize(array, count, context);
}
template void Landscape::checkedResize(std::vector<uint8_t>&, size_t, const char*);
template void Landscape::checkedResize(std::vector<int8_t>&, size_t, const char*);
template void Landscape::checkedResize(std::vector<HeightRange>&, size_t, const char*);

Landscape::Landscape(uint16_t landSize, uint32_t levelCode, uint32_t mountains)
    : blockCount(landSize / 16), size(landSize),
      heightMap(new HeightMap(landSize, levelCode, static_cast<int32_t>(mountains))) {
    const size_t cells = static_cast<size_t>(size) * size;
    const size_t words = (cells + 31) / 32;
    quadOrientation.assign(words, 0);
    roadCells.assign(words, 0);
    stoneRoadCells.assign(words, 0);
    plannedRoadCells.assign(words, 0);
    plannedStoneRoadCells.assign(words, 0);
    roadKinds.assign(cells, 0);
    QLOG(0) << "Landscape::Landscape(" << size << ")";
    loadTerrainMaterials();
    createGrassRenders();
    checkedResize(slopeMap, cells, "Landscape::Landscape");
    checkedResize(layerMap, cells, "Landscape::Landscape");
    checkedResize(blockHeightRanges, static_cast<size_t>(blockCount) * blockCount, "Landscape::Landscape");
    markBlockRangesStale();
    QLOG(0) << "Landscape::Landscape(" << size << ") done";
}

Landscape::~Landscape() {
    patches.clear();
    grassRenders.clear();
}

void Landscape::createGrassRenders() {
    // Without a device (headless tools and tests) there are no renderers to make. With one, a
    // missing blade image stops the program in the array loader and a missing grass shader
    // file in the renderers' shader check.
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    guardedStep(QNL_HERE, [&] {
        guardedStep(QNL_HERE, "Landscape(LoadTextureArray)", [&] {
            auto bladeArray = [](int first) {
                std::vector<std::wstring> files;
                for (int i = first; i < first + 4; ++i)
                    files.push_back(L"textures/foliage/grassBlade" + std::to_wstring(i) + L"-diff.dds");
                return Graphics::getInstance()->LoadTextureArray(files);
            };
            const RefPtr<Texture> bladesA = bladeArray(0), bladesB = bladeArray(4);
            guardedStep(QNL_HERE, "Landscape(grassRender)", [&] {
                grassRenders[16] = std::make_unique<BladeGrassRender>(bladesB, 0.56f, 0.56f, 0.35f, true);
                grassRenders[8] = std::make_unique<BladeGrassRender>(bladesA, 0.024f, 0.8f, 1.0f, false);
                grassRenders[4] = std::make_unique<BladeGrassRender>(bladesA, 0.016f, 0.64f, 0.7f, false);
            });
        });
    });
}

void Landscape::markBlockRangesStale() {
    for (HeightRange& range : blockHeightRanges)
        range.minHeight = Landscape::largestFloat;
}

std::string Landscape::landSource(const wchar_t* file) const {
    return "#define LAND_WIDTH " + std::to_string(size) + "\n" + FS::readFile(file).toString();
}

// --- the buildings' ground patches ---

namespace {

// The vertex of a ground patch (BuildingGround::Vertex): u, v, the height-grid index and an
// ARGB colour.
constexpr const wchar_t* patchShaderFile = L"shaders/groundPatch.hlsl";

const D3D11_INPUT_ELEMENT_DESC patchVertexLayout[] = {
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32_UINT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

void Landscape::startPatchShadersAhead(ShadersAhead& ahead) {
    const std::string source = FS::readFile(patchShaderFile).toString();
    ahead.start(source, "Ground patch VS", "vs_patch", "vs_5_0");
    ahead.start(source, "Ground patch PS", "ps_patch", "ps_5_0");
    ahead.start(source, "Ground patch normal PS", "ps_patch_normal", "ps_5_0");
}

bool Landscape::loadPatchShaders() {
    if (!patchShadersTried) {
        patchShadersTried = true;
        const std::string source = FS::readFile(patchShaderFile).toString();
        Graphics* graphics = Graphics::getInstance();
        patchVertexShader = graphics->CreateVertexShader(source, "Ground patch VS", "vs_patch", "vs_5_0");
        patchPixelShader1 = graphics->CreatePixelShader(source, "Ground patch PS", "ps_patch", "ps_5_0");
        patchPixelShader2 =
            graphics->CreatePixelShader(source, "Ground patch normal PS", "ps_patch_normal", "ps_5_0");
        if (patchVertexShader && !patchVertexShader->overrideLayout(
                                     patchVertexLayout, static_cast<UINT>(std::size(patchVertexLayout))))
            patchVertexShader.reset();
        if (!patchVertexShader || !patchPixelShader1 || !patchPixelShader2) {
            QLOG(2) << "Ground patch shaders FAILED!";
        }
    }
    return patchVertexShader && patchPixelShader1 && patchPixelShader2;
}

const RefPtr<DataBuffer>& Landscape::getPatchIndices(uint32_t cells) {
    if (cells > patchIndexCells || !patchIndices) {
        // Quads of vertices A, B, C, D as triangles A-C-B and B-C-D.
        const uint32_t quads = std::max(cells, std::max(patchIndexCells * 2, 256u));
        std::vector<uint32_t> indices;
        indices.reserve(size_t(quads) * 6);
        for (uint32_t q = 0; q < quads; ++q)
            for (uint32_t corner : {0u, 2u, 1u, 1u, 2u, 3u})
                indices.push_back(q * 4 + corner);
        patchIndices = Graphics::getInstance()->CreateStaticIndexBuffer(indices.data(), quads * 6, 4);
        if (patchIndices)
            patchIndices->setDebugName("Ground patches IB");
        patchIndexCells = patchIndices ? quads : 0;
    }
    return patchIndices;
}

// --- the height-map generation hand-off ---

namespace {

HeightMap* pendingHeightMap = nullptr;
// The pending generation's dispatch ran; its read-back waits for the next frame.
bool pendingDispatched = false;

} // namespace

void Landscape::requestHeightMapGeneration(HeightMap& map) {
    // The compile is long: done here on the level thread, the frame only runs the shader.
    if (HeightMap::canCompileAhead(L"shaders/cs_height.hlsl"))
        map.createHeightShader();
    std::unique_lock<std::mutex> lock(heightMapGenerationMutex);
    if (pendingHeightMap) {
        QLOG_STOP << "ERROR! Height map already have generation process";
    }
    pendingHeightMap = &map;
    heightMapGenerationDone.wait(lock, [] { return pendingHeightMap == nullptr; });
}

bool Landscape::finishHeightMapGeneration() {
    std::lock_guard<std::mutex> lock(heightMapGenerationMutex);
    if (!pendingHeightMap)
        return false;
    // The dispatch in one frame, the read-back in the next: no frame waits for both.
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    if (!pendingDispatched) {
        pendingHeightMap->dispatchGeneration(device);
        pendingDispatched = true;
        return true;
    }
    pendingHeightMap->readBackGeneration(device);
    pendingDispatched = false;
    pendingHeightMap = nullptr;
    heightMapGenerationDone.notify_all();
    return true;
}

} // namespace QNL
