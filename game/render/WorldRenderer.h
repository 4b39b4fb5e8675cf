// The world renderer: its creation and release steps, which record what they made, and the
// process-wide objects of the renderer; its passes are in the WorldRenderer_* sources.
#pragma once

#include "game/render/RenderJobs.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/ShaderRequest.h"

#include <engine/material/GeometryShader.h>
#include <engine/material/Material.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/DataBufferPool.h>
#include <engine/render/DynamicVBPool.h>
#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <plat/d3dxmath.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace QNL {

class Camera;
class LiveObject;
class RenderDevice;
class RenderQueue;
class RenderView;

// The overlay shaders of "shaders/simple.hlsl"; with a device, compiles the screen shaders
// ("ColorFill VS", "ColorFill PS", "Texture PS") into rendererResources. A failed compile
// is logged and leaves its reference empty.
void loadUIShaders();
// The renderer's constant buffers, textures, geometry buffers and world shader groups (weather,
// lightning, sun light, sky cube, decals, depth reduction), after the AO and shadow settings;
// once until releaseRender. Without a device only the count is kept. A shader group that does
// not compile stops the program with its line ("SunLight shaders FAILED!", ...). Not on two
// threads at once: a level thread makes it before its hand-back, the first in-game frame
// finds it made.
void initRender();
// The AO and shadow settings ("cfg/ao.cfg", "cfg/shadows.cfg"), the first step of initRender;
// once until releaseRender. Callers that prepare the occlusion pass beside initRender read
// them first.
void loadRenderConfig();
// Posts the compiles of initRender's shaders to the workers, so that a later initRender on
// any thread takes them finished; nothing once the renderer is made or without a device.
void startRendererShadersAhead(ShadersAhead& ahead);
// Every material file of the "materials" folder, loaded with its scheme built into shaders;
// once (later calls keep what the first made), and only once Graphics has a device.
void loadMaterials();
// Releases the renderer's resources and its shared states; renderView is left to the caller.
void releaseRender();

// Empties the queue (pass 0) and fills it with the game's selected object as seen from the
// main view's camera: a citizen's attached brushes and its tool, a building's or road's
// brushes, a resource's brush (an animal adds none). Sets *outline when the object is found
// (citizens and animals only when visible) and *selectedLive to a found visible citizen or
// animal; leaves both as they are otherwise.
void fillSelectionQueue(RenderQueue* queue, bool* outline, LiveObject** selectedLive);
// Main thread, into the camera's targets (the G-buffer through "cameraResult"), pass 1 with
// opaque blending and depth writes: the characters, the sea fish, the map's small instanced
// resources and, above grass quality "Low", the undergrowth layers without alpha clipping.
// Each kind is a guarded step of its own.
void renderSmallObjects(const Camera* camera);
// Rebuilds decals (capacity kept): one marker (a translation to the ground under it and its
// inverse; the ninth vector zero) for each resource queued for removal and then each being
// removed, found in the big grid, else the small one, and within the camera's frustum by a
// sphere of 1. Runs on a worker; takes the queue's and the grids' locks.
void buildDecals(const Camera* camera);

// What the steps above made.
struct WorldRendererState {
    int uiShaderLoads = 0;
    std::vector<std::string> uiShaders; // "vs_textured", "ps_color", ...
    int initRenderRuns = 0; // calls, including those that found the renderer made
    bool initRenderDone = false;
    bool renderConfigLoaded = false;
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
    // (32,768 32-bit indices), made by initRender with a device, drawn by the post-effect
    // sequence's "Lightning" step.
    RefPtr<DataBuffer> lightningVB;
    RefPtr<DataBuffer> lightningIB;
    // One white texel: what a pass binds where its shader reads a texture it has none for.
    RefPtr<Texture> defaultTexture;
    // The screen shaders made by loadUIShaders: the full-screen triangle and its fills.
    RefPtr<VertexShader> colorFillVS;
    RefPtr<PixelShader> colorFillPS;
    RefPtr<PixelShader> texturePS;
    RefPtr<PixelShader> overlayPS, outlinePS;
    RefPtr<VertexShader> overlayVS;
    // The deferred lighting of "shaders/sunLight.hlsl" (loadSunLightShaders): "ps_main" with
    // and without ENABLED_SSAO and ENABLED_OMNI, and the full-screen "vs_main".
    RefPtr<PixelShader> sunLightPS, sunLightNoSsaoPS, sunLightOmniPS, sunLightOmniNoSsaoPS;
    RefPtr<VertexShader> sunLightVS;
    // The sun parameters (160 bytes, pixel slot 4 of the lighting pass).
    RefPtr<DataBuffer> sunParamsConstID;
    RefPtr<Texture> waterCausticsTexture;
    // Made by initRender.
    RefPtr<DataBuffer> lightningConstID; // 16 bytes: the strike's progress, pixel slot 5
    RefPtr<PixelShader> rainPS, snowPS, lightningPS, skyCubePS, colorDecalPS;
    RefPtr<GeometryShader> rainGS, snowGS, lightningGS, colorDecalGS;
    RefPtr<VertexShader> rainVS, snowVS, lightningVS, skyCubeVS, colorDecalVS;
    RefPtr<DataBuffer> rainVB;   // "Rain VB": rainDropCount RainDrop records, made once
    RefPtr<DataBuffer> decalsVB; // "Decals VB": 512 DecalVertex records a batch
    RefPtr<DataBuffer> quadIB;   // 4096 quads of 16-bit indices: 4q, 4q+2, 4q+1, 4q+1, 4q+2, 4q+3
    RefPtr<Texture> markerTexture, alphaBillboardTexture, lightningTexture, buildGroundTexture, windTexture;
    // "resource collecting markers": maxResourceMarkers ResourceMarker records, made by the
    // first frame that has markers.
    RefPtr<DataBuffer> resourceCollectingMarkersVB;
};

