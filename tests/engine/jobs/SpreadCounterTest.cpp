// The spread counter: the sum of its lanes is every thread's changes, whichever lane a thread
// adds to and whichever thread takes a count back.
#include <engine/jobs/SpreadCounter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace QNL {
namespace {

// More threads than lanes, so that lanes are shared; each thread counts up and takes back
// half, and some objects are counted down on another thread than the one that counted them.
TEST(SpreadCounterTest, SumsTheChangesOfManyThreads) {
    SpreadCounter count;
    constexpr int threads = static_cast<int>(SpreadCounter::laneCount) + 4;
    constexpr int64_t perThread = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&count] {
            for (int64_t i = 0; i < perThread; ++i)
                ++count;
            for (int64_t i = 0; i < perThread / 2; ++i)
                --count;
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(count.load(), threads * perThread / 2);
    std::thread other([&count] { count.add(-threads * perThread / 2); });
    other.join();
    EXPECT_EQ(static_cast<int64_t>(count), 0);
}

} // namespace
} // namespace QNL
