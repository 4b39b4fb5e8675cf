#include "engine/scene/PrefabPool.h"

#include "engine/scene/ModelPrefab.h"

namespace QNL {

namespace {

// Cells hold a prefab; the 4-byte rule of the pool keeps them at the prefab's own alignment.
constexpr size_t cellBytes =
    (sizeof(ModelPrefab) + alignof(ModelPrefab) - 1) / alignof(ModelPrefab) * alignof(ModelPrefab);

} // namespace

PrefabPool::PrefabPool() : blockSize([] { return blockBytes; }) {}

PrefabPool::~PrefabPool() {
    blocks.freeBlocks();
}

void* PrefabPool::allocate() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!freeList) {
        const uint32_t size = blockSize();
        auto* at = static_cast<uint8_t*>(blocks.AllocNewBlock(size));
        FreeCell** tail = &freeList;
        for (size_t offset = 0; offset + cellBytes <= size; offset += cellBytes) {
            auto* cell = reinterpret_cast<FreeCell*>(at + offset);
            cell->next = nullptr;
            *tail = cell;
            tail = &cell->next;
        }
    }
    FreeCell* cell = freeList;
    freeList = cell->next;
    ++handedOut;
    return cell;
}

void PrefabPool::release(void* cell) {
    std::lock_guard<std::mutex> lock(mutex);
    auto* freed = static_cast<FreeCell*>(cell);
    freed->next = freeList;
    freeList = freed;
    --handedOut;
}

} // namespace QNL
