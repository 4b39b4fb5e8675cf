// The scene's pool of blocks: chunks of storage for 256 blocks each, cut into aligned cells
// linked through their unused mask tables while free. Chunks are freed only with the pool.
#pragma once

#include "engine/core/MemoryHolder.h"
#include "engine/scene/SceneBlocks.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace QNL {

class SceneBlockPool {
public:
    static constexpr uint32_t blocksPerChunk = 256;

    SceneBlockPool();
    ~SceneBlockPool();
    SceneBlockPool(const SceneBlockPool&) = delete;
    SceneBlockPool& operator=(const SceneBlockPool&) = delete;

    // A block, carving a new chunk when none is free; the caller holds mutex.
    SceneBlocks* allocateUnlocked();
    // Gives a block back to the front of the free list; takes mutex itself.
    void release(SceneBlocks* block);
    // Cuts size bytes from p into linked blocks in address order; the number made.
    uint32_t carveChunk(void* p, uint32_t size);

    uint32_t getHandedOut() const { return handedOut; }

    std::mutex mutex;

private:
    static SceneBlocks* next(SceneBlocks* block);

    std::function<uint32_t()> chunkSize;
    MemoryHolder chunks;
    SceneBlocks* freeList = nullptr;
    uint32_t handedOut = 0;
};

} // namespace QNL
