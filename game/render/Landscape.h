// The landscape. (The least that the shell needs: the landscape's process-wide objects and
// the release of its six textures at shutdown; the terrain comes with the landscape.)
#pragma once

#include <engine/render/DynamicIBPool.h>
#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>
#include <game/render/BladeGrassRender.h>

#include <boost/shared_ptr.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class BlendState;
class Camera;
class DataBuffer;
class GeometryShader;
class HeightMap;
class RasterState;
class PixelShader;
class RenderDevice;
class VertexShader;

// The landscape of one level. (The least that the terrain needs: its height map, the road
// kind of every cell and the hand-over of a height-map generation from the level thread to
// the main thread; the drawing, the splatting layers and the water come with the landscape.)
class Landscape {
public:
    // Makes the height map with the land size, map code and mountains type.
    Landscape(uint32_t landSize, uint32_t generationCode, int32_t mountainsType);
    ~Landscape();
    Landscape(const Landscape&) = delete;
    Landscape& operator=(const Landscape&) = delete;

    HeightMap& getHeightMap() { return *heightMap; }
    const HeightMap& getHeightMap() const { return *heightMap; }
    // The land size: height samples along each side.
    uint16_t getLandSize() const;

    // (Stand-ins for the terrain editing: the patches that follow the heights come with the
    // landscape.) The stored height of vertex (x, y); -10 outside the grid.
    float getCellHeight(int x, int y) const;
    // Takes the heights of the vertex rectangle x0..x1, y0..y1 row by row (y outer); a vertex
    // outside the grid consumes its value unwritten, missing values leave vertices as they
    // are. Marks the heights changed for the next GPU upload.
    void setHeights(int x0, int y0, int x1, int y1, const std::vector<float>& heights);
    // The cell (x, z) is split along the diagonal (x, z)-(x + 1, z + 1), the diagonal whose two
    // heights differ less; false for the other one and outside the grid.
    bool isCellSplit(int x, int z) const;

    // Under the landscape mutex: the road kind (1 to 4) of an inner cell; moves the cell
    // between the four road lists. Cells outside the path grid are ignored.
    void setRoadType(int x, int y, uint8_t kind);
    // Under the landscape mutex: every cell loses its road kind; the four lists are emptied.
    void clearRoadTypes();
    // 0 for a cell without a road.
    uint8_t getRoadType(int x, int y) const;
    // Cells of the road lists of a kind (1 to 4), as x + y * the land size at construction.
    std::vector<uint32_t> getRoadCells(uint8_t kind) const;

    // Level thread: stores the request and waits until the main thread has run it; a second
    // request while one waits logs "ERROR! Height map already have generation process" and
    // stops.
    void requestHeightMapGeneration();
    // Main thread, every frame: runs a waiting generation with render device 0, its dispatch
    // in one call and its read-back in the next, which wakes the waiter; false when none
    // waited.
    bool finishHeightMapGeneration();

    // ---- the buildings' ground patches (render thread) ----
    // Compiles the patch vertex shader and the two patch pixel shaders of
    // "shaders/groundPatch.hlsl" on the first call; false while any of them is missing.
    bool loadPatchShaders();
    // The shared patch index buffer (six indices over the four vertices of each cell), made
    // again larger when a patch of more cells asks for it.
    const RefPtr<DataBuffer>& getPatchIndices(uint32_t cells);
    RefPtr<VertexShader> patchVertexShader;
    // Kinds 1 and 2 (fitted and nine-slice grounds).
    RefPtr<PixelShader> patchPixelShader1;
    // Every other kind (the tiled built ground with its normal texture).
    RefPtr<PixelShader> patchPixelShader2;

    // ==== Members used by the terrain passes and the undergrowth (named as the landscape's
    // data model names them; the full model brings the same names) ====
    // Slope of each cell in whole degrees and its ambient-occlusion byte, N * N row by row
    // (empty until derived).
    std::vector<uint8_t> slopeMap;
    std::vector<uint8_t> aoMap;
    // The cell's byte of slopeMap / aoMap, both coordinates truncated toward zero; 0 outside.
    uint8_t getSlope(float x, float y) const;
    uint8_t getAO(float x, float y) const;

