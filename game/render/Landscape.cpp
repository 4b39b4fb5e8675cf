#include "game/render/Landscape.h"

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
}

std::vector<std::string> splattingLayers;

uint8_t* const layerSaveBuffer = new uint8_t[layerSaveBufferSize];

} // namespace QNL
