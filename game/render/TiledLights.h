// Tiled light culling: once a frame the visible point lights go into "Tex LightsPos" (two
// texels each, at most 2048) and one compute pass over 16x16 tiles of the view finds each
// tile's depth range, culls the lights against it and writes the summed point light of every
// pixel into "LightsResult", which the sun-light pass adds.
//
// The lights come from the light list through visibleLights: whoever builds the frame's
// visible lights (the "updateCullLights" job) fills it and sets updateCullLightsJob; this
// pass waits for that job and reads the entries' position, radius and colour only.
//
// Thread: cullTileLights on the main thread under the render lock; visibleLights is written
// by the light job before the wait and read after it without a lock.
#pragma once

#include "game/render/ShaderRequest.h"

#include <engine/core/RefPtr.h>
#include <engine/render/DataBuffer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class AsyncJob;
class ComputeShader;

struct VisibleLight {
    float position[3];
    float radius; // already scaled by the light's flicker
    float colour[3];
    uint32_t sortKey; // distance order of the list; not uploaded
};

// The side of "Tex LightsPos" and the most lights it holds (two texels each).
constexpr uint32_t lightsTexSize = 64;
constexpr uint32_t maxTileLights = lightsTexSize * lightsTexSize / 2;

// "LightingType" is "High"; else the pass only clears LightsResult.
extern bool tiledLightingEnabled;
extern std::vector<VisibleLight> visibleLights;
extern std::shared_ptr<AsyncJob> updateCullLightsJob;
extern RefPtr<ComputeShader> csDepthReduction;
extern RefPtr<DataBuffer> lightCullConstants;

struct LightCullConstants {
    uint32_t lightCount;
    float lightIntensity;
    uint32_t unused[2];
};

// Compiles "shaders/cs_depthMinMax.hlsl" (LIGHTS_TEX_SIZE 64) and makes the constants; a
// shader that cannot be made stops the program.
void loadTileLightShaders();
// The depth-reduction compute shader's request, as loadTileLightShaders makes it.
ShaderRequest depthReductionShader();
// Point-light strength from the game clock: full at night and in heavy rain, and without a
// clock.
float pointLightIntensity();
void cullTileLights();
// The constants of the last cullTileLights that ran the pass.
const LightCullConstants& lastLightCullConstants();
void releaseTileLights();

} // namespace QNL
