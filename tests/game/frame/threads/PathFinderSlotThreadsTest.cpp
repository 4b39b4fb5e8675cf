// The path-finder job's slot is waited on and emptied by the frame and by a script thread
// (a profession change) at once: each caller returns only once the job is done, and the slot
// ends empty, or keeps a newer job posted meanwhile.
#include "game/frame/FrameJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace pathfinderslottest {

class GatedJob : public QNL::AsyncJob {
public:
    GatedJob() : AsyncJob("PathfinderUpdate") {}
    void Run() override {
        while (!open.load())
            std::this_thread::yield();
    }
    std::atomic<bool> open{false};
};

TEST(PathFinderSlotThreads, concurrentWaitersAllSeeTheJobDoneAndTheSlotEndsEmpty) {
    for (int round = 0; round < 20; ++round) {
        auto job = std::make_shared<GatedJob>();
        {
            const std::lock_guard<std::mutex> lock(QNL::pathFinderUpdateMutex);
            QNL::g_jobPathfinderUpdate = job;
        }
        std::thread worker([job] { job->execute(); });
        std::atomic<int> sawDone{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([job, &sawDone] {
                QNL::waitPathFinderUpdate();
                if (job->isDone())
                    ++sawDone;
            });
        job->open = true;
        for (std::thread& waiter : waiters)
            waiter.join();
        worker.join();
        EXPECT_EQ(sawDone.load(), 3) << "round " << round;
        EXPECT_EQ(QNL::g_jobPathfinderUpdate, nullptr);
    }
}

TEST(PathFinderSlotThreads, aNewerJobPostedWhileAWaiterWaitsStaysInTheSlot) {
    auto older = std::make_shared<GatedJob>();
    {
        const std::lock_guard<std::mutex> lock(QNL::pathFinderUpdateMutex);
        QNL::g_jobPathfinderUpdate = older;
    }
    std::thread waiter([] { QNL::waitPathFinderUpdate(); });
    // The waiter holds the older job: ours, the slot's and its own reference.
    while (older.use_count() < 3)
        std::this_thread::yield();
    auto newer = std::make_shared<GatedJob>();
    // The frame's next post takes the slot while the waiter may still wait for the older job.
    {
        const std::lock_guard<std::mutex> lock(QNL::pathFinderUpdateMutex);
        QNL::g_jobPathfinderUpdate = newer;
    }
    older->open = true;
    older->execute();
    waiter.join();
    EXPECT_EQ(QNL::g_jobPathfinderUpdate, newer);
    newer->open = true;
    newer->execute();
    QNL::waitPathFinderUpdate();
    EXPECT_EQ(QNL::g_jobPathfinderUpdate, nullptr);
}

} // namespace pathfinderslottest
