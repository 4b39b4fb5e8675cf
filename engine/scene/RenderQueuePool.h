// The render queues of the frames: free ones are reused, new ones made when none is free.
#pragma once

#include "engine/scene/RenderQueue.h"
#include "engine/core/TheSingleton.h"

#include <mutex>
#include <vector>

namespace QNL {

class RenderQueuePool : public TheSingleton<RenderQueuePool> {
public:
    RenderQueuePool() = default;
    ~RenderQueuePool();
    RenderQueuePool(const RenderQueuePool&) = delete;
    RenderQueuePool& operator=(const RenderQueuePool&) = delete;

    // A free queue, or a new one; it moves to the in-use list.
    RenderQueue* acquire();
    // Moves a queue that acquire handed out back to the free list.
    void release(RenderQueue* queue);

    size_t freeCount();
    size_t usedCount();

private:
    std::mutex mutex_;
    std::vector<RenderQueue*> free_;
    std::vector<RenderQueue*> used_;
};

} // namespace QNL
