// Raw blocks for the map tasks' candidate paths, one QuadTreePath a block, carved from
// 8 KiB chunks and reused last released first. The pool neither constructs nor destroys
// paths: its users build a path in the block they get and destroy it before releasing the
// block. Chunks go back to the system only when the pool goes (at exit for quadTreePathPool),
// whether or not blocks are still handed out.
//
// Threads: allocate and release may come from any thread. The program's pool keeps some free
// blocks on each thread (those it released, and runs taken from the free list at once), so
// that the map tasks, which make their paths on all workers together, seldom take its mutex;
// other pools take the mutex every time.
#pragma once

#include <engine/core/MemoryHolder.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace QNL {

class QuadTreePathPool {
public:
    QuadTreePathPool();
    ~QuadTreePathPool();
    QuadTreePathPool(const QuadTreePathPool&) = delete;
    QuadTreePathPool& operator=(const QuadTreePathPool&) = delete;

    // An uninitialised block for one QuadTreePath: the free block released last, else the
    // first block of a new chunk; null only when a chunk holds no whole block. A chunk that
    // cannot be had throws std::bad_alloc into the caller.
    void* allocate();
    // Takes back a block this pool handed out.
    void release(void* block);

    // Bytes a block takes, and the gap from one block to the next within a chunk.
    static uint32_t blockSize();
    uint32_t inUseCount() const;
    uint32_t chunkBytes() const;

private:
    struct ThreadBlocks;
    static ThreadBlocks& threadBlocks();
    // Up to `most` free blocks unlinked at once, carving a chunk first when none is free;
    // the last one links null.
    void* takeFree(unsigned most, unsigned& taken);
    // Links `count` free blocks, first to last, back in front of the free list.
    void putBack(void* first, unsigned count);

    mutable std::mutex mutex;
    // The byte size of the next chunk to carve.
    std::function<uint32_t()> chunkSize;
    MemoryHolder chunks;
    // Each free block's first word holds the next free block.
    void* freeList = nullptr;
    // Blocks handed out, not those a thread keeps.
    std::atomic<uint32_t> inUse{0};
};

// The program's pool, made before its entry.
extern QuadTreePathPool quadTreePathPool;

} // namespace QNL
