// The landscape: the terrain of one level, N by N cells (N = 512, 1024 or 2048; tests use
// smaller multiples of 64). Every per-cell array is N * N long, row by row, the entry of cell
// (x, y) at x + y * N, which is also the entry of the cell's lower corner vertex.
//
// Threads: built on a level thread, drawn on the main thread. Queries and edits run on the
// caller's thread; only setRoadType takes the landscape mutex. Height and layer edits are
// separated from the main thread's uploads by editMutex (see lockEdits).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/DynamicIBPool.h>
#include <engine/render/Texture.h>
#include <game/render/BladeGrassRender.h>
#include <game/render/LandscapeLayerTextures.h>
#include <game/render/WaterCover.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class AsyncJob;
class BlendState;
class BladeGrassRender;
class Camera;
class DataBuffer;
class DomainShader;
class GeometryShader;
class HeightMap;
class HullShader;
class PixelShader;
class RasterState;
class RenderDevice;
class ShadersAhead;
class VertexShader;
struct SplatRule;

// The lowest and highest height of a block of 16 by 16 cells.
struct HeightRange {
    float minHeight;
    float maxHeight;
};

// v rounded down to a multiple of 16; exact for v >= -4096.
int32_t alignToBlock(int32_t v);

// The saved blocks of a level as the landscape asks for them (the level reader implements it).
class LandscapeBlockSource {
public:
    virtual ~LandscapeBlockSource() = default;
    // The save file's header version (current saves: 10).
    virtual uint32_t getVersion() const = 0;
    // The block of that key into bytes; false when the save has no such block.
    virtual bool waitData(uint32_t key, std::vector<uint8_t>& bytes) = 0;
};

// A bit set of N * N bits in 32-bit words; bit i is bit i mod 32 of word i / 32.
using CellBits = std::vector<uint32_t>;

class Landscape {
public:
    // Save block keys and load result codes.
    enum : uint32_t { KEY_DATA_ROADS = 5, KEY_DATA_STONE_ROADS = 6, KEY_DATA_HEIGHTS = 7, KEY_DATA_LAYERS = 8 };
    enum LoadResult : int32_t {
        loadOk = 0,
        loadNoRoads = 7,
        loadBadRoads = 8,
        loadNoStoneRoads = 9,
        loadBadStoneRoads = 10,
        loadNoHeights = 11,
        loadBadHeights = 12,
        loadNoDeposits = 13,
        loadBadDeposits = 14,
        loadNoStoneDeposits = 15,
        loadBadStoneDeposits = 16,
        loadNoClayDeposits = 17,
        loadBadClayDeposits = 18,
        loadNoLayers = 19,
        loadOldVersion = 20,
        // A layer block neither N * N bytes nor long enough for the old layout (past the level
        // load's own codes, 21 to 24).
        loadShortLayers = 25,
    };

    // The largest finite float: a cached value not computed yet.
    static constexpr float largestFloat = 3.4028235e38f;

    // A piece of 64 by 64 cells: its culling box over the corner heights and its point
    // indices, one per cell. Held by shared references; the box is written by updateBounds
    // only, the indices on the render thread only.
    class Patch {
    public:
        Patch(int32_t originX, int32_t originY, Landscape& landscape);
        ~Patch();
        Patch(const Patch&) = delete;
        Patch& operator=(const Patch&) = delete;

        // Grows the box over the 65 by 65 corner heights (never shrinks it: raised ground
        // stays inside). Any worker, one patch per worker.
        void updateBounds();
        // Render thread: builds and uploads the indices once.
        void buildIndices(RenderDevice& device);
        // Render thread: draws the patch's points when its box meets the camera's frustum.
        void render(RenderDevice& device, Camera& camera);
        // The cell indices the patch lists, row by row.
        std::vector<uint32_t> makeIndices() const;

        float boxMin[3];
        float boxMax[3];
        float boxExtents[3];
        float boxCenter[3];
        uint32_t indexCount = 0;
        bool indicesDirty = true;
        RefPtr<DataBuffer> indexBuffer;
        int32_t originX;
        int32_t originY;
        int32_t cellsPerSide = 64;
        Landscape& landscape;
    };

