// The spread reader-writer lock: readers share it, a writer holds it alone, and a writer waits
// for the readers inside, also when more threads read than there are slots.
#include <engine/jobs/SpreadSharedMutex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

using QNL::SpreadSharedMutex;

TEST(SpreadSharedMutex, AWriterHoldsItAloneAmongManyReadersAndWriters) {
    SpreadSharedMutex mutex;
    // A writer sets both halves in turn; a reader must never see them differ.
    std::atomic<long> first{0}, second{0};
    std::atomic<int> readers{0}, writers{0};
    std::atomic<bool> torn{false}, overlapped{false};
    std::vector<std::thread> threads;
    const int threadCount = static_cast<int>(SpreadSharedMutex::slotCount) + 4;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4000; ++i) {
                if (t % 5 == 0 && i % 4 == 0) {
                    std::lock_guard<SpreadSharedMutex> held(mutex);
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        overlapped = true;
                    first.store(first.load() + 1);
                    std::this_thread::yield();
                    second.store(second.load() + 1);
                    writers.fetch_sub(1);
                } else {
                    std::shared_lock<SpreadSharedMutex> held(mutex);
                    readers.fetch_add(1);
                    if (writers.load() != 0)
                        overlapped = true;
                    if (first.load() != second.load())
                        torn = true;
                    readers.fetch_sub(1);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(overlapped);
    const long writes = static_cast<long>((threadCount + 4) / 5) * 1000;
    EXPECT_EQ(first.load(), writes);
    EXPECT_EQ(second.load(), writes);
}

TEST(SpreadSharedMutex, ReadersShareItAndShutOutAWriterUntilTheyLeave) {
    SpreadSharedMutex mutex;
    mutex.lock_shared();
    bool sharedToo = false, writerShut = false;
    std::thread other([&] {
        sharedToo = mutex.try_lock_shared();
        if (sharedToo)
            mutex.unlock_shared();
        writerShut = !mutex.try_lock();
    });
    other.join();
    EXPECT_TRUE(sharedToo);
    EXPECT_TRUE(writerShut);
    // A writer that comes while a reader is inside gets it only after the reader leaves.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::lock_guard<SpreadSharedMutex> held(mutex);
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    mutex.unlock_shared();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(SpreadSharedMutex, AWriterShutsOutReadersUntilItLeaves) {
    SpreadSharedMutex mutex;
    mutex.lock();
    bool readerShut = false;
    std::thread probe([&] { readerShut = !mutex.try_lock_shared(); });
    probe.join();
    EXPECT_TRUE(readerShut);
    std::atomic<bool> read{false};
    std::thread reader([&] {
        std::shared_lock<SpreadSharedMutex> held(mutex);
        read = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(read);
    mutex.unlock();
    reader.join();
    EXPECT_TRUE(read);
}

} // namespace
