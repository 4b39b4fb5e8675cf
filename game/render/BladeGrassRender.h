// Draws one square block of grass with a single draw of 4096 points and no vertex data; the
// grass shaders place the points on the terrain and make blades of them. The landscape owns
// one renderer per block size (16, 8, 4). All renderers share one 96-byte constant buffer and
// the four shaders of "shaders/bladeGrass.hlsl": the first renderer made creates them and the
// last one destroyed releases them, under resourceMutex (any thread: levels are built on their
// own thread). render runs on the render thread only.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <mutex>

namespace QNL {

class DataBuffer;
class GeometryShader;
class PixelShader;
class RenderDevice;
class ShadersAhead;
class VertexShader;

// The shader-visible constants of one block: six registers, unused components 0.
struct BladeGrassConstants {
    float blockPos[4];
    float blockSize[4];
    float cameraPos[4];
    float grassMapOrigin[4];
    float landSize[4];
    float bladeParams[4];
};
static_assert(sizeof(BladeGrassConstants) == 96, "the grass shaders read six registers");

class BladeGrassRender {
public:
    // Holds a reference on the blade image array for its whole life.
    BladeGrassRender(const RefPtr<Texture>& texture, float first, float second, float third, bool useAlpha);
    ~BladeGrassRender();
    BladeGrassRender(const BladeGrassRender&) = delete;
    BladeGrassRender& operator=(const BladeGrassRender&) = delete;

    // Draws the block at (blockX, blockZ) of blockSize cells. The caller has set the point-list
    // topology, the raster state and the vertex-shader textures. In render pass 0 (shadows) no
    // pixel shader is bound. landSize is N of the map's landscape. cameraPos is the main view's
    // eye and viewPixelScale its screen pixels per world unit at distance 1 (0: the pass's own).
    void render(RenderDevice& device, const D3DXVECTOR3& cameraPos, float viewPixelScale,
                int32_t grassMapOriginX, int32_t grassMapOriginZ, float blockX, float blockZ, float blockSize,
                float landSize);
    // The record render writes for a block (for its callers and tests).
    BladeGrassConstants constantsFor(const D3DXVECTOR3& cameraPos, float viewPixelScale, int32_t grassMapOriginX,
                                     int32_t grassMapOriginZ, float blockX, float blockZ, float blockSize,
                                     float landSize) const;

    RefPtr<Texture> texture;
    float bladeParams[3];
    bool useAlpha;

    static RefPtr<DataBuffer> constants;
    static RefPtr<VertexShader> vertexShader;
    static RefPtr<GeometryShader> geometryShader;
    static RefPtr<PixelShader> pixelShader;
    static RefPtr<PixelShader> alphaPixelShader;
    static int32_t userCount;
    static std::mutex resourceMutex;

    // Starts on the workers the compiles that the first renderer's resources ask for.
    static void startShadersAhead(ShadersAhead& ahead);

private:
    static void createResources();
    static void releaseResources();
};

} // namespace QNL