// One rain or snow drop of "Rain VB": a place in the unit box and a random number, and four
// random bytes.
struct RainDrop {
    float x, y, z, w;
    uint32_t packed;
};
static_assert(sizeof(RainDrop) == 20, "the rain input layout");
constexpr uint32_t rainDropCount = 131072;
// One decal record of "Decals VB": nine vectors (TEXCOORD0..8).
struct DecalVertex {
    D3DXVECTOR4 v[9];
};
static_assert(sizeof(DecalVertex) == 144, "the decal input layout");
// The markers of the frame, made by buildDecals; read after the frame waited for it.
extern std::vector<DecalVertex> decals;
// The quad index list of quadIB (6 per quad).
std::vector<uint16_t> quadIndices(uint32_t quads);
extern RendererResources rendererResources;

// ---- the frame's lighting stages (main thread, render lock) ----

// 1 when the user setting "LightingType" is "High": the lighting reads the point lights.
extern uint8_t pointLightsEnabled;

// Compiles the four lighting pixel shaders and the vertex shader; a missing one stops the
// program with "SunLight shaders FAILED!". Makes "sunParamsConstID" and "shadowsConstID".
void loadSunLightShaders();
// The requests loadSunLightShaders makes, in its order (four pixel shaders, the vertex shader).
std::vector<ShaderRequest> sunLightShaders();
// Clears the main view's back buffer to the dusk colour and its depth to 1.
void clearView();
// The ambient-occlusion pass into target (RTAO); the context's state and the device's
// bindings are as before it.
void renderSSAO(RefPtr<Texture> target);
// The deferred lighting: one full-screen quad reading the G-buffer and the shadow cascades
// (shadowMatrices, uploaded here into "shadowsConstID") into RTResult.
void renderSunLight();
// What the lighting quad draws with: the renderer's own (renderSunLight), or a set of the
// same shaders and textures made elsewhere.
struct SunLightInputs {
    RefPtr<VertexShader> vertexShader;
    RefPtr<PixelShader> pixelShader;
    RefPtr<Texture> noise;
    RefPtr<Texture> caustics;
    // The Sky's cube and its blurred copy, bound where the pixel shader reads them.
    RefPtr<Texture> skyCube;
    RefPtr<Texture> skyCubeBlurred;
    RefPtr<DataBuffer> shadowConstants;
    RefPtr<DataBuffer> sunParams;
    bool ssao = false;
    // The renderer's inputs: the cascade slices redrawn since are copied first.
    bool renderer = false;
};
// renderSunLight's binds and quad, without the upload of the shadow matrices.
void drawSunLight(const SunLightInputs& inputs);
// The files of the lighting's noise and caustics textures (loadTextures).
extern const wchar_t* const noiseTextureFile;
extern const wchar_t* const causticsTextureFile;
// One triangle over the bound target with pixelShader (colorFillPS when empty).
void drawFullscreenTriangle(RefPtr<PixelShader> pixelShader);

// ---- the post-effect sequence (main thread, render lock) ----

class Action;
class Building;
class Camera;

// Over the lit scene in RTResult: "Water", "Action", "SelectionID", "Radius", "Fog",
// "Particles", "Lightning", "Markers", "Rain"; then the image effects over the RTResult /
// RTAlbedo pair ("FXAA", "DOF", "Bloom", "HDR", "Color grading") and the composition with
// the selection outline into the back buffer ("Empty scene", "Selection ouline"), each a
// guarded step of that name. Leaves the back buffer bound, no depth test, no culling and
// alpha blending.
void renderPostEfects(const Camera& sceneCamera);

