// The fish that swim in the sea around the viewer: 4096 animated fish shared by the cells of a
// 128 x 128-cell window around the camera, one per second cell on both axes whose map fish bit
// is set, drawn as one instanced mesh.
//
// Threads: update runs in the map's fish job on a worker, render on the rendering side of the
// frame, setWindow in the frame job "CullFishes". They share only the dirty flag and the fish
// positions (the frame's job order keeps update and the rebuild in render apart).
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/DynamicVBPool.h"
#include "engine/scene/InstanceRecord.h"

#include <plat/d3dx.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace QNL {

class Camera;
class DataBuffer;
struct Frustum;
class Material;
class RenderDevice;
class TriMesh;

// One animated fish: a leg from `from` to `to` in the plane y = 0, x and z in [-2, 2).
struct SeaFish {
    SeaFish();
    // The next random target; the old one becomes the start. A leg shorter than 0.01 keeps the
    // old direction.
    void pickTarget();

    float phase = 0.0f;
    D3DXVECTOR3 from{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 to{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
};

class SeaFishRender {
public:
    static constexpr int32_t fishCount = 4096;
    static constexpr int32_t windowCells = 128;
    static constexpr int32_t noWindow = -2147483647;

    SeaFishRender();
    ~SeaFishRender();
    SeaFishRender(const SeaFishRender&) = delete;
    SeaFishRender& operator=(const SeaFishRender&) = delete;

    // Advances every fish (a leg takes 2 seconds) and marks the instances for a rebuild.
    void update(uint32_t elapsedMs);
    // Rebuilds the instances when marked (the window clipped to a map of `size` cells per side,
    // cells whose fish bit is set) and draws those whose model meets the device's bound
    // frustum; the mesh and material load on the first call.
    void render(RenderDevice& device);
    // Copies the instances whose sphere of radius reach about their place meets the frustum
    // (all of them for a negative reach) to the front of inView; returns their count.
    uint32_t cullInstances(const Frustum& frustum, float reach);
    // The radius about a record's place that holds the mesh's vertices; -1 while the mesh has
    // no sphere.
    static float meshReach(const TriMesh& mesh);
    const InstanceRecord& getInView(size_t index) const { return inView[index]; }
    // The instance records alone (no buffer), for a map of `size` cells per side.
    void rebuildInstances(uint32_t size);
    // The body of "CullFishes": the window's origin follows the camera's cell minus 64.
    void followCamera(const Camera& camera);

    const SeaFish& getFish(size_t index) const { return fishes[index]; }
    SeaFish& getFish(size_t index) { return fishes[index]; }
    int32_t getInstanceCount() const { return instanceCount; }
    const InstanceRecord& getInstance(size_t index) const { return instances[index]; }
    const RefPtr<DataBuffer>& getInstanceBuffer() const { return instanceBuffer; }
    bool isDirty() const { return dirty.load(); }

    int32_t windowX = noWindow;
    int32_t windowZ = noWindow;

private:
    void loadModel();

    std::array<SeaFish, fishCount> fishes;
    int32_t instanceCount = 0;
    std::array<InstanceRecord, fishCount> instances;
    // The instances the last cull kept, in their order.
    std::array<InstanceRecord, fishCount> inView;
    RefPtr<DataBuffer> instanceBuffer;
    RefPtr<TriMesh> mesh;
    RefPtr<Material> material;
    // The model is asked for once: a missing or damaged file is logged once, not every frame.
    bool modelRequested = false;
    std::atomic<bool> dirty{true};
    DynamicVBPool instancePool{"VBFishInstances"};
};

} // namespace QNL
