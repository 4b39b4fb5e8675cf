// A culling job's private staging buffer in front of one render queue: items are filled here
// and reach the queue in runs of batchSize with one atomic reservation and one copy. The
// pass is the queue's when the batch is made. The destructor flushes what is left.
//
// Threads: belongs to one job; not shared.
#pragma once

#include "engine/scene/RenderQueue.h"

#include <cstdint>
#include <memory>

namespace QNL {

class RenderQueueBatch {
public:
    static constexpr uint32_t batchSize = 1488;

    explicit RenderQueueBatch(RenderQueue& target);
    ~RenderQueueBatch();
    RenderQueueBatch(const RenderQueueBatch&) = delete;
    RenderQueueBatch& operator=(const RenderQueueBatch&) = delete;

    // As RenderQueue::addMesh, into the batch; a full batch goes to the queue at once.
    template <class Materials>
    void addMesh(const TriMesh* mesh, const Materials& materials, const InstanceRecord& instance) {
        if (!mesh)
            return;
        const auto& subMeshes = mesh->subMeshes();
        for (size_t s = 0; s < subMeshes.size(); ++s) {
            const uint32_t id = subMeshes[s].materialId;
            if (id >= RenderQueue::materialSlots || !materials[id])
                continue;
            RenderQueue::fillItem(items[count++], *mesh, s, *materials[id], pass, instance);
            if (count == batchSize) {
                queue.addRange(items.get(), items.get() + batchSize);
                count = 0;
            }
        }
    }
    // Hands the staged items to the queue.
    void flush();

    std::unique_ptr<RenderItem[]> items;
    RenderQueue& queue;
    uint32_t pass;
    uint32_t count = 0;
};

} // namespace QNL
