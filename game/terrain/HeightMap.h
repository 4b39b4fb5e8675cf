// The terrain heights of a level: size x size float samples, row by row (sample (x, y) at
// x + y * size, world X = x, world Z = y, one metre apart), with the GPU textures made from
// them, the generation of a new landscape on the GPU, the landing search and the ray test.
//
// Threads: getHeight is read by every thread without a lock; the GPU operations run on the
// main thread only (loadMap takes the render lock around its transfer).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/shared_ptr.hpp>

#include <plat/d3dx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class ComputeShader;
class DataBuffer;
class RenderDevice;
class ShadersAhead;
class UserMap;

// The process-wide Perlin lookup textures, made on first use on the main thread.
extern RefPtr<Texture> texPerlinPerm; // "TexPerlinPerm"
extern RefPtr<Texture> texPerlinGrad; // "TexPerlinGrad"

// The process-wide Perlin textures, made on the first call.
RefPtr<Texture> getPerlinPermTexture();
RefPtr<Texture> getPerlinGradTexture();
// The texels of the Perlin textures (256 x 256, four bytes R, G, B, A each, row 0 first).
constexpr size_t perlinPixelBytes = 256 * 256 * 4;
void buildPerlinPermData(uint8_t* pixels);
void buildPerlinGradData(uint8_t* pixels);
// Copies texels (0, 0) .. (size - 1, size - 1) of slice 0 of source into destination.
void copyTextureRegion(const RefPtr<Texture>& destination, const RefPtr<Texture>& source, uint32_t size,
                       const boost::shared_ptr<RenderDevice>& device);

// 20 with the initial buildings, else 8.
float getLandingAreaSize(bool withInitialBuildings);
// The segment p0..p1 against the triangle a, b, c; edges count as inside.
bool intersectSegmentTriangle(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& a,
                              const D3DXVECTOR3& b, const D3DXVECTOR3& c, D3DXVECTOR3& out);

class HeightMap {
public:
    HeightMap(uint32_t size, uint32_t generationCode, int32_t mountainsType);
    ~HeightMap();
    HeightMap(const HeightMap&) = delete;
    HeightMap& operator=(const HeightMap&) = delete;

    // --- heights ---
    void init(uint32_t size, uint32_t generationCode, int32_t mountainsType);
    void loadMap(const UserMap& userMap);
    // Bilinear height; -10 outside 0 <= x, y < size - 1.
    float getHeight(float x, float y) const;
    uint16_t getSize() const { return size; }
    uint32_t getGenerationCode() const { return generationCode; }
    int32_t getMountainsType() const { return mountainsType; }
    std::vector<float>& getHeights() { return heights; }
    const std::vector<float>& getHeights() const { return heights; }
    // The stored sample (x, y); -10 outside the map.
    float getSample(int x, int y) const;

    // --- landing ---
    // The start cell; reseeds the generator with the map code.
    void findLandingPoint(float areaSize, int32_t& x, int32_t& y);
    void flattenLandingArea(int32_t x, int32_t y, int32_t radius);
    bool checkTerritory(int32_t x, int32_t y);
    uint32_t nextRandom();

    bool intersectRay(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DXVECTOR3& out) const;

