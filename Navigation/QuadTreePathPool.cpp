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

void* QuadTreePathPool::allocate() {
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
        if (!freeList)
            return nullptr;
    }
    void* const block = freeList;
    freeList = nextFreeOf(block);
    ++inUse;
    return block;
}

void QuadTreePathPool::release(void* block) {
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    nextFreeOf(block) = freeList;
    freeList = block;
    --inUse;
}

uint32_t QuadTreePathPool::inUseCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return inUse;
}

uint32_t QuadTreePathPool::chunkBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return chunks.total();
}

} // namespace QNL
