#include <engine/core/FixedObjectPool.h>
#include <engine/core/Log.h>
#include <engine/core/MemoryHolder.h>

#include "tests/support/LogMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace QNL;

namespace {

constexpr uint32_t kAiTaskBlock = 1048576;
constexpr size_t kAiTaskCell = 192;

uint32_t aiTaskBlockSize() {
    return kAiTaskBlock;
}
uint32_t tinyBlockSize() {
    return 100;
}
uint32_t smallBlockSize() {
    return 10 * 64;
}

std::string allocLine(const MemoryHolder& holder, uint32_t size, uint32_t earlier) {
    std::ostringstream out;
    out << "MemoryHolder[" << std::hex << std::uppercase << std::setw(sizeof(void*) * 2) << std::setfill('0')
        << reinterpret_cast<uintptr_t>(&holder) << std::dec << "]::AllocNewBlock(" << size << "): " << earlier
        << " allocated earlier";
    return out.str();
}

} // namespace

TEST(MemoryHolder, chainsBlocksCountsHeadersAndLogsEachBlock) {
    ASSERT_TRUE(openLogFile());
    MemoryHolder holder;
    void* first = holder.AllocNewBlock(1000);
    void* second = holder.AllocNewBlock(24);
    EXPECT_NE(first, second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(holder.total(), 1000 + 24 + 2 * MemoryHolder::kBlockHeaderSize);
    EXPECT_EQ(MemoryHolder::kBlockHeaderSize, 4 + sizeof(void*) + (sizeof(void*) == 8 ? 4 : 0));
    std::memset(first, 0xAB, 1000); // the whole payload is usable
    holder.freeBlocks();
    EXPECT_FALSE(holder.hasBlocks());
    EXPECT_EQ(holder.total(), 1000 + 24 + 2 * MemoryHolder::kBlockHeaderSize) << "the total is kept";

    const auto messages = testsupport::logMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], allocLine(holder, 1000, 0));
    EXPECT_EQ(messages[1], allocLine(holder, 24, 1000 + MemoryHolder::kBlockHeaderSize));
}

TEST(MemoryHolder, freeBlocksOnAnEmptyHolderDoesNothing) {
    MemoryHolder holder;
    holder.freeBlocks();
    EXPECT_FALSE(holder.hasBlocks());
    EXPECT_EQ(holder.total(), 0u);
}

TEST(FixedObjectPool, firstAllocationCutsAWholeBlockIntoCellsInAddressOrder) {
    ASSERT_TRUE(openLogFile());
    FixedObjectPool<> pool(kAiTaskCell, aiTaskBlockSize);
    EXPECT_FALSE(pool.memoryHolder().hasBlocks()) << "a new pool takes no block";

    // 1,048,576 / 192 = 5,461 cells, 64 bytes over.
    std::vector<unsigned char*> cells;
    for (int i = 0; i < 5461; ++i)
        cells.push_back(static_cast<unsigned char*>(pool.allocate()));
    for (size_t i = 1; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], cells[0] + i * kAiTaskCell) << "cell " << i;
    EXPECT_EQ(pool.inUse(), 5461);
    EXPECT_EQ(pool.memoryHolder().total(), kAiTaskBlock + MemoryHolder::kBlockHeaderSize);

    // The next cell needs a second block.
    unsigned char* next = static_cast<unsigned char*>(pool.allocate());
    EXPECT_TRUE(next < cells.front() || next >= cells.back() + kAiTaskCell + 64);
    EXPECT_EQ(pool.inUse(), 5462);
    EXPECT_EQ(pool.memoryHolder().total(), 2 * (kAiTaskBlock + MemoryHolder::kBlockHeaderSize));

    const auto messages = testsupport::logMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], allocLine(pool.memoryHolder(), kAiTaskBlock, 0));
    EXPECT_EQ(messages[1],
              allocLine(pool.memoryHolder(), kAiTaskBlock, kAiTaskBlock + MemoryHolder::kBlockHeaderSize));
}

TEST(FixedObjectPool, reusesTheLastReleasedCellFirst) {
    FixedObjectPool<> pool(kAiTaskCell, aiTaskBlockSize);
    void* a = pool.allocate();
    void* b = pool.allocate();
    pool.release(a);
    EXPECT_EQ(pool.inUse(), 1);
    EXPECT_EQ(pool.allocate(), a);
    pool.release(b);
    pool.release(a);
    EXPECT_EQ(pool.allocate(), a);
    EXPECT_EQ(pool.allocate(), b);
    EXPECT_EQ(pool.inUse(), 2);
    EXPECT_EQ(pool.memoryHolder().total(), kAiTaskBlock + MemoryHolder::kBlockHeaderSize);
}

