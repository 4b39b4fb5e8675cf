// The screen-space ambient-occlusion pass (horizon-based, in compute form) and the
// renderer's settings for it.
//
// The pass is process-wide state: one parameter set, one depth input, one set of textures.
// The renderer hands it the view's depth texture when it makes its targets
// (setDepthTexture), its parameters from "cfg/ao.cfg" and "SSAOType" (applySSAOType), and
// runs it once a frame. Full resolution with "SSAOType" "High", half resolution otherwise.
// Steps run inside others where the picture stays the same (at half resolution the depth's
// linearisation and downsampling, without blending the composite; see gpu::Frame::fold).
//
// Thread: main thread only, under the render lock for render; prepare also on a thread that
// owns the world while no frame draws it.
#pragma once

#include <plat/d3d11.h>

#include <cstdint>
#include <string>

namespace QNL {

struct AmbientOcclusionSettings {
    bool enabled = true;
    bool highQuality = false;
    // Times the pass was set up again, and the text of the last set-up.
    int setups = 0;
    std::string lastType;
};
extern AmbientOcclusionSettings ambientOcclusion;

// The record the renderer fills from "cfg/ao.cfg"; all zero until loadAOConfig.
struct AmbientOcclusionParams {
    float radius = 0.0f;
    int32_t stepSize = 0;
    float angleBias = 0.0f; // degrees
    float strength = 0.0f;
    float powerExponent = 0.0f;
    int32_t variant = 0;
    int32_t highQuality = 0;
    int32_t blurRadius = 0;
    float blurSharpness = 0.0f;
    int32_t blend = 0;
};
extern AmbientOcclusionParams ambientOcclusionParams;
// Whether the lighting passes use ambient occlusion; 1 at start.
extern uint8_t ssaoEnabled;

// "High" chooses full resolution; any text but "Off" enables the pass; a change of
// resolution or variant releases the pass's textures first; the parameters go to the pass.
void applySSAOType(const std::string& type);

namespace AmbientOcclusionPass {

struct AOParameters {
    float radius = 1.0f;
    int32_t stepSize = 4;
    float angleBias = 10.0f;
    float strength = 1.0f;
    float powerExponent = 1.0f;
    int32_t fullResolution = 1;
    uint32_t blurRadius = 16;
    float blurSharpness = 8.0f;
};

// The 112-byte constant block shared by every shader of the pass.
struct GlobalConstants {
    float fullResolution[2], invFullResolution[2];
    float aoResolution[2], invAOResolution[2];
    float focalLen[2], invFocalLen[2];
    float uvToViewA[2], uvToViewB[2];
    float r, r2, negInvR2, maxRadiusPixels;
    float angleBias, tanAngleBias, powExponent, strength;
    float blurDepthThreshold, blurFalloff, linA, linB;
};
static_assert(sizeof(GlobalConstants) == 112, "the shaders' constant block");

// Thread groups of the four compute passes for an input of width x height.
struct Dispatches {
    uint32_t aoWidth, aoHeight;
    uint32_t rows[3], columns[3], rowBlur[3], columnBlur[3];
};
Dispatches dispatchSizes(uint32_t width, uint32_t height, bool fullResolution);

void setDefaults();
void setParameters(const AOParameters& parameters);
// The resolution mode and the multiply-blend flag, set beside the parameters.
void setFullResolution(bool full);
void setBlend(bool blend);
bool fullResolution();
bool blend();
// Stores the input size and makes the depth view; -5 for a format other than
// R24G8_TYPELESS (nothing changes), -1 when the view cannot be made, else 0.
int setDepthTexture(ID3D11Device* device, ID3D11Texture2D* depth);
// Writes the occlusion factor into output; -1 without a depth input, else 0. The context's
// pipeline state is saved before and restored after.
int render(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11RenderTargetView* output);
// Makes the pass's pipeline objects and compiles the shaders of the current parameters
// ahead of the first render. Any thread while no frame renders (the level thread's hand-back).
void prepare(ID3D11Device* device);
// Releases the size-dependent textures; the next render makes them again.
void releaseTargets();
// Releases everything the pass holds (the renderer's release).
void shutdown();

// What the pass derived: the constant block, the step and blur variant indices, and the
// thread groups of the last render.
const GlobalConstants& constants();
int stepIndex();
int blurIndex();
const Dispatches& lastDispatches();

} // namespace AmbientOcclusionPass

} // namespace QNL
