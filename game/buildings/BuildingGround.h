// The textured patch under a building: a mesh over the terrain cells of a rectangle whose
// vertices name landscape height-grid vertices (the ground pass reads the heights from the
// landscape's height texture) and carry a texture coordinate and a fading colour.
//
// Ownership: one per building at most, owned and deleted by the building.
// Threads: update, updateBounds and resetVertices run in the simulation step; buildVertexBuffer
// and draw run on the render thread. The ground's own mutex keeps the two sides apart.
#pragma once

#include <engine/core/RefPtr.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class DataBuffer;
class RenderDevice;
class Texture;

class BuildingGround {
public:
    // Texture-coordinate rules.
    enum Mode : int32_t { MODE_TILED = 0, MODE_FITTED = 1, MODE_NINE_SLICE = 2 };

    // One vertex of the vertex buffer.
    struct alignas(16) Vertex {
        float u = 0.0f;
        float v = 0.0f;
        // z * landscape size + x.
        uint32_t index = 0;
        // ARGB: 0x00FFFFFF with the high byte of fade as alpha.
        uint32_t color = 0;
    };

    // The largest fade, full visibility.
    static constexpr int32_t fadeFull = 0xFFFF;
    // The fade speed, per ms, of a ground fading in.
    static constexpr int32_t fadeInSpeed = 60;

    // cells: x0, z0, x1, z1 inclusive.
    BuildingGround(float angle, const std::wstring& textureName, const int32_t (&cells)[4]);
    ~BuildingGround();
    BuildingGround(const BuildingGround&) = delete;
    BuildingGround& operator=(const BuildingGround&) = delete;

    // Living ground objects, for the object counters.
    static std::atomic<uint64_t> groundCounter;

    // The fade step over ms of game time.
    void update(uint32_t ms);
    // Extends the bounding box by the landscape heights of the covered vertices.
    void updateBounds();
    // After the terrain under the ground changed: the next draw regenerates the vertices.
    void resetVertices();
    // Render thread: rebuilds the vertices (when needed, turned by angle) and writes the
    // buffer while dirty; an invisible ground releases its buffer and vertices.
    void buildVertexBuffer(RenderDevice& device, float angle);
    // Render thread: one indexed draw of six indices per cell with the pass's index buffer.
    void draw(RenderDevice& device);

    // Starts the fade-out.
    void fadeOut() { setFadeSpeed(-fadeInSpeed); }
    void setFade(int32_t value);
    void setFadeSpeed(int32_t value);
    int32_t getFade() const;
    int32_t getFadeSpeed() const;
    // The alpha byte of the vertex colour.
    uint32_t getAlpha() const { return static_cast<uint32_t>(getFade()) >> 8 & 0xFFu; }
    // Faded out, or never faded in and not fading in.
    bool isFadedOut() const;
    bool isDirty() const;
    // A copy of the vertices (empty until the first visible build).
    std::vector<Vertex> getVertices() const;
    const RefPtr<DataBuffer>& getVertexBuffer() const { return vertexBuffer; }

    // The texture coordinate of corner (X, Z).
    void textureCoordinate(int32_t x, int32_t z, float c, float s, float& u, float& v) const;
    // The nine-slice coordinate of corner line k of n lines.
    static float nineSlice(int32_t k, int32_t n);

    float angle;
    int32_t originX = 0;
    int32_t originZ = 0;
    int32_t tileCells = 0;
    int32_t mode = MODE_FITTED;
    float width = 0.0f;
    float length = 0.0f;
    float centerX = 0.0f;
    float centerZ = 0.0f;
    D3DXVECTOR3 boundsMin;
    D3DXVECTOR3 boundsMax;
    D3DXVECTOR3 boundsHalf{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 boundsCenter{0.0f, 0.0f, 0.0f};
    int32_t cells[4];
    std::wstring textureName;
    std::wstring secondTextureName;
    RefPtr<Texture> texture;
    RefPtr<Texture> secondTexture;

private:
    void generateVertices(float angle);
    void releaseVertexBuffer();

    mutable std::mutex mutex;
    int32_t fade = 0;
    int32_t fadeSpeed = fadeInSpeed;
    RefPtr<DataBuffer> vertexBuffer;
    std::vector<Vertex> vertices;
    bool dirty = true;
};

} // namespace QNL