TEST(FixedObjectPool, runsOfFreeCellsComeAndGoInFreeListOrderWithoutANewBlock) {
    // Ten cells of 64 bytes a block.
    FixedObjectPool<> pool(64, smallBlockSize);
    const auto next = [](void* cell) {
        void* link;
        std::memcpy(&link, cell, sizeof link);
        return link;
    };
    unsigned taken = 99;
    EXPECT_EQ(pool.takeFreeCells(4, taken), nullptr) << "an empty free list cuts no block";
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(pool.memoryHolder().total(), 0u);

    void* first = pool.allocate();
    void* run = pool.takeFreeCells(4, taken);
    ASSERT_EQ(taken, 4u);
    std::vector<void*> cells;
    for (void* cell = run; cell; cell = next(cell))
        cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u) << "the run ends with a null link";
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i], static_cast<char*>(first) + 64 * (i + 1)) << "cell " << i << " in address order";
    EXPECT_EQ(pool.inUse(), 5);
    // The rest of the block: five cells, then nothing without a new block.
    EXPECT_NE(pool.takeFreeCells(10, taken), nullptr);
    EXPECT_EQ(taken, 5u);
    EXPECT_EQ(pool.takeFreeCells(1, taken), nullptr);
    EXPECT_EQ(pool.memoryHolder().total(), smallBlockSize() + MemoryHolder::kBlockHeaderSize);

    pool.releaseCells(run, 4);
    EXPECT_EQ(pool.inUse(), 6);
    for (void* cell : cells)
        EXPECT_EQ(pool.allocate(), cell) << "given back first, in their order";
    pool.releaseCells(nullptr, 0);
    EXPECT_EQ(pool.inUse(), 10);
}

TEST(FixedObjectPool, aBlockSmallerThanACellGivesNoCell) {
    FixedObjectPool<NoPoolLock> pool(kAiTaskCell, tinyBlockSize);
    EXPECT_EQ(pool.allocate(), nullptr);
    EXPECT_EQ(pool.inUse(), 0);
    EXPECT_EQ(pool.memoryHolder().total(), 100 + MemoryHolder::kBlockHeaderSize)
        << "the block was still obtained";
}

TEST(FixedObjectPool, alignedCellsStartOnMultiplesOfTheAlignment) {
    FixedObjectPool<> pool(60, smallBlockSize, 8);
    unsigned char* previous = nullptr;
    for (int i = 0; i < 10; ++i) { // 640 bytes hold ten 64-byte steps
        auto* cell = static_cast<unsigned char*>(pool.allocate());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 8, 0u);
        if (previous) {
            EXPECT_EQ(cell, previous + 64);
        }
        previous = cell;
    }
    EXPECT_EQ(pool.memoryHolder().total(), smallBlockSize() + MemoryHolder::kBlockHeaderSize);
}

TEST(FixedObjectPool, concurrentThreadsNeverShareACell) {
    FixedObjectPool<> pool(64, smallBlockSize); // small blocks: refills happen under contention
    std::mutex liveMutex;
    std::unordered_set<void*> live;
    std::atomic<int> conflicts{0};

    auto worker = [&](unsigned char mark) {
        std::vector<unsigned char*> mine;
        for (int round = 0; round < 200; ++round) {
            for (int k = 0; k < 8; ++k) {
                auto* cell = static_cast<unsigned char*>(pool.allocate());
                {
                    std::lock_guard<std::mutex> lock(liveMutex);
                    if (!live.insert(cell).second)
                        ++conflicts;
                }
                std::memset(cell, mark, 64);
                mine.push_back(cell);
            }
            for (unsigned char* cell : mine) {
                for (int i = 0; i < 64; ++i)
                    if (cell[i] != mark) {
                        ++conflicts;
                        break;
                    }
                {
                    std::lock_guard<std::mutex> lock(liveMutex);
                    live.erase(cell);
                }
                pool.release(cell);
            }
            mine.clear();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned char t = 1; t <= 8; ++t)
        threads.emplace_back(worker, t);
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(conflicts.load(), 0);
    EXPECT_EQ(pool.inUse(), 0);
    // Never more than 64 cells live at once: at most 7 blocks of 10 cells.
    EXPECT_LE(pool.memoryHolder().total(), 7 * (smallBlockSize() + MemoryHolder::kBlockHeaderSize));
}

namespace {

uint32_t pooledBlockSize() {
    return 4096;
}

struct Pooled {
    QNL_POOLED_ALLOCATION(pool)
    static FixedObjectPool<> pool;

    explicit Pooled(bool fail) {
        if (fail)
            throw std::runtime_error("constructor failed");
    }
    virtual ~Pooled() = default;
    double value = 1.0;
};
FixedObjectPool<> Pooled::pool(sizeof(Pooled), pooledBlockSize, alignof(Pooled));

struct TooBig : Pooled {
    TooBig() : Pooled(false) {}
    char extra[64] = {};
};

} // namespace

TEST(FixedObjectPool, pooledClassesTakeTheirObjectsFromThePool) {
    Pooled* a = new Pooled(false);
    EXPECT_EQ(Pooled::pool.inUse(), 1);
    EXPECT_TRUE(Pooled::pool.memoryHolder().hasBlocks());
    delete a;
    EXPECT_EQ(Pooled::pool.inUse(), 0);

    Pooled* b = new Pooled(false);
    EXPECT_EQ(b, a) << "the released cell comes back first";
    delete b;

    EXPECT_THROW(new Pooled(true), std::runtime_error);
    EXPECT_EQ(Pooled::pool.inUse(), 0) << "a failed constructor returns its cell";

    EXPECT_THROW(new TooBig(), std::bad_alloc);
    EXPECT_EQ(Pooled::pool.inUse(), 0);

    Pooled* none = nullptr;
    delete none;
    EXPECT_EQ(Pooled::pool.inUse(), 0);
}
