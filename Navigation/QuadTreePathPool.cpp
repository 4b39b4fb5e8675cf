#include "Navigation/QuadTreePathPool.h"

#include "Navigation/QuadTreePath.h"

#include <algorithm>

namespace QNL {

QuadTreePathPool quadTreePathPool;

namespace {
constexpr uintptr_t quadTreePathBlockAlign = std::max<uintptr_t>(4, alignof(QuadTreePath));

uintptr_t quadTreePathAlignUp(uintptr_t at) {
    return (at + quadTreePathBlockAlign - 1) & ~(quadTreePathBlockAlign - 1);
}

void*& nextFreeOf(void* block) {
    return *static_cast<void**>(block);
}
} // namespace

QuadTreePathPool::QuadTreePathPool() : chunkSize([] { return uint32_t(8192); }) {}

QuadTreePathPool::~QuadTreePathPool() {
    chunks.freeBlocks();
}

uint32_t QuadTreePathPool::blockSize() {
    return static_cast<uint32_t>(quadTreePathAlignUp(sizeof(QuadTreePath)));
}

// The free blocks of the program's pool that one thread keeps: it hands out the blocks it
// released last first, takes runs of refillBlocks from the pool when it has none, and gives
// all it keeps back at once when it would keep more than mostBlocks, and when it ends.
struct QuadTreePathPool::ThreadBlocks {
    static constexpr unsigned refillBlocks = 16;
    static constexpr unsigned mostBlocks = 128;

    ~ThreadBlocks() {
        quadTreePathPool.putBack(head, count);
        head = nullptr;
        count = 0;
        // Blocks released later on this thread (at the process's exit) go straight to the pool.
        closed = true;
    }

    void* head = nullptr;
    unsigned count = 0;
    bool closed = false;
};

QuadTreePathPool::ThreadBlocks& QuadTreePathPool::threadBlocks() {
    static thread_local ThreadBlocks own;
    return own;
}

void* QuadTreePathPool::takeFree(unsigned most, unsigned& taken) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!freeList) {
        const uint32_t size = chunkSize();
        char* const chunk = static_cast<char*>(chunks.AllocNewBlock(size));
        const uintptr_t end = reinterpret_cast<uintptr_t>(chunk) + size;
        void** link = &freeList;
        for (uintptr_t at = quadTreePathAlignUp(reinterpret_cast<uintptr_t>(chunk)); at + blockSize() <= end;
             at = quadTreePathAlignUp(at + blockSize())) {
            void* const block = chunk + (at - reinterpret_cast<uintptr_t>(chunk));
            *link = block;
            link = &nextFreeOf(block);
        }
        *link = nullptr;
    }
    void* const first = freeList;
    void* last = nullptr;
    for (taken = 0; taken < most && freeList; ++taken) {
        last = freeList;
        freeList = nextFreeOf(freeList);
    }
    if (last)
        nextFreeOf(last) = nullptr;
    return taken ? first : nullptr;
}

void QuadTreePathPool::putBack(void* first, unsigned count) {
    if (count == 0)
        return;
    void* last = first;
    for (unsigned i = 1; i < count; ++i)
        last = nextFreeOf(last);
    std::lock_guard<std::mutex> lock(mutex);
    nextFreeOf(last) = freeList;
    freeList = first;
}

void* QuadTreePathPool::allocate() {
    unsigned taken = 0;
    if (this != &quadTreePathPool) {
        void* const block = takeFree(1, taken);
        if (block)
            inUse.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    ThreadBlocks& own = threadBlocks();
    if (!own.head)
        own.head = takeFree(own.closed ? 1 : ThreadBlocks::refillBlocks, own.count);
    void* const block = own.head;
    if (!block)
        return nullptr;
    own.head = nextFreeOf(block);
    --own.count;
    inUse.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void QuadTreePathPool::release(void* block) {
    if (!block)
        return;
    inUse.fetch_sub(1, std::memory_order_relaxed);
    if (this != &quadTreePathPool) {
        putBack(block, 1);
        return;
    }
    ThreadBlocks& own = threadBlocks();
    if (own.closed) {
        putBack(block, 1);
        return;
    }
    if (own.count == ThreadBlocks::mostBlocks) {
        putBack(own.head, own.count);
        own.head = nullptr;
        own.count = 0;
    }
    nextFreeOf(block) = own.head;
    own.head = block;
    ++own.count;
}

uint32_t QuadTreePathPool::inUseCount() const {
    return inUse.load(std::memory_order_relaxed);
}

uint32_t QuadTreePathPool::chunkBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return chunks.total();
}

} // namespace QNL
