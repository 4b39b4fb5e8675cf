// The items to draw in one pass, filled during a frame, sorted by batch key and handed to
// RenderDevice::drawRenderQueue. Holds at most capacity items. (Stand-in: storage, the
// fill step and the sort; the culling jobs that fill it come with the scene.)
#pragma once

#include "engine/scene/RenderQueueItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QNL {

class alignas(16) RenderQueue {
public:
    static constexpr size_t capacity = 119156;

    RenderQueue() : items_(new RenderQueueItem[capacity]) {}

    // Forgets the items; their storage is reused by later additions.
    void clear() { itemCount = 0; }

    // The next item with its key and the word after it zeroed, or null when full.
    RenderQueueItem* add();

    // Orders the items by batch key (stable), so equal keys lie next to each other.
    void sortByBatchKey();

    const RenderQueueItem* getItems() const { return items_.get(); }
    RenderQueueItem* getItems() { return items_.get(); }

    size_t itemCount = 0;

private:
    std::unique_ptr<RenderQueueItem[]> items_;
};

} // namespace QNL
