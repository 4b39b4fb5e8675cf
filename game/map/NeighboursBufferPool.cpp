#include "game/map/NeighboursBufferPool.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace QNL {

namespace {

// Each buffer on cache lines of its own: the agent jobs on different workers write theirs
// for every agent, and packed buffers would share lines.
constexpr size_t bufferLine = 64;
constexpr size_t bufferStride = (sizeof(NeighboursBuffer) + bufferLine - 1) / bufferLine * bufferLine;

} // namespace

NeighboursBufferPool& NeighboursBufferPool::getInstance() {
    // Never destroyed: the buffers live as long as the program.
    static NeighboursBufferPool* pool = new NeighboursBufferPool();
    return *pool;
}

NeighboursBuffer* NeighboursBufferPool::acquire() {
    std::lock_guard<std::mutex> lock(mutex);
    NeighboursBuffer* buffer = nullptr;
    if (free.empty()) {
        buffer = new (::operator new(bufferStride, std::align_val_t{bufferLine})) NeighboursBuffer();
    } else {
        buffer = free.back();
        free.pop_back();
    }
    inUse.push_back(buffer);
    return buffer;
}

void NeighboursBufferPool::release(NeighboursBuffer* buffer) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!buffer)
        return;
    buffer->count = 0;
    const auto at = std::find(inUse.begin(), inUse.end(), buffer);
    if (at == inUse.end())
        return;
    inUse.erase(at);
    free.push_back(buffer);
}

size_t NeighboursBufferPool::inUseCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return inUse.size();
}

size_t NeighboursBufferPool::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return free.size();
}

} // namespace QNL
