// Many copies of one prefab drawn without the scene and the render queues: the owner keeps
// the copies' instance records; for each camera that should see them it calls cull (frustum
// test with twice the level-0 mesh's sphere, level of detail by squared distance from the
// camera's lodPosition) and then flush (one instanced draw per sub-mesh per level, the
// records copied into a buffer of the "instancedVB" pool). Owners test layerMask against the
// camera's before both.
//
// The prefab is read through PrefabLevels<PrefabT>: its level count, the level chosen for a
// squared distance, a level's mesh and its material slots, and the alpha-clip flag.
//
// Threads: no lock; the owner uses a batch from one render pass at a time.
#pragma once

#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/InstanceRecord.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/PrefabManager.h"
#include "engine/scene/TriMesh.h"

#include "engine/render/DataBuffer.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <cstdint>
#include <vector>

namespace QNL {

class DataBuffer;
class Material;
class RenderDevice;

// How batches and culling read a prefab: the members of a loaded prefab by default (lods,
// lodCount, selectLod, lodMesh, lodMaterials, the level-0 mesh's sphereRadius, hasAlphaClip).
template <class PrefabT> struct PrefabLevels {
    using Level = std::remove_reference_t<decltype(std::declval<const PrefabT&>().lods[0])>;
    static float boundRadius(const PrefabT& prefab) {
        return prefab.lods[0].lodMesh ? prefab.lods[0].lodMesh->sphereRadius : 0.0f;
    }
    static const Level* select(const PrefabT& prefab, float distanceSq) {
        return &prefab.lods[prefab.selectLod(distanceSq)];
    }
    static const TriMesh* mesh(const Level& level) { return level.lodMesh.get(); }
    static const auto& materials(const Level& level) { return level.lodMaterials; }
    static bool hasAlphaClip(const PrefabT& prefab) { return prefab.hasAlphaClip; }
};

// Draws one run of count copies of a level: binds the buffer as vertex stream 1, then for
// each sub-mesh with a material in its slot, the material and one instanced draw.
void drawInstancedSlots(RenderDevice* device, const TriMesh& mesh, const Material* const* materials, uint32_t count,
                        const RefPtr<DataBuffer>& buffer);
// Copies the records of the run into a buffer of the "instancedVB" pool (48 bytes each) and
// calls draw with it; a refused mapping draws nothing. The buffer goes back to the pool
// either way.
template <class Draw>
void drawInstancedRun(RenderDevice* device, const InstanceRecord* const* records, uint32_t count, Draw draw);

template <class PrefabT> class BasicInstanceBatch {
public:
    using Levels = PrefabLevels<PrefabT>;
    using Level = typename Levels::Level;
    struct Visible {
        uint32_t instance;
        const Level* level;
    };

    explicit BasicInstanceBatch(PrefabT* prefabOfCopies = nullptr) : prefab(prefabOfCopies) {}

    // Rebuilds visible for the camera.
    void cull(const Camera& camera) {
        visible.clear();
        if (!prefab)
            return;
        const float radius = 2.0f * Levels::boundRadius(*prefab);
        for (uint32_t i = 0; i < static_cast<uint32_t>(instances.size()); ++i) {
            const float* centre = instances[i].translation;
            if (!testSphereInFrustum(camera.frustum, centre, radius))
                continue;
            const float dx = centre[0] - camera.lodPosition.x, dy = centre[1] - camera.lodPosition.y,
                        dz = centre[2] - camera.lodPosition.z;
            const Level* level = Levels::select(*prefab, dx * dx + dy * dy + dz * dz);
            if (level && Levels::mesh(*level))
                visible.push_back({i, level});
        }
    }
    // Draws visible, one group per level, under the device's current pass, state and camera;
    // without a device nothing is drawn.
    void flush(RenderDevice* device) {
        if (visible.empty() || !device)
            return;
        std::sort(visible.begin(), visible.end(),
                  [](const Visible& a, const Visible& b) { return std::less<const Level*>()(a.level, b.level); });
        size_t first = 0;
        while (first < visible.size()) {
            size_t last = first + 1;
            while (last < visible.size() && visible[last].level == visible[first].level)
                ++last;
            drawGroup(device, *visible[first].level, first, last);
            first = last;
        }
    }
    // Draws the entries first .. last - 1 of visible, which share level.
    void drawGroup(RenderDevice* device, const Level& level, size_t first, size_t last) {
        const uint32_t n = static_cast<uint32_t>(last - first);
        if (n == 0)
            return;
        std::vector<const InstanceRecord*> run(n);
        for (uint32_t k = 0; k < n; ++k)
            run[k] = &instances[visible[first + k].instance];
        drawInstancedRun(device, run.data(), n,
                         [&](const RefPtr<DataBuffer>& buffer) { drawLevel(device, level, buffer, n); });
    }
    // Binds the buffer and draws each sub-mesh of the level's mesh count times (drawInstancedSlots).
    void drawLevel(RenderDevice* device, const Level& level, const RefPtr<DataBuffer>& buffer, uint32_t count) const {
        const auto& materials = Levels::materials(level);
        const Material* slots[24] = {};
        for (uint32_t i = 0; i < 24; ++i)
            slots[i] = materials[i] ? &*materials[i] : nullptr;
        drawInstancedSlots(device, *Levels::mesh(level), slots, count, buffer);
    }
    bool hasAlphaClip() const { return prefab && Levels::hasAlphaClip(*prefab); }

    PrefabT* prefab = nullptr;
    std::vector<InstanceRecord> instances;
    std::vector<Visible> visible;
    uint32_t layerMask = 0xFFFFFFFFu;
    // Set by owners that rebuilt instances; the batch does not read it.
    uint8_t dirty = 0;
};

using InstanceBatch = BasicInstanceBatch<ModelPrefab>;

// Takes a buffer of the "instancedVB" pool for count records into buffer and fills it through
// a discarding map; false when the map failed (the buffer is still to be released).
bool fillInstanceBuffer(RenderDevice* device, const InstanceRecord* const* records, uint32_t count,
                        RefPtr<DataBuffer>& buffer);
void releaseInstanceBuffer(RefPtr<DataBuffer>& buffer);

template <class Draw>
void drawInstancedRun(RenderDevice* device, const InstanceRecord* const* records, uint32_t count, Draw draw) {
    RefPtr<DataBuffer> buffer;
    if (fillInstanceBuffer(device, records, count, buffer))
        draw(buffer);
    if (buffer)
        releaseInstanceBuffer(buffer);
}

} // namespace QNL
