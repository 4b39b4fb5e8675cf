#include "engine/scene/SceneBlockPool.h"

#include <cstring>
#include <new>

namespace QNL {

// A 32-bit link cannot hold an address on a 64-bit build: a free block keeps the address of
// the next free one in its (unused) mask table, and its link word is 1 while it is free.
static_assert(sizeof(SceneBlocks) >= sizeof(void*) + 8, "a block holds its free-list pointer");

// Cells start on the block's own alignment (8 bytes: it holds pointers), not just on 4 bytes.
constexpr uintptr_t cellAlignment = alignof(SceneBlocks);

SceneBlockPool::SceneBlockPool() : chunkSize([] { return uint32_t(sizeof(SceneBlocks) * blocksPerChunk); }) {}

SceneBlockPool::~SceneBlockPool() {
    chunks.freeBlocks();
}

SceneBlocks* SceneBlockPool::next(SceneBlocks* block) {
    SceneBlocks* following = nullptr;
    std::memcpy(&following, block->masks, sizeof(following));
    return following;
}

SceneBlocks* SceneBlockPool::allocateUnlocked() {
    if (!freeList) {
        const uint32_t size = chunkSize();
        carveChunk(chunks.AllocNewBlock(size), size);
        if (!freeList)
            return nullptr;
    }
    SceneBlocks* block = freeList;
    freeList = next(block);
    block->link = 0;
    ++handedOut;
    return block;
}

void SceneBlockPool::release(SceneBlocks* block) {
    std::lock_guard<std::mutex> lock(mutex);
    block->link = 1;
    std::memcpy(block->masks, &freeList, sizeof(freeList));
    freeList = block;
    --handedOut;
}

uint32_t SceneBlockPool::carveChunk(void* p, uint32_t size) {
    auto* at = static_cast<uint8_t*>(p);
    uint8_t* const end = at + size;
    SceneBlocks* previous = nullptr;
    uint32_t made = 0;
    for (;;) {
        at += (cellAlignment - reinterpret_cast<uintptr_t>(at) % cellAlignment) % cellAlignment;
        if (at > end || size_t(end - at) < sizeof(SceneBlocks))
            break;
        auto* block = new (at) SceneBlocks;
        block->link = 1;
        SceneBlocks* const nothing = nullptr;
        std::memcpy(block->masks, &nothing, sizeof(nothing));
        if (previous)
            std::memcpy(previous->masks, &block, sizeof(block));
        else
            freeList = block;
        previous = block;
        at += sizeof(SceneBlocks);
        ++made;
    }
    return made;
}

} // namespace QNL
