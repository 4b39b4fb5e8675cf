#include "game/render/Landscape.h"

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

#include <algorithm>
#include <cstddef>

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

} // namespace QNL
