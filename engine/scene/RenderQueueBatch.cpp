#include "engine/scene/RenderQueueBatch.h"

#include <vector>

namespace QNL {

namespace {

// The staging buffers of a thread's finished batches, kept for its next ones: every frame
// makes a batch per culling job. Each item is filled whole before it is used.
std::vector<std::unique_ptr<RenderItem[]>>& spareItems() {
    thread_local std::vector<std::unique_ptr<RenderItem[]>> spare;
    return spare;
}

std::unique_ptr<RenderItem[]> takeItems() {
    auto& spare = spareItems();
    if (spare.empty())
        return std::unique_ptr<RenderItem[]>(new RenderItem[RenderQueueBatch::batchSize]);
    std::unique_ptr<RenderItem[]> items = std::move(spare.back());
    spare.pop_back();
    return items;
}

} // namespace

RenderQueueBatch::RenderQueueBatch(RenderQueue& target) : items(takeItems()), queue(target), pass(target.pass) {}

RenderQueueBatch::~RenderQueueBatch() {
    flush();
    spareItems().push_back(std::move(items));
}

void RenderQueueBatch::flush() {
    if (count == 0)
        return;
    queue.addRange(items.get(), items.get() + count);
    count = 0;
}

} // namespace QNL