    Landscape(uint16_t size, uint32_t levelCode, uint32_t mountains);
    ~Landscape();
    Landscape(const Landscape&) = delete;
    Landscape& operator=(const Landscape&) = delete;

    HeightMap& getHeightMap() { return *heightMap; }
    const HeightMap& getHeightMap() const { return *heightMap; }
    uint16_t getLandSize() const { return size; }

    // ---- set-up (level thread) ----
    // A new level: deposits, quad orientation, slopes, then init.
    void initNew();
    // Patches (with their boxes), ambient occlusion and the GPU resources of the passes.
    void init();
    // The layer texture "LandSplat", made from layerMap on the first call.
    RefPtr<Texture>& getLayerTexture();

    // ---- derived maps ----
    // The nine tuning values of the deposit noise (a cell's amount is the noise times the
    // scale less the offset); the defaults are the shipped game parameters.
    struct DepositParams {
        DepositParams();
        // The game parameters "depositOreZoom" ... "depositClayOffset".
        static DepositParams fromGameConfig();
        float oreZoom = 1.0f, oreScale = 320.0f, oreOffset = 120.0f;
        float stoneZoom = 1.0f, stoneScale = 320.0f, stoneOffset = 100.0f;
        float clayZoom = 1.0f, clayScale = 320.0f, clayOffset = 110.0f;
    };
    // The three deposit maps by the game parameters, read once (the defaults without a game
    // configuration).
    void calcDeposits();
    void calcDeposits(const DepositParams& params);
    void initQuadsOrintation();
    // The quad bits of max(x0, 1) <= x < min(x1, N - 1), the same for y.
    void updateQuadOrientation(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void calculateNormals();
    // Sizes aoMap and posts one job per band of 8 rows; the caller waits for them.
    std::vector<std::shared_ptr<AsyncJob>> calculateAO();
    uint8_t getOreDeposit(uint32_t x, uint32_t y) const;
    uint8_t getStoneDeposit(uint32_t x, uint32_t y) const;
    uint8_t getClayDeposit(uint32_t x, uint32_t y) const;
    bool extractOreDeposit(uint32_t x, uint32_t y);
    bool extractStoneDeposit(uint32_t x, uint32_t y);
    bool extractClayDeposit(uint32_t x, uint32_t y);
    // Whether cell (x, y) is split along the diagonal (x + 1, y)-(x, y + 1) (its quad bit).
    bool getQuadOrientation(int32_t x, int32_t y) const;

    // ---- splatting ----
    uint8_t roadLayerAt(int32_t x, int32_t y) const;
    uint8_t computeLayer(int32_t x, int32_t y) const;
    // The layer of every cell from the splat rules, one job per row; blocks until done.
    void generateSplatting();
    // The layers of the plain-ground cells of the inclusive rectangle (clipped to the map).
    void refreshLayerZone(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Reads "cfg/splat.xml" and loads the process-wide layer arrays and water textures.
    static void loadTerrainMaterials();

    // ---- load and save ----
    int32_t load(LandscapeBlockSource& data);
    // Copies layerMap into the save buffer and returns N * N.
    uint32_t saveTextures();

    // ---- height-map generation hand-off ----
    // Level thread: posts the height map and waits until a frame has generated it.
    static void requestHeightMapGeneration(HeightMap& heightMap);
    // Main thread, every frame: serves a pending request (its dispatch in one frame, its
    // read-back in the next); false when none was pending.
    static bool finishHeightMapGeneration();

    // ---- block height ranges ----
    void updateBlockHeightRange(int bx, int by);

    // ---- queries ----
    float getCellHeight(int x, int y) const;
    float getHeight(float x, float y) const;
    const float* getHeights() const;
    uint8_t getSlope(float x, float y) const;
    uint8_t getAO(float x, float y) const;
    // The layer byte of a cell; 0 outside the map.
    uint8_t getLayer(int x, int y) const;

    // ---- edits (any thread; rectangles inclusive unless said otherwise) ----
    void setCellHeight(int x, int y, float height);
    void extrudeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float delta, float low, float high);
    // values: one height per cell of the rectangle, row by row; missing values leave cells.
    void setHeightRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<float>& values);
    // Upper ends excluded.
    void updateSlopeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The rectangle is clipped to the map.
    void setLayerRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t layer);
    void setRoadType(int x, int y, uint8_t kind);
    void clearRoadTypes();
    void updateRoadLayer(int x, int y);
    // The kind (1 to 4) last given to the cell by setRoadType; 0 for none.
    uint8_t getRoadType(int x, int y) const;
    // The cells whose last kind is kind, in the order they got it.
    std::vector<uint32_t> getRoadCells(uint8_t kind) const;
    // Whether the four corner vertices of a cell (x + y * side) are all in bits: a road cell of
    // a saved road block.
    static bool hasAllCorners(const CellBits& bits, size_t cell, size_t side);
    // Held by the render thread around its uploads of heights and layers, and by every
    // height and layer edit: no upload reads a half-written edit.
    std::unique_lock<std::mutex> lockEdits() const { return std::unique_lock<std::mutex>(editMutex); }

    // ---- the buildings' ground patches (render thread) ----
    bool loadPatchShaders();
    // Starts on the workers the compiles that loadPatchShaders asks for.
    static void startPatchShadersAhead(ShadersAhead& ahead);
    const RefPtr<DataBuffer>& getPatchIndices(uint32_t cells);
    RefPtr<VertexShader> patchVertexShader;
    RefPtr<PixelShader> patchPixelShader1;
    RefPtr<PixelShader> patchPixelShader2;

    // ---- members ----
    int32_t blockCount;
    std::vector<HeightRange> blockHeightRanges;
    bool layerMapChanged = false;
    RefPtr<VertexShader> landVS;
    RefPtr<GeometryShader> landGS;
    RefPtr<PixelShader> landPS;
    uint16_t size;
    std::vector<uint8_t> layerMap;
    RefPtr<Texture> layerTexture;
    int32_t grassMapOriginX = 2147483647;
    int32_t grassMapOriginZ = 2147483647;
    RefPtr<Texture> grassHeightTexture;
    // The bytes last uploaded into grassHeightTexture, row by row.
    std::vector<uint8_t> grassWindowBytes;
    std::unique_ptr<HeightMap> heightMap;
    CellBits quadOrientation;
    RefPtr<Texture> heatMapTexture;
    RefPtr<DataBuffer> waterVB;
    RefPtr<DataBuffer> waterTessIB;
    // The scene depth as the water pass found it: the water shader reads it while the depth
    // itself is bound for the pass's depth test.
    RefPtr<Texture> waterDepthCopy;
    // The ground over the water's patches; with cullHiddenWater the water pass leaves out the
    // patches the terrain hides and counts them in hiddenWaterPatches.
    WaterCover waterCover;
    bool cullHiddenWater = true;
    uint32_t hiddenWaterPatches = 0;
    std::vector<uint8_t>* oreDeposits = nullptr;
    std::vector<uint8_t>* stoneDeposits = nullptr;
    std::vector<uint8_t>* clayDeposits = nullptr;
    std::vector<uint8_t> slopeMap;
    std::vector<int8_t> aoMap;
    std::vector<std::shared_ptr<Patch>> patches;
    bool pigmentMapDirty = true;
    RefPtr<VertexShader> pigmentVS;
    RefPtr<PixelShader> pigmentPS;
    RefPtr<Texture> pigmentTexture;
    RefPtr<PixelShader> simplePS;
    RefPtr<PixelShader> heatMapPS;
    RefPtr<PixelShader> heatMap2PS;
    float lastRadiusCenterX = -3.4028235e38f;
    float lastRadiusCenterZ = -3.4028235e38f;
    float lastRadius = -3.4028235e38f;
    RefPtr<PixelShader> radiusPS;
    RefPtr<DataBuffer> radiusIndices;
    RefPtr<DataBuffer> radiusConstants;
    RefPtr<VertexShader> groundVS;
    RefPtr<PixelShader> groundPS;
    RefPtr<PixelShader> groundTiledPS;
    RefPtr<BlendState> alphaBlendState;
    RefPtr<BlendState> alphaBlendKeepState;
    RefPtr<Texture> paramsTexture;
    RefPtr<PixelShader> fogPS;
    RefPtr<VertexShader> fogVS;
    RefPtr<PixelShader> waterPS;
    RefPtr<VertexShader> waterVS;
    RefPtr<HullShader> waterHighHS;
    RefPtr<HullShader> waterMediumHS;
    RefPtr<HullShader> waterLowHS;
    RefPtr<DomainShader> waterDS;
    RefPtr<RasterState> cullBackState;
    RefPtr<RasterState> cullFrontState;
    RefPtr<RasterState> cullNoneState;
    mutable std::mutex mutex;
    CellBits roadCells;
    CellBits stoneRoadCells;
    CellBits plannedRoadCells;
    CellBits plannedStoneRoadCells;
    // The grass-blade renderers by grass block size (16, 8, 4), made and freed by the grass
    // code.
    std::map<uint32_t, std::unique_ptr<BladeGrassRender>> grassRenders;

    // Process-wide: the layer arrays, the water textures and the splat rules.
    static RefPtr<Texture>& albedoArray;
    static RefPtr<Texture>& normalArray;
    static RefPtr<Texture>& waterFoamTexture;
    static RefPtr<Texture>& iceTexture;
    static RefPtr<Texture>& noiseTexture;
    static RefPtr<Texture>& waterNormalTexture;
    static std::vector<SplatRule> splatRules;

    // The source text of a terrain shader file for this land: "#define LAND_WIDTH N" in front.
    std::string landSource(const wchar_t* file) const;
    // The 2048 x 2048 pigment target: typeless, with sRGB render-target and shader views.
    static RefPtr<Texture> createPigmentTarget();
    // The params bytes of init (four per cell); draws three randoms per cell.
    std::vector<uint8_t> buildParams();
    // The water grid (66049 vertices of four floats) and its patch indices (4 per quad).
    static std::vector<float> buildWaterVertices();
    static std::vector<uint32_t> buildWaterPatchIndices();

    // ---- the terrain, overlay, water, fog and pigment passes (render thread) ----
    // The terrain with pixel shading (shade non-zero; far patches read the pigment map) or
    // depth only; cullBack picks the back- or front-culling raster state.
    void render(Camera& camera, int shade, bool cullBack);
    // The value overlay over the visible terrain: the building tool's map or, with
    // consumption, the consumption heat map.
    void drawHeatMap(Camera& camera, bool consumption);
    // Replaces the whole overlay texture with N * N bytes, row by row.
    void updateHeatMapTexture(const uint8_t* values);
    // Uploads layerMap into the layer texture when it changed.
    void updateSplatTexture(RenderDevice& device);
    // The water plane through the hull shader of the water quality; pending height changes
    // are uploaded first.
    void renderWater();
    // The fog quad over the scene depth.
    void renderFog();
    // Draws the top-down colour map of the terrain when it is due.
    void renderPigmentMap(const boost::shared_ptr<RenderDevice>& device);
    // The patches whose boxes meet the camera's frustum, nearest box centre first; the boxes
    // over corners that height edits changed grow over them first. Render thread.
    std::vector<std::shared_ptr<Patch>> visiblePatches(const Camera& camera);
    // Whether the boxes of the terrain patches over the cells between corners x0, z0 and x1, z1
    // hold those cells' corners, so that the terrain pass draws every one the view meets. Under
    // the edit lock.
    bool boxesHoldCorners(int32_t x0, int32_t z0, int32_t x1, int32_t z1) const;
    // Squared distance beyond which a patch is shaded from the pigment map (384 cells).
    static constexpr float farShadingDistanceSq = 147456.0f;

    // ---- grass and the radius ring (the terrain passes) ----
    // Draws the grass blocks of the grass quality around the camera, with the world renderer's
    // wind texture as "windNormal"; "Off" returns at once.
    // grassMap: the map's byte map "grassHeight", N * N.
    void renderGrass(const boost::shared_ptr<RenderDevice>& device, const Camera* camera,
                     const std::vector<uint8_t>* grassMap);
    // Rebuilds the ring when centre or radius changed (a ring too large for the index buffer is
    // cut, with one level-2 line) and draws it over the terrain with device 0.
    void renderRadius(const D3DXVECTOR2& centre, float radius, const D3DXVECTOR4& colour);

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < size && y < size; }
    // The slope byte of an angle to the vertical in degrees, 90 less it truncated; 0 for an
    // angle that is no number (heights that are not all numbers).
    static uint8_t slopeByte(double degrees);
    // The index of the cell holding point (x, y), both truncated toward zero; false off the map.
    bool cellAt(float x, float y, size_t& index) const;
    // Every block's range to be worked out again; under editMutex, as the grass pass reads them.
    void markBlockRangesStale();
    // Adds the corners x0..x1, y0..y1 (inside the map) to those the patches' boxes have not
    // grown over yet. Under editMutex.
    void noteEditedHeights(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void setBit(CellBits& bits, size_t i) { bits[i >> 5] |= 1u << (i & 31); }
    static bool testBit(const CellBits& bits, size_t i) { return (bits[i >> 5] >> (i & 31)) & 1u; }
    uint8_t computeLayer(int32_t x, int32_t y, size_t ruleCount) const;
    void createShaders();
    void createStates();
    // The grass-blade renderers of the three block sizes (with a device only).
    void createGrassRenders();
    // Resizes a per-cell array; a failure writes the checked-resize line and stops.
    template <class Array> static void checkedResize(Array& array, size_t count, const char* context);

    RefPtr<DataBuffer> patchIndices;
    uint32_t patchIndexCells = 0;
    bool patchShadersTried = false;
    // The kind each cell last got from setRoadType (under mutex).
    std::vector<uint8_t> roadKinds;
    std::vector<uint32_t> roadLists[4];
    // setRoadType without the layers, under mutex: the cell's vertex leaves every road set, its
    // four corners join the kind's, and the kind is kept; false for a border cell.
    bool markRoadCell(int x, int y, uint8_t kind);
    // The bits and the kind of markRoadCell, without the kinds' lists.
    bool markRoadBits(int x, int y, uint8_t kind);
    // markRoadCell for each (cell, kind 1-4) in order, under mutex, with the kinds' lists
    // rebuilt once at the end: the same bits, kinds and list order in time linear in the cells.
    void markRoadCells(const std::vector<std::pair<uint32_t, uint8_t>>& marks);
    mutable std::mutex editMutex;
    // The patches, by place (rows of (N + 63) / 64), over corners whose heights changed since
    // visiblePatches last grew their boxes; under editMutex.
    std::vector<uint8_t> editedPatches;
    bool patchesEdited = false;
};

