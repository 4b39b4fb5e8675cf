// The landscape. (The least that the shell needs: the landscape's process-wide objects and
// the release of its six textures at shutdown; the terrain comes with the landscape.)
#pragma once

#include <engine/render/DynamicIBPool.h>
#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

// The landscape's index buffers.
extern DynamicIBPool landscapeIndicesPool;

// The users of the grass-blade resources and their lock.
extern int32_t grassBladeUsers;
extern std::mutex grassBladeMutex;

// The height-map generation hand-over.
extern std::mutex heightMapGenerationMutex;
extern std::condition_variable heightMapGenerationDone;

// The six landscape textures, filled when the landscape loads.
extern RefPtr<Texture> landscapeAlbedo;      // "Landscape Albedo"
extern RefPtr<Texture> landscapeNormals;     // "Landscape normals"
extern RefPtr<Texture> landscapeIce;         // "textures/Ice-diff.DDS"
extern RefPtr<Texture> landscapeNoise;       // "textures/RGBNoise.png"
extern RefPtr<Texture> landscapeWaterFoam;   // "textures/WaterFoam-diff.DDS"
extern RefPtr<Texture> landscapeWaterNormal; // "textures/water-nma.DDS"

// Releases the six textures in the order above.
void releaseLandscapeTextures();

// The splatting layers of "cfg/splat.xml".
extern std::vector<std::string> splattingLayers;

// The per-cell layer bytes of a save: 8 MiB, made with the process and never freed.
constexpr size_t layerSaveBufferSize = 8388608;
extern uint8_t* const layerSaveBuffer;

} // namespace QNL
