#include "engine/scene/RenderQueuePool.h"

#include "engine/core/Log.h"

namespace QNL {

RenderQueuePool::~RenderQueuePool() {
    for (RenderQueue* queue : free)
        delete queue;
    for (RenderQueue* queue : inUse)
        delete queue;
}

RenderQueue* RenderQueuePool::acquire() {
    RenderQueue* queue;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (free.empty())
            free.push_back(new RenderQueue());
        queue = free.back();
        free.pop_back();
        inUse.push_back(queue);
    }
    queue->count.store(0);
    return queue;
}

void RenderQueuePool::release(RenderQueue* queue) {
    std::lock_guard<std::mutex> lock(mutex);
    size_t index = 0;
    while (index < inUse.size() && inUse[index] != queue)
        ++index;
    if (index == inUse.size())
        QLOG_STOP << "item not owned by this pool";
    std::swap(inUse[index], inUse.back());
    free.push_back(queue);
    inUse.pop_back();
}

size_t RenderQueuePool::freeCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return free.size();
}

size_t RenderQueuePool::usedCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return inUse.size();
}

} // namespace QNL
