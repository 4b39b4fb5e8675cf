#include "game/render/Landscape.h"

#include "game/terrain/HeightMap.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace QNL {

DynamicIBPool landscapeIndicesPool("landscape indices");

int32_t grassBladeUsers = 0;
std::mutex grassBladeMutex;

std::mutex heightMapGenerationMutex;
std::condition_variable heightMapGenerationDone;

RefPtr<Texture> landscapeAlbedo;
RefPtr<Texture> landscapeNormals;
RefPtr<Texture> landscapeIce;
RefPtr<Texture> landscapeNoise;
RefPtr<Texture> landscapeWaterFoam;
RefPtr<Texture> landscapeWaterNormal;

void releaseLandscapeTextures() {
    landscapeAlbedo.reset();
    landscapeNormals.reset();
    landscapeIce.reset();
    landscapeNoise.reset();
    landscapeWaterFoam.reset();
    landscapeWaterNormal.reset();
    landscapeHeatMap.reset();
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

std::vector<std::string> splattingLayers;

uint8_t* const layerSaveBuffer = new uint8_t[layerSaveBufferSize];


// --- Landscape ---

Landscape::Landscape(uint32_t landSize, uint32_t generationCode, int32_t mountainsType)
    : heightMap(new HeightMap(landSize, generationCode, mountainsType)),
      roadKinds(static_cast<size_t>(landSize) * landSize, 0), roadLists(4), roadSide(static_cast<int>(landSize)) {}

Landscape::~Landscape() = default;

namespace {

// The vertex of a ground patch (BuildingGround::Vertex): u, v, the height-grid index and an
// ARGB colour.
const D3D11_INPUT_ELEMENT_DESC patchVertexLayout[] = {
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32_UINT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

bool Landscape::loadPatchShaders() {
    if (!patchShadersTried) {
        patchShadersTried = true;
        const std::string source = FS::readFile(L"shaders/groundPatch.hlsl").toString();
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

uint16_t Landscape::getLandSize() const {
    return heightMap->getSize();
}

float Landscape::getCellHeight(int x, int y) const {
    return heightMap->getSample(x, y);
}

void Landscape::setHeights(int x0, int y0, int x1, int y1, const std::vector<float>& values) {
    std::vector<float>& heights = heightMap->getHeights();
    const int side = heightMap->getSize();
    size_t next = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x, ++next) {
            if (next >= values.size())
                break;
            if (x >= 0 && y >= 0 && x < side && y < side)
                heights[static_cast<size_t>(x) + static_cast<size_t>(y) * side] = values[next];
        }
    heightMap->heightsChanged = true;
}

bool Landscape::isCellSplit(int x, int z) const {
    const int side = heightMap->getSize();
    if (x < 0 || z < 0 || x + 1 >= side || z + 1 >= side)
        return false;
    const float main = std::fabs(getCellHeight(x, z) - getCellHeight(x + 1, z + 1));
    const float other = std::fabs(getCellHeight(x + 1, z) - getCellHeight(x, z + 1));
    return main < other;
}

void Landscape::setRoadType(int x, int y, uint8_t kind) {
    const int cells = std::min(static_cast<int>(getLandSize()), roadSide) - 1;
    if (x < 0 || y < 0 || x >= cells || y >= cells || kind < 1 || kind > 4)
        return;
    const uint32_t cell = static_cast<uint32_t>(x) + static_cast<uint32_t>(y) * static_cast<uint32_t>(roadSide);
    std::lock_guard<std::mutex> lock(mutex);
    uint8_t& current = roadKinds[cell];
    if (current == kind)
        return;
    if (current != 0) {
        std::vector<uint32_t>& from = roadLists[current - 1];
        from.erase(std::remove(from.begin(), from.end(), cell), from.end());
    }
    current = kind;
    roadLists[kind - 1].push_back(cell);
}

void Landscape::clearRoadTypes() {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::vector<uint32_t>& list : roadLists) {
        for (const uint32_t cell : list)
            roadKinds[cell] = 0;
        list.clear();
    }
}

uint8_t Landscape::getRoadType(int x, int y) const {
    const int side = roadSide;
    if (x < 0 || y < 0 || x >= side || y >= side)
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    return roadKinds[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(side)];
}

std::vector<uint32_t> Landscape::getRoadCells(uint8_t kind) const {
    if (kind < 1 || kind > 4)
        return {};
    std::lock_guard<std::mutex> lock(mutex);
    return roadLists[kind - 1];
}

void Landscape::requestHeightMapGeneration() {
    // The compile is long: done here on the level thread, the frame only runs the shader.
    if (HeightMap::canCompileAhead(L"shaders/cs_height.hlsl"))
        heightMap->createHeightShader();
    std::unique_lock<std::mutex> lock(heightMapGenerationMutex);
    if (generationRequested) {
        QLOG(3) << "ERROR! Height map already have generation process";
        stopProgram();
    }
    generationRequested = true;
    heightMapGenerationDone.wait(lock, [this] { return !generationRequested; });
}

bool Landscape::finishHeightMapGeneration() {
    std::lock_guard<std::mutex> lock(heightMapGenerationMutex);
    if (!generationRequested)
        return false;
    // The dispatch in one frame, the read-back in the next: no frame waits for both.
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    if (!generationDispatched) {
        heightMap->dispatchGeneration(device);
        generationDispatched = true;
        return true;
    }
    heightMap->readBackGeneration(device);
    generationDispatched = false;
    generationRequested = false;
    heightMapGenerationDone.notify_all();
    return true;
}

} // namespace QNL
