// The draws of one camera in one frame: a fixed array of capacity items, filled by the
// culling jobs (one item per drawable sub-mesh of a visible brush), sorted by key and drawn
// by RenderDevice::drawRenderQueue as one instanced draw per run of equal keys. Queues are
// made once with all their items and recycled through RenderQueuePool; between uses only
// count says how many items are valid.
//
// Threads: any number of jobs fill one queue at once: single items reserve a slot with an
// atomic add on count and are written without a lock; runs (batch flushes) reserve with the
// same add under mutex. Sorting and drawing run after every filling job is done.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/scene/InstanceRecord.h"
#include "engine/scene/RenderItem.h"
#include "engine/scene/TriMesh.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace QNL {

class Material;

class alignas(16) RenderQueue {
public:
    static constexpr uint32_t capacity = 119156;
    // Material slots of a prefab level; a sub-mesh takes the slot of its material id.
    static constexpr uint32_t materialSlots = 24;

    RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    void setPass(uint32_t index) { pass = index; }
    uint32_t getPass() const { return pass; }
    void clear() { count.store(0); }

    // One item per sub-mesh that has a material in its slot of materials (24 slots, indexed
    // by material id; anything indexable whose entries test false when empty); no mesh adds
    // nothing. Safe from several threads at once. Stops with "Too many meshes to render
    // (idx=" when the queue is full.
    template <class Materials>
    void addMesh(const TriMesh* mesh, const Materials& materials, const InstanceRecord& instance) {
        if (!mesh)
            return;
        const auto& subMeshes = mesh->subMeshes();
        for (size_t s = 0; s < subMeshes.size(); ++s) {
            const uint32_t id = subMeshes[s].materialId;
            if (id >= materialSlots || !materials[id])
                continue;
            fillItem(items_[reserveOne()], *mesh, s, *materials[id], pass, instance);
        }
    }
    // Appends a run of finished items in one step; stops with "Too many meshes to render ("
    // when they do not fit.
    void addRange(const RenderItem* first, const RenderItem* last);

    // The item for sub-mesh s of mesh drawn with material under a pass: key area zeroed.
    static void fillItem(RenderItem& item, const TriMesh& mesh, size_t s, const Material& material, uint32_t pass,
                         const InstanceRecord& instance);

    RenderItem* getItems() { return items_.get(); }
    const RenderItem* getItems() const { return items_.get(); }
    uint32_t size() const { return count.load(std::memory_order_acquire); }

    std::mutex mutex;
    std::atomic<uint32_t> count{0};
    // The material pass the items take their shaders from: 0 for shadow cameras and the
    // selection queue, 1 for the main view.
    uint32_t pass = 0;

private:
    uint32_t reserveOne();

    std::unique_ptr<RenderItem[]> items_;
};

// Orders items by key in place (unstable; introspective sort).
void sortRenderItems(RenderItem* first, RenderItem* last);
// Merges the key-ordered runs [first, middle) and [middle, last) into out; on equal keys the
// item of the first run goes first.
void mergeRenderItems(const RenderItem* first, const RenderItem* middle, const RenderItem* last, RenderItem* out);

} // namespace QNL