// The step "Lightning" draws: the first `indices` of "Lightning IB" as points, each made a
// strip to the next point of its bolt, added to the bound target; fade is the share of the
// bolt's show time left, depth the scene depth that hides it.
void drawLightning(RenderDevice& device, uint32_t indices, float fade, const RefPtr<Texture>& depth);

// The step "Markers" draws: each record a box of two units around its point (rows 0-3 its
// world matrix, 4-7 the inverse), the marker texture laid from above on the scene depth inside
// it, in batches of 512 through "Decals VB".
void drawMarkers(RenderDevice& device, const std::vector<DecalVertex>& records, const RefPtr<Texture>& depth);

// The step "Rain" draws: the first `drops` of "Rain VB" as rain streaks (rain) or snow flakes,
// falling through a box around the camera with the engine's time; drops under what `occlude`
// saw from above (its square in `occludeSquare`) and behind the scene depth are not drawn.
void drawWeather(RenderDevice& device, bool rain, uint32_t drops, const RefPtr<Texture>& depth,
                 const RefPtr<Texture>& occlude, const RefPtr<DataBuffer>& occludeSquare);

// The ring "Radius" draws: the placed building's, else the tool's, else the selected
// building's, each only when its radius is above 0.0001.
struct RadiusRingChoice {
    bool shown = false;
    D3DXVECTOR2 centre{0.0f, 0.0f};
    float radius = 0.0f;
    D3DXVECTOR4 colour{0.0f, 0.0f, 0.0f, 0.0f};
};
RadiusRingChoice chooseRadiusRing(const Building* placed, const Action* tool, const Building* selected);
// The building a placing tool (type 1 or 8) holds; null for every other tool.
Building* placedBuildingOf(const Action* tool);

// The first-person focus: hits relative to the eye; the nearer of building and terrain (ties
// to the building), then the creature when it is as near or nearer; 100 along the view when
// nothing was hit.
struct FocusHits {
    std::optional<D3DXVECTOR3> terrain, building, creature;
};
D3DXVECTOR3 chooseDofFocus(const FocusHits& hits, const D3DXVECTOR3& viewDirection);
// The drops "Rain" draws for a whole rain fall: 2000 a unit, at most the buffer's.
uint32_t rainDropsFor(int32_t rainFall);

// The renderer's default texture, made on the first call (render thread).
RefPtr<Texture> getDefaultTexture();

// One overlay: a textured triangle list a tool lays over the world, drawn by the frame at
// the point of its mode (1: into the G-buffer before the lighting, 2: over the finished
// image); its vertex buffer comes from the "Overlays" pool.
struct Overlay {
    int32_t mode = 0;
    RefPtr<DataBuffer> vertices;
    unsigned vertexCount = 0;
    RefPtr<Texture> texture;
};
// OverlayVertex: position, RGBA8 colour (red lowest), texture coordinates.
struct OverlayVertex {
    float x, height, y;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(OverlayVertex) == 24, "the overlay input layout");
// Replaces the named overlay (any thread; takes overlaysMutex). An empty list or an empty
// texture removes it.
void setOverlay(const std::string& name, const std::vector<OverlayVertex>& vertices, RefPtr<Texture> texture,
                int32_t mode);
void removeOverlay(const std::string& name);
// Draws the overlays of mode in name order with the overlay shaders (main thread, render
// lock; the caller has bound the targets and the camera).
void drawOverlays(int32_t mode);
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
extern std::vector<int> collectionPoints;

// The number of preview icons of the frame.
size_t getPreviewIconCount();

// A marker over an object a collecting or priority tool acts on, drawn as a particle sprite:
// (x, height, z, size), the particle's (age, 0, angle, 0) and its colour.
struct ResourceMarker {
    D3DXVECTOR4 position, params, colour;
};
static_assert(sizeof(ResourceMarker) == 48, "the particle input layout");
constexpr size_t maxResourceMarkers = 4096;
// Rebuilt by the tools on the main thread, drawn by the post step "Particles"; the flag goes
// to 1 at the first rebuild and stays.
extern std::vector<ResourceMarker> resourceCollectingMarkers;
extern uint8_t resourceMarkersChanged;
// The tools' preview icons made into the marker list (main thread).
void publishResourceMarkers();

// The sea-fish generator (seed 5489) and its phase distribution 0..255.
extern boost::random::mt19937 seaFishRandom;
extern boost::random::uniform_int_distribution<int> seaFishPhaseDistribution;
// A new fish's start value in [0, 1): one draw divided by 256.
float seaFishPhase();

} // namespace QNL
