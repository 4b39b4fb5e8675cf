#include "engine/scene/RenderQueueBatch.h"

namespace QNL {

RenderQueueBatch::RenderQueueBatch(RenderQueue& target)
    : items(new RenderItem[batchSize]), queue(target), pass(target.pass) {}

RenderQueueBatch::~RenderQueueBatch() { flush(); }

void RenderQueueBatch::flush() {
    if (count == 0)
        return;
    queue.addRange(items.get(), items.get() + count);
    count = 0;
}

} // namespace QNL