    // Grass (render thread). The grass height window: 256 x 256 cells of the map's byte map
    // "grassHeight" from (grassMapOriginX, grassMapOriginZ), made by the first call with grass on.
    RefPtr<Texture> grassHeightTexture;
    int32_t grassMapOriginX = 2147483647;
    int32_t grassMapOriginZ = 2147483647;
    // The grass-blade renderers by block size (16, 8, 4).
    std::map<uint32_t, std::unique_ptr<BladeGrassRender>> grassRenders;
    // Lowest and highest height of each 16 x 16-cell height block, blockCount per side in row
    // order; a lowest height of 3.4028235e38 marks a range not computed yet.
    struct HeightRange {
        float minHeight;
        float maxHeight;
    };
    std::vector<HeightRange> blockHeightRanges;
    uint32_t blockCount = 0;
    // Computes the range of height block (bx, bz) from the heights.
    void updateBlockHeightRange(uint32_t bx, uint32_t bz);
    RefPtr<Texture> pigmentTexture;
    RefPtr<Texture> noiseTexture;
    // The world renderer's wind texture, bound to the grass as "windNormal".
    RefPtr<Texture> windTexture;
    RefPtr<RasterState> cullNoneState;
    // Draws the grass blocks of the grass quality around the camera (see chooseGrassBlocks);
    // "Off" returns at once. grassMap: the map's byte map "grassHeight", N * N.
    void renderGrass(const boost::shared_ptr<RenderDevice>& device, const Camera* camera,
                     const std::vector<uint8_t>* grassMap);

    // The radius ring (render thread): its 6,597 dynamic 32-bit cell numbers ("Radius indices"),
    // its 32-byte constants ("Radius CB": centre, radius, 0, colour rgb squared, alpha), the
    // arguments of its last rebuild (-3.4028235e38 at first), and what draws it.
    RefPtr<DataBuffer> radiusIndices;
    RefPtr<DataBuffer> radiusConstants;
    float lastRadiusCenterX = -3.4028235e38f;
    float lastRadiusCenterZ = -3.4028235e38f;
    float lastRadius = -3.4028235e38f;
    RefPtr<VertexShader> landVS;
    RefPtr<GeometryShader> landGS;
    RefPtr<PixelShader> radiusPS;
    RefPtr<BlendState> alphaBlendState;
    RefPtr<Texture> layerTexture;
    // Rebuilds the ring when centre or radius changed (a ring too large for the index buffer is
    // cut, with one level-2 line) and draws it over the terrain with device 0.
    void renderRadius(const D3DXVECTOR2& centre, float radius, const D3DXVECTOR4& colour);
    // ==== end of the pass members ====

private:
    RefPtr<DataBuffer> patchIndices;
    uint32_t patchIndexCells = 0;
    bool patchShadersTried = false;
    std::unique_ptr<HeightMap> heightMap;
    mutable std::mutex mutex;
    std::vector<uint8_t> roadKinds;
    std::vector<std::vector<uint32_t>> roadLists;
    // The side of the road-kind grid, the land size at construction.
    int roadSide;
    bool generationRequested = false;
    // The requested generation's dispatch ran; its read-back waits for the next frame.
    bool generationDispatched = false;
};

// Game milliseconds added up since a grass height window was last filled (all landscapes;
// render thread).
extern uint64_t grassRefreshTime;

// The radius ring's cells and count, kept between calls for the whole program.
extern std::vector<uint32_t> radiusRing;
extern uint32_t radiusRingCount;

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

// Releases the six textures in the order above, then the heat map.
void releaseLandscapeTextures();

// The heat-map overlay "TexHeatMap": one unsigned-normalised byte per cell, N by N. Any thread
// hands new values in; the render thread uploads the latest ones (uploadHeatMapTexture).
// (Stand-in: the overlay pass that draws it comes with the landscape.)
extern RefPtr<Texture> landscapeHeatMap;
// Keeps a copy of size * size bytes, row by row, for the next upload.
void updateHeatMapTexture(const std::vector<uint8_t>& values, uint16_t size);
// The last values handed in and their size (0 before any).
std::vector<uint8_t> heatMapValues(uint16_t& size);
// On the render thread: makes "TexHeatMap" for the size (again when the size changed) or
// replaces its content, when new values wait; false when nothing was uploaded.
bool uploadHeatMapTexture(const boost::shared_ptr<RenderDevice>& device);

// The splatting layers of "cfg/splat.xml".
extern std::vector<std::string> splattingLayers;

// The per-cell layer bytes of a save: 8 MiB, made with the process and never freed.
constexpr size_t layerSaveBufferSize = 8388608;
extern uint8_t* const layerSaveBuffer;

} // namespace QNL
