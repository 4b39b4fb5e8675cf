// Grid ways searched from many threads at once with the grid's own query pool, and quad-tree
// path blocks taken and given back from many threads: the same ways as one thread gets, and no
// block handed out twice.
#include "Navigation/MapGrid.h"
#include "Navigation/QuadTreePathPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

std::vector<D3DXVECTOR2> searchPoolsGridWay(MapGrid& grid, int i) {
    std::vector<D3DXVECTOR2> way;
    const D3DXVECTOR2 from(static_cast<float>(i % 30) + 0.5f, static_cast<float>((i * 7) % 30) + 0.5f);
    const D3DXVECTOR2 to(static_cast<float>((i * 11 + 5) % 30) + 0.5f, static_cast<float>((i * 3 + 1) % 30) + 0.5f);
    grid.findPath(from, to, way);
    return way;
}

TEST(SearchPoolsThreads, gridWaysAtOnceAgreeWithOneThread) {
    MapGrid grid(30, 30);
    for (int32_t y = 0; y < 25; ++y)
        grid.chunk(12, y).passable = 0;
    for (int32_t x = 15; x < 30; ++x)
        if (x != 22)
            grid.chunk(x, 18).passable = 0;
    grid.build();
    constexpr int ways = 48;
    std::vector<std::vector<D3DXVECTOR2>> expected;
    for (int i = 0; i < ways; ++i)
        expected.push_back(searchPoolsGridWay(grid, i));

    constexpr int threads = 4;
    std::vector<std::vector<std::vector<D3DXVECTOR2>>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&grid, &got, t] {
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < ways; ++i)
                    got[t].push_back(searchPoolsGridWay(grid, i));
        });
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        for (size_t k = 0; k < got[t].size(); ++k)
            ASSERT_EQ(got[t][k], expected[k % ways]) << "thread " << t << ", way " << k % ways;
}

TEST(SearchPoolsThreads, pathBlocksAreNeverHandedOutTwice) {
    QuadTreePathPool pool;
    constexpr int threads = 4, rounds = 200, held = 40;
    std::vector<std::vector<void*>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&pool, &seen, t] {
            std::vector<void*> mine;
            for (int r = 0; r < rounds; ++r) {
                for (int i = 0; i < held; ++i) {
                    void* block = pool.allocate();
                    // Scribble over the whole block: a shared block shows up as a torn tag.
                    std::fill_n(static_cast<unsigned char*>(block), QuadTreePathPool::blockSize(),
                                static_cast<unsigned char>(t + 1));
                    mine.push_back(block);
                }
                for (void* block : mine) {
                    const unsigned char* bytes = static_cast<const unsigned char*>(block);
                    if (std::count(bytes, bytes + QuadTreePathPool::blockSize(), static_cast<unsigned char>(t + 1)) !=
                        static_cast<std::ptrdiff_t>(QuadTreePathPool::blockSize()))
                        seen[t].push_back(block);
                    pool.release(block);
                }
                mine.clear();
            }
        });
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_TRUE(seen[t].empty()) << "thread " << t << " found " << seen[t].size() << " torn blocks";
    EXPECT_EQ(pool.inUseCount(), 0u);
    // No more chunks than the blocks held at once need.
    const uint32_t perChunk = 8192 / QuadTreePathPool::blockSize();
    const uint32_t chunks = (threads * held + perChunk - 1) / perChunk;
    EXPECT_LE(pool.chunkBytes(), chunks * (8192 + MemoryHolder::kBlockHeaderSize));
}

} // namespace
