// A pool of fixed-size cells for the classes whose objects are made and destroyed in great
// numbers. Cells come from large blocks of a MemoryHolder, are handed out and taken back
// through a free list (last released, first reused), and return to the heap only when the
// pool is destroyed, together with their blocks.
//
// FixedObjectPool<> holds a mutex around allocate and release, so any thread may use it;
// FixedObjectPool<NoPoolLock> takes no lock and its owner serialises the calls. The
// constructor is constexpr, so a process-wide pool is ready before any constructor runs.
//
// A pooled class routes its new and delete through its pool:
//
//   class Human {
//   public:
//       QNL_POOLED_ALLOCATION(pool)
//       static FixedObjectPool<> pool;
//   };
//   FixedObjectPool<> Human::pool(sizeof(Human), [] { return uint32_t(4194304); }, 8);
#pragma once

#include "engine/core/MemoryHolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace QNL {

// The lock of a pool whose owner serialises every call itself.
struct NoPoolLock {
    void lock() {}
    void unlock() {}
};

template <class Lock = std::mutex> class FixedObjectPool {
public:
    // Payload bytes of each new block.
    using BlockSizeFunction = uint32_t (*)();

    // cellSize: bytes of every cell (at least a pointer, which links free cells).
    // cellAlignment: every cell starts on a multiple of it; 1 packs cells one after another.
    constexpr FixedObjectPool(size_t cellSize, BlockSizeFunction blockSize, size_t cellAlignment = 1)
        : blockSize_(blockSize), cellSize_(std::max(cellSize, sizeof(void*))),
          cellAlignment_(std::max<size_t>(cellAlignment, 1)) {}
    // Frees every block; cells still in use are not destructed.
    ~FixedObjectPool() { holder_.freeBlocks(); }
    FixedObjectPool(const FixedObjectPool&) = delete;
    FixedObjectPool& operator=(const FixedObjectPool&) = delete;

    // One cell; refills the free list with a new block when it is empty. Null when a new
    // block cannot hold a single cell. std::bad_alloc from the block store passes through,
    // leaving the pool unchanged.
    void* allocate() {
        std::lock_guard<Lock> guard(mutex_);
        if (!freeHead_) {
            cutNewBlock();
            if (!freeHead_)
                return nullptr;
        }
        void* cell = freeHead_;
        freeHead_ = nextFree(cell);
        ++inUse_;
        return cell;
    }

    // Puts a cell of this pool back; it is the next one handed out. Unchecked.
    void release(void* cell) {
        std::lock_guard<Lock> guard(mutex_);
        setNextFree(cell, freeHead_);
        freeHead_ = cell;
        --inUse_;
    }

    // Up to `most` cells of the free list at once, linked through their first words (the last
    // one links null), for a caller that keeps cells of its own; counts them handed out. Cuts
    // no new block: 0 cells when the free list is empty.
    void* takeFreeCells(unsigned most, unsigned& taken) {
        std::lock_guard<Lock> guard(mutex_);
        void* const first = freeHead_;
        void* last = nullptr;
        for (taken = 0; taken < most && freeHead_; ++taken) {
            last = freeHead_;
            freeHead_ = nextFree(freeHead_);
        }
        if (last)
            setNextFree(last, nullptr);
        inUse_ += static_cast<int32_t>(taken);
        return taken ? first : nullptr;
    }

    // Puts back `count` cells linked through their first words, first to last; they are handed
    // out next, in that order.
    void releaseCells(void* first, unsigned count) {
        if (count == 0)
            return;
        void* last = first;
        for (unsigned i = 1; i < count; ++i)
            last = nextFree(last);
        std::lock_guard<Lock> guard(mutex_);
        setNextFree(last, freeHead_);
        freeHead_ = first;
        inUse_ -= static_cast<int32_t>(count);
    }

    // Cells handed out and not yet returned.
    int32_t inUse() const {
        std::lock_guard<Lock> guard(mutex_);
        return inUse_;
    }

    size_t cellSize() const { return cellSize_; }
    const MemoryHolder& memoryHolder() const { return holder_; }

private:
    // The free list is empty: cut a new block into cells in address order, linked in that order.
    void cutNewBlock() {
        const uint32_t size = blockSize_();
        unsigned char* const payload = static_cast<unsigned char*>(holder_.AllocNewBlock(size));
        const uintptr_t start = reinterpret_cast<uintptr_t>(payload);
        void* previous = nullptr;
        for (size_t offset = alignedOffset(start, 0); offset <= size && size - offset >= cellSize_;
             offset = alignedOffset(start, offset + cellSize_)) {
            void* cell = payload + offset;
            setNextFree(cell, nullptr);
            if (previous)
                setNextFree(previous, cell);
            else
                freeHead_ = cell;
            previous = cell;
        }
    }

    // The first offset from offset on whose address is a multiple of the cell alignment.
    size_t alignedOffset(uintptr_t start, size_t offset) const {
        const uintptr_t address = start + offset;
        const uintptr_t aligned = (address + cellAlignment_ - 1) / cellAlignment_ * cellAlignment_;
        return offset + (aligned - address);
    }

    // A free cell's first word links the next free cell. Cells need not be pointer-aligned.
    static void* nextFree(const void* cell) {
        void* next;
        std::memcpy(&next, cell, sizeof next);
        return next;
    }
    static void setNextFree(void* cell, void* next) { std::memcpy(cell, &next, sizeof next); }

    mutable Lock mutex_;
    BlockSizeFunction blockSize_;
    MemoryHolder holder_;
    void* freeHead_ = nullptr;
    int32_t inUse_ = 0;
    size_t cellSize_;
    size_t cellAlignment_;
};

// The allocation operator of a pooled class: a cell of the pool, or std::bad_alloc when the
// object does not fit a cell or no cell can be had.
template <class Lock> void* allocatePooledObject(FixedObjectPool<Lock>& pool, size_t size) {
    if (size > pool.cellSize())
        throw std::bad_alloc();
    void* cell = pool.allocate();
    if (!cell)
        throw std::bad_alloc();
    return cell;
}

} // namespace QNL

// In a pooled class's body: new and delete of the class (and of classes derived from it)
// take and return cells of the pool that poolExpression names. Placement new stays usable.
#define QNL_POOLED_ALLOCATION(poolExpression)                                                                \
    static void* operator new(std::size_t size) {                                                            \
        return ::QNL::allocatePooledObject((poolExpression), size);                                          \
    }                                                                                                        \
    static void operator delete(void* cell) noexcept {                                                       \
        if (cell)                                                                                            \
            (poolExpression).release(cell);                                                                  \
    }                                                                                                        \
    static void* operator new(std::size_t, void* where) noexcept {                                           \
        return where;                                                                                        \
    }                                                                                                        \
    static void operator delete(void*, void*) noexcept {}
