// The dependency list's lock: one holder at a time however many threads contend, and a thread
// that finds it held sleeps until the holder lets it go.
#include <engine/jobs/ListLock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(ListLock, ThreadsThatContendForItHoldItOneAtATime) {
    QNL::ListLock lock;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<QNL::ListLock> held(lock);
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                ++counter;
                inside.fetch_sub(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, 6 * 20000);
}

TEST(ListLock, AWaiterTakesItOnceTheHolderLetsItGo) {
    QNL::ListLock lock;
    lock.lock();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        std::lock_guard<QNL::ListLock> held(lock);
        taken = true;
    });
    // Long enough for the waiter to find the lock held and sleep on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken);
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(taken);
    // Free again: this thread takes it at once.
    lock.lock();
    lock.unlock();
}

} // namespace
