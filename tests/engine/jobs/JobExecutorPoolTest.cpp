#include "JobTestSupport.h"

#include <engine/jobs/JobExecutorPool.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>

#include <plat/win.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace jobtest;
using QNL::JobExecutorPool;

namespace {

TEST(JobExecutorPool, OneThreadRunsJobsInPostingOrder) {
    JobExecutorPool pool("Ordered", 1);
    constexpr int jobs = 100;
    std::atomic<int> next{0};
    std::vector<int> order(jobs, -1);
    JobList posted;
    for (int i = 0; i < jobs; ++i) {
        posted.push_back(job("J" + std::to_string(i), [&, i] { order[next.fetch_add(1)] = i; }));
        pool.addJob(posted.back());
    }
    ASSERT_TRUE(finish(posted));
    for (int i = 0; i < jobs; ++i)
        EXPECT_EQ(order[i], i);
}

// The queue is a ring: posting order holds across many wraps of its 32768 slots.
TEST(JobExecutorPool, PostingOrderHoldsPastTheEndOfTheQueue) {
    JobExecutorPool pool("Wrapping", 1);
    constexpr int waves = 5, perWave = 20000;
    std::atomic<int> next{0};
    std::vector<int> order(waves * perWave, -1);
    for (int w = 0; w < waves; ++w) {
        JobList posted;
        for (int i = w * perWave; i < (w + 1) * perWave; ++i) {
            posted.push_back(job("W", [&, i] { order[next.fetch_add(1)] = i; }));
            pool.addJob(posted.back());
        }
        ASSERT_TRUE(finish(posted));
    }
    for (int i = 0; i < waves * perWave; ++i)
        ASSERT_EQ(order[i], i);
}

struct NamingCase {
    const char* pool;
    unsigned threads;
};

void PrintTo(const NamingCase& c, std::ostream* out) {
    *out << c.pool << " x" << c.threads;
}

class PoolThreadNames : public ::testing::TestWithParam<NamingCase> {};

TEST_P(PoolThreadNames, AreThePoolNameAndTheIndexInBrackets) {
    const NamingCase& c = GetParam();
    JobExecutorPool pool(c.pool, c.threads);
    // Each job holds its thread until all have started, so every thread runs one.
    Arrivals started;
    std::mutex namesLock;
    std::set<std::string> fullNames, systemNames;
    std::atomic<int> notWorkers{0};
    JobList posted;
    for (unsigned i = 0; i < c.threads; ++i) {
        posted.push_back(job("name probe", [&] {
            std::string system = plat::win::systemThreadName();
            {
                std::lock_guard<std::mutex> lock(namesLock);
                fullNames.insert(plat::win::threadName());
                systemNames.insert(system);
            }
            if (QNL::currentWorkerIndex == -1)
                notWorkers.fetch_add(1);
            started.arrive();
            started.reach(static_cast<int>(c.threads));
        }));
        pool.addJob(posted.back());
    }
    ASSERT_TRUE(finish(posted));

    std::set<std::string> expectedFull, expectedSystem;
    for (unsigned i = 0; i < c.threads; ++i) {
        std::string name = std::string(c.pool) + "[" + std::to_string(i) + "]";
        expectedFull.insert(name);
        expectedSystem.insert(name.substr(0, 15));
    }
    EXPECT_EQ(fullNames, expectedFull);
    EXPECT_EQ(systemNames, expectedSystem);
    EXPECT_EQ(notWorkers.load(), static_cast<int>(c.threads));
}

INSTANTIATE_TEST_SUITE_P(Pools, PoolThreadNames,
                         ::testing::Values(NamingCase{"ShaderCompiler", 3}, NamingCase{"TexLoader", 2}),
                         [](const auto& info) { return std::string(info.param.pool); });

TEST(JobExecutorPool, RunningCountFollowsTheJobsBeingRun) {
    JobExecutorPool pool("Counted", 2);
    EXPECT_EQ(pool.runningCount.load(), 0u);
    Gate gate;
    Arrivals started;
    JobList posted;
    for (int i = 0; i < 3; ++i) {
        posted.push_back(job("held", [&] {
            started.arrive();
            gate.pass();
        }));
        pool.addJob(posted.back());
        if (i < 2) {
            ASSERT_TRUE(started.reach(i + 1));
            EXPECT_TRUE(waitUntil([&] { return pool.runningCount.load() == static_cast<uint64_t>(i + 1); }));
        }
    }
    EXPECT_EQ(pool.runningCount.load(), 2u);
    EXPECT_EQ(pool.queue().size(), 1u);
    gate.open();
    ASSERT_TRUE(finish(posted));
    EXPECT_TRUE(waitUntil([&] { return pool.runningCount.load() == 0; }));
    EXPECT_EQ(pool.queue().size(), 0u);
}

TEST(JobExecutorPool, DependencyJobRunsAtOnceWhateverItsDependencies) {
    JobExecutorPool pool("NoReadiness", 1);
    auto never = job("never");
    std::atomic<bool> ran{false};
    auto j = std::make_shared<QNL::AsynJobRunFunc<int, QNL::AsyncJobWaitDepedencies>>(
        "eager", [&](int) { ran = true; }, 0);
    j->addDependency(never);
    pool.addJob(j);
    ASSERT_TRUE(finish({j}));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(never->isDone());
}

// An empty pointer posted by mistake costs the pool none of its threads.
TEST(JobExecutorPool, EmptyPointerIsIgnoredAndTheThreadRunsTheNextJob) {
    JobExecutorPool pool("Lone", 1);
    pool.addJob(nullptr);
    EXPECT_EQ(pool.queue().size(), 0u);
    auto next = job("next");
    pool.addJob(next);
    ASSERT_TRUE(finish({next}));
}

TEST(JobExecutorPool, DestroyingAnIdlePoolEndsItsThreadsSilently) {
    ASSERT_TRUE(QNL::openLogFile());
    {
        JobExecutorPool pool("Idle", 3);
        auto j = job("warm up");
        pool.addJob(j);
        ASSERT_TRUE(finish({j}));
        EXPECT_TRUE(waitUntil([&] { return pool.runningCount.load() == 0; }));
    }
    EXPECT_TRUE(readLogLines().empty());
}

TEST(JobExecutorPool, DestroyingAPoolFinishesTheRunningJobAndDropsTheQueuedOnes) {
    auto* pool = new JobExecutorPool("Stopping", 1);
    Arrivals started;
    std::atomic<bool> sawStop{false};
    auto running = job("running", [&] {
        started.arrive();
        sawStop = waitUntil([&] { return pool->queue().isStopping(); });
    });
    pool->addJob(running);
    ASSERT_TRUE(started.reach(1));

    std::atomic<int> queuedRuns{0};
    std::weak_ptr<QNL::AsyncJob> first, second;
    {
        auto a = job("queued", [&] { queuedRuns.fetch_add(1); });
        auto b = job("queued", [&] { queuedRuns.fetch_add(1); });
        first = a;
        second = b;
        pool->addJob(a);
        pool->addJob(b);
    }
    std::thread stopper([&] { delete pool; });
    stopper.join();
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(running->isDone());
    EXPECT_EQ(queuedRuns.load(), 0);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}

// The owner stops the pool before it frees what the jobs use: stop returns only after the
// running job, queued jobs never run, not even after stop, and destruction is then quiet.
TEST(JobExecutorPool, StopFinishesTheRunningJobBeforeItReturns) {
    ASSERT_TRUE(QNL::openLogFile());
    JobExecutorPool pool("Owned", 1);
    Arrivals started;
    std::atomic<bool> finished{false};
    auto running = job("running", [&] {
        started.arrive();
        waitUntil([&] { return pool.queue().isStopping(); });
        finished = true;
    });
    pool.addJob(running);
    ASSERT_TRUE(started.reach(1));
    std::atomic<int> queuedRuns{0};
    pool.addJob(job("queued", [&] { queuedRuns.fetch_add(1); }));
    pool.stop();
    EXPECT_TRUE(finished);
    pool.addJob(job("late", [&] { queuedRuns.fetch_add(1); }));
    pool.stop();
    EXPECT_EQ(queuedRuns.load(), 0);
    EXPECT_TRUE(readLogLines().empty());
}

// A pool thread that finished its job just before the stop comes back to the queue after
// it: it leaves as a waiting thread does and leaves the queued jobs to be dropped.
TEST(JobExecutorPool, ThreadBackAtTheQueueAfterTheStopTakesNoQueuedJob) {
    auto queue = std::make_unique<QNL::ConcurrentQueue>();
    std::atomic<int> runs{0};
    {
        std::lock_guard<std::mutex> lock(queue->mutex());
        queue->push(job("queued", [&] { runs.fetch_add(1); }));
    }
    queue->stop();
    EXPECT_EQ(queue->pop(), nullptr);
    EXPECT_EQ(queue->size(), 1u);
    EXPECT_EQ(runs.load(), 0);
}

// Death tests. The full queue: one thread held by a job, then 32768 queued jobs fit and the
// next one stops the program.
void overfillQueue() {
    QNL::openLogFile();
    auto* pool = new JobExecutorPool("Overfilled", 1);
    Arrivals started;
    Gate never;
    pool->addJob(job("holder", [&] {
        started.arrive();
        never.pass();
    }));
    started.reach(1);
    auto queued = job("queued");
    for (uint32_t i = 0; i < QNL::ConcurrentQueue::capacity - 1; ++i)
        pool->addJob(queued);
    pool->addJob(queued); // the 32768th still fits
    QLOG(0) << "queued " << pool->queue().size();
    pool->addJob(queued);
    QLOG(0) << "still running";
    std::_Exit(0);
}

TEST(JobExecutorPoolDeath, FullQueueStopsTheProgramWithItsLogLine) {
    EXPECT_EXIT(overfillQueue(), ::testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(messageOf(lines[0], "JobExecutorPoolTest.cpp"), "queued 32768");
    EXPECT_EQ(messageOf(lines[1], "ConcurrentQueue.cpp"), "No space left for new tasks");
}

void runFailingJobOnPool() {
    QNL::openLogFile();
    auto* pool = new JobExecutorPool("TexLoader", 1);
    auto failing = std::make_shared<QNL::AsynJobRunFunc<unsigned int>>("empty function", nullptr, 7u);
    pool->addJob(failing);
    finish({failing});
}

TEST(JobExecutorPoolDeath, JobThatThrowsIsReportedWithTheTaskContext) {
    EXPECT_EXIT(runFailingJobOnPool(), ::testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(messageOf(lines[0], "JobExecuteThread.cpp"),
              "Exception at [task [empty function] FAILED!=>bad_function_call] reason:[bad_function_call]");
    EXPECT_EQ(messageOf(lines[1], "JobExecuteThread.cpp"), "STOP");
}

} // namespace
