#include "engine/scene/RenderQueue.h"

#include <algorithm>
#include <cstring>

namespace QNL {

RenderQueueItem* RenderQueue::add() {
    if (itemCount >= capacity)
        return nullptr;
    RenderQueueItem* item = &items_[itemCount++];
    std::memset(item, 0, offsetof(RenderQueueItem, instanceData));
    return item;
}

void RenderQueue::sortByBatchKey() {
    std::stable_sort(items_.get(), items_.get() + itemCount, RenderQueueItem::batchKeyLess);
}

} // namespace QNL