    // --- GPU (main thread) ---
    // The common description of the height map's textures (size x size, one mip).
    D3D11_TEXTURE2D_DESC getTextureDesc() const;
    RefPtr<Texture> createHeightmapTexture();
    RefPtr<Texture> createFlowMapTexture();
    RefPtr<Texture> createDistanceFieldTexture();
    RefPtr<Texture> createStagingTexture();
    // Creates the three distance-field shaders once; true when all three exist. Any thread
    // while no frame updates this map (the level thread makes them before its first frame).
    bool createShaders();
    // True when the three distance-field shaders exist.
    bool hasDistanceFieldShaders() const { return distanceShader && distanceStartShader && flowShader; }
    // Upload (CPU heights into the staging texture) or download through the staging texture,
    // row by row; false (logged "Heightmap copy FAILED!") when it cannot be mapped.
    bool transferStaging(uint32_t width, bool upload, const boost::shared_ptr<RenderDevice>& device);
    // Uploads changed heights and advances the water distance field; once per frame.
    void updateGPU(const boost::shared_ptr<RenderDevice>& device);
    // The frame's update: updateGPU, remembered for the frame's later update.
    void updateGPUForFrame(const boost::shared_ptr<RenderDevice>& device);
    // A later update in the same frame (the water's): after the frame's update only the
    // heights changed since are uploaded, so the field advances once a frame; otherwise
    // updateGPU.
    void updateGPUAgain(const boost::shared_ptr<RenderDevice>& device);
    // The propagation passes one frame runs on a field of this width: 16 up to a 512 map;
    // on larger maps as many as touch no more texels than 16 passes over a 512 map (at least
    // one), so that a frame's share stays bounded whatever the map's size.
    static int32_t distancePassesPerFrame(uint32_t width);
    // The water distance field the passes settle on for these heights (size x size, row by
    // row): 0 on land (height above 0), elsewhere the 8-neighbour distance in texels to the
    // nearest land (1 straight, 1.41421356 diagonal), 1e6 without any land. Any thread.
    static void computeDistanceField(const float* heights, uint32_t size, std::vector<float>& field);
    // The flow map the flow pass makes from that field, one texel of four 8-bit signed
    // normalised channels a value (x in the lowest byte). Any thread.
    static void computeFlowMap(const std::vector<float>& field, uint32_t size, std::vector<uint32_t>& flow);
    // Works the field and its flow map out for the current heights ahead of the frames (the
    // level thread, before the level is handed over). The next seeding uploads them in place
    // of the passes while the land and the water are where they were; either way they are
    // dropped then.
    void prepareDistanceField();
    bool hasPreparedDistanceField() const { return !preparedDistance.empty(); }
    // True with a device and the shader file: a compile ahead of the frame that would stop
    // the program is left to the frame, which reports it.
    static bool canCompileAhead(const wchar_t* shaderFile);
    // The generation's compute shader for this size, compiled unless it exists; any thread
    // (the level thread compiles it before it asks for the generation, so no frame does).
    void createHeightShader();
    // Starts on the workers the compiles that createHeightShader and createShaders ask for on
    // a land of that size.
    static void startShadersAhead(ShadersAhead& ahead, uint16_t size);
    // Generates the heights on the GPU from the map code and reads them back.
    void generate(const boost::shared_ptr<RenderDevice>& device);
    // The two halves of generate: the dispatch that writes the height texture, then the copy
    // into the staging texture and the read-back into the heights.
    void dispatchGeneration(const boost::shared_ptr<RenderDevice>& device);
    void readBackGeneration(const boost::shared_ptr<RenderDevice>& device);
    const RefPtr<Texture>& getHeightTexture() const { return heightTexture; }
    const RefPtr<Texture>& getDistanceTexture() const { return distanceTexture; }
    const RefPtr<Texture>& getFlowMapTexture() const { return flowMapTexture; }
    int32_t getDistancePasses() const { return distancePasses; }
    // Counts the transfers between the heights and the GPU: while heightsChanged is false, the
    // heights of one count are the ones the terrain was drawn with since that transfer.
    uint64_t getHeightVersion() const { return heightVersion; }
    // Generation: the eight floats of the constant buffer "cbHeightGen"; the shader in use.
    void fillGenerationConstants(float (&constants)[8]) const;
    const RefPtr<ComputeShader>& getHeightShader() const { return heightShader; }

    // Set by whoever changes `heights` after the first upload / needs the distance field
    // recomputed; read and cleared by updateGPU.
    bool restartDistanceField = true;
    bool heightsChanged = true;

private:
    // The source texts of the generation and distance-field shaders for a land of that size.
    static std::string heightSource(uint16_t size);
    static std::string distanceFieldSource(uint16_t size);
    boost::random::mt19937 random{5489u};
    boost::random::uniform_int_distribution<uint32_t> randomRange{0, 65535};
    boost::random::uniform_int_distribution<uint32_t> angleRange{0, 359};
    std::vector<float> heights;
    RefPtr<Texture> heightTexture;
    RefPtr<Texture> stagingTexture;
    RefPtr<ComputeShader> heightShader;
    int32_t distancePasses = 0;
    RefPtr<Texture> flowMapTexture;
    RefPtr<Texture> distanceTexture;
    RefPtr<ComputeShader> distanceStartShader;
    RefPtr<ComputeShader> distanceShader;
    RefPtr<ComputeShader> flowShader;
    RefPtr<DataBuffer> generationConstants;
    void uploadChangedHeights(const boost::shared_ptr<RenderDevice>& device);
    // Uploads the prepared field and flow map into their textures when they still fit the
    // heights; false (and nothing uploaded) otherwise. Both are dropped in either case.
    bool uploadPreparedDistanceField(const RefPtr<Texture>& distance, uint32_t width,
                                     const boost::shared_ptr<RenderDevice>& device);
    // The field and flow map of prepareDistanceField, empty once used.
    std::vector<float> preparedDistance;
    std::vector<uint32_t> preparedFlow;

    uint64_t heightVersion = 0;
    // Set by updateGPUForFrame, cleared by updateGPUAgain.
    bool framePassesRan = false;
    uint16_t size = 0;
    uint32_t generationCode = 0;
    int32_t mountainsType = 0;
};

} // namespace QNL
