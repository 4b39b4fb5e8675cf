// The process-wide pool of render queues: the frame takes one per culled camera and gives
// them all back at the end of the frame. It grows to the most queues used at once and never
// shrinks; queues are freed only with the pool.
//
// Threads: one mutex over both lists; the frame driver calls it on the main thread.
#pragma once

#include "engine/core/TheSingleton.h"
#include "engine/scene/RenderQueue.h"

#include <mutex>
#include <vector>

namespace QNL {

class RenderQueuePool : public TheSingleton<RenderQueuePool> {
public:
    RenderQueuePool() = default;
    ~RenderQueuePool();
    RenderQueuePool(const RenderQueuePool&) = delete;
    RenderQueuePool& operator=(const RenderQueuePool&) = delete;

    // The last free queue (a new one when none is free), emptied; its pass is what it last
    // held.
    RenderQueue* acquire();
    // Gives a queue back; one the pool did not hand out stops with "item not owned by this
    // pool".
    void release(RenderQueue* queue);

    size_t freeCount();
    size_t usedCount();

private:
    std::mutex mutex;
    std::vector<RenderQueue*> free;
    std::vector<RenderQueue*> inUse;
};

} // namespace QNL