// Game milliseconds added up since a grass height window was last filled (all landscapes;
// render thread).
extern uint64_t grassRefreshTime;

// The radius ring's cells and count, kept between calls for the whole program.
extern std::vector<uint32_t> radiusRing;
extern uint32_t radiusRingCount;

// The landscape's index buffers.
extern DynamicIBPool landscapeIndexPool;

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

// Releases the six textures in the order above, then the heat map, then the patch index
// buffers kept for reuse (their device may go next).
void releaseLandscapeTextures();

// The heat-map overlay "TexHeatMap": one unsigned-normalised byte per cell, N by N. Any thread
// hands new values in; the render thread uploads the latest ones (uploadHeatMapTexture).
extern RefPtr<Texture> landscapeHeatMap;
// Keeps a copy of size * size bytes, row by row, for the next upload.
void updateHeatMapTexture(const std::vector<uint8_t>& values, uint16_t size);
// The last values handed in and their size (0 before any).
std::vector<uint8_t> heatMapValues(uint16_t& size);
// On the render thread: makes "TexHeatMap" for the size (again when the size changed) or
// replaces its content, when new values wait; false when nothing was uploaded.
bool uploadHeatMapTexture(const boost::shared_ptr<RenderDevice>& device);

// The per-cell layer bytes of a save: 8 MiB, made with the process and never freed.
constexpr size_t layerSaveBufferSize = 8388608;
extern uint8_t* const layerSaveBuffer;

} // namespace QNL
