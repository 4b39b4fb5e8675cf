#include "engine/scene/RenderQueuePool.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace QNL {

RenderQueuePool::~RenderQueuePool() {
    for (RenderQueue* queue : free_)
        delete queue;
    for (RenderQueue* queue : used_)
        delete queue;
}

RenderQueue* RenderQueuePool::acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    RenderQueue* queue;
    if (free_.empty()) {
        queue = new RenderQueue();
    } else {
        queue = free_.back();
        free_.pop_back();
    }
    used_.push_back(queue);
    return queue;
}

void RenderQueuePool::release(RenderQueue* queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(used_.begin(), used_.end(), queue);
    if (found == used_.end()) {
        QLOG(3) << "item not owned by this pool";
        return;
    }
    used_.erase(found);
    free_.push_back(queue);
}

size_t RenderQueuePool::freeCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

size_t RenderQueuePool::usedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return used_.size();
}

} // namespace QNL
