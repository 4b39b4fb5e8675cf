// The world renderer. (The least that the shell needs: its creation and release steps,
// which record what they made, and the process-wide objects of the renderer; the passes
// come with the world renderer.)
#pragma once

#include "game/render/RenderJobs.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"

#include <engine/material/Material.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/DataBufferPool.h>
#include <engine/render/DynamicVBPool.h>
#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class RenderDevice;
class RenderView;

// The overlay shaders of "shaders/simple.hlsl"; with a device, compiles the screen shaders
// ("ColorFill VS", "ColorFill PS", "Texture PS") into rendererResources. A failed compile
// is logged and leaves its reference empty.
void loadUIShaders();
// The renderer's textures, constant buffers, shaders and materials.
void initRender();
// Every material file of the "materials" folder, loaded with its scheme built into shaders;
// once (later calls keep what the first made), and only once Graphics has a device.
void loadMaterials();
// Releases the renderer's resources and its shared states; renderView is left to the caller.
void releaseRender();

// The opaque pass of the in-game frame over the view's camera (main thread, render lock):
// the view cleared, the camera bound, the buildings' ground patches over the terrain, then,
// once its sort is done, the main view's render queue, then the buildings' instances.
void renderOpaqueScene(const boost::shared_ptr<RenderDevice>& device, RenderView& view,
                       MainViewQueue& mainView);

// What the steps above made.
struct WorldRendererState {
    int uiShaderLoads = 0;
    std::vector<std::string> uiShaders; // "vs_textured", "ps_color", ...
    int initRenderRuns = 0;
    int releaseRuns = 0;
};
const WorldRendererState& worldRendererState();

// The renderer's GPU objects besides renderView.
struct RendererResources {
    RefPtr<Texture> albedoTarget;
    RefPtr<Texture> normalsTarget;
    RefPtr<DataBuffer> frameConstants; // "Frame constants", made by initRender with a device
    // The shipped materials ("materials/*.mtl") with their built schemes (loadMaterials).
    std::vector<RefPtr<Material>> materials;
    // The bolt of a lightning: "Lightning VB" (16,384 LightningVertex) and "Lightning IB"
    // (32,768 32-bit indices), made by initRender with a device. (Their drawing comes with the
    // post-effect pass.)
    RefPtr<DataBuffer> lightningVB;
    RefPtr<DataBuffer> lightningIB;
    // One white texel: what a pass binds where its shader reads a texture it has none for.
    RefPtr<Texture> defaultTexture;
    // The screen shaders made by loadUIShaders: the full-screen triangle and its fills.
    RefPtr<VertexShader> colorFillVS;
    RefPtr<PixelShader> colorFillPS;
    RefPtr<PixelShader> texturePS;
};
extern RendererResources rendererResources;

// The renderer's default texture, made on the first call (render thread).
RefPtr<Texture> getDefaultTexture();

// One overlay: its vertex buffer from the "Overlays" pool.
struct Overlay {
    RefPtr<DataBuffer> vertices;
    unsigned vertexCount = 0;
};
extern DynamicVBPool overlaysPool;
extern std::map<std::string, Overlay> overlays;
extern std::mutex overlaysMutex;

struct PreviewIcon {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float size = 0.0f;
    unsigned color = 0;
};

extern std::vector<int> lightList;
extern std::vector<PreviewIcon> previewIcons;
extern std::vector<int> smallObjects;
extern std::vector<int> decals;
extern std::vector<int> collectionPoints;

// The number of preview icons of the frame.
size_t getPreviewIconCount();

// The sea-fish generator (seed 5489) and its phase distribution 0..255.
extern boost::random::mt19937 seaFishRandom;
extern boost::random::uniform_int_distribution<int> seaFishPhaseDistribution;
// A new fish's start value in [0, 1): one draw divided by 256.
float seaFishPhase();

} // namespace QNL
