// What the frame keeps between its steps: the frame driver's jobs, the world update's
// closing barrier and the map tasks' path records with their "GENERAL INFO:" block.
#include "game/world/DebugInfo.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/FrameTail.h"
#include "game/world/GameFrameUpdate.h"
#include "game/world/GameTime.h"

#include "tests/support/LogMessages.h"

#include <engine/jobs/AsyncJobWaitDepedencies.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class CountingJob : public AsyncJob {
public:
    CountingJob() : AsyncJob("PathFinder") {}
    void Run() override { ++runs; }
    std::atomic<int> runs{0};
};

TEST(FrameJobs, theHoldersStartEmpty) {
    EXPECT_EQ(g_jobPathfinderUpdate, nullptr);
    EXPECT_TRUE(skeletonJobs.empty());
    EXPECT_TRUE(grassTramplingJobs.empty());
    EXPECT_EQ(getFrameUpdateEndJob(), nullptr);
}

TEST(FrameJobs, aHeldPathFinderUpdateIsAwaitedAndDropped) {
    waitPathFinderUpdate();
    EXPECT_EQ(g_jobPathfinderUpdate, nullptr);
    auto job = std::make_shared<CountingJob>();
    g_jobPathfinderUpdate = job;
    std::thread worker([job] { job->execute(); });
    waitPathFinderUpdate();
    EXPECT_TRUE(job->isDone());
    EXPECT_EQ(job->runs, 1);
    EXPECT_EQ(g_jobPathfinderUpdate, nullptr);
    worker.join();
}

// The world update's growing resources ask the clock for the temperature: a script weather
// answers without a map script.
class FrameUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        GameTime* clock = GameTime::getInstance();
        savedWeather = clock->scriptWeather;
        savedTemperature = clock->scriptTemperature;
        clock->scriptWeather = true;
        clock->scriptTemperature = 20.0f;
    }
    void TearDown() override {
        GameTime* clock = GameTime::getInstance();
        clock->scriptWeather = savedWeather;
        clock->scriptTemperature = savedTemperature;
    }

    bool savedWeather = false;
    float savedTemperature = 0.0f;
};

TEST_F(FrameUpdate, everyFrameReplacesTheFinishedBarrier) {
    startGameFrameUpdate(16, 16);
    std::shared_ptr<AsyncJob> first = getFrameUpdateEndJob();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "GameFrameUpdateEnd");
    first->wait();
    EXPECT_TRUE(first->isDone());
    startGameFrameUpdate(16, 16);
    EXPECT_NE(getFrameUpdateEndJob(), first);
    getFrameUpdateEndJob()->wait();
    // The holder let go of the previous barrier. A worker keeps the last job it ran until it
    // takes the next: one job per worker, each waiting for all to start, takes them all.
    const std::weak_ptr<AsyncJob> previous = first;
    first.reset();
    TaskManager* tasks = TaskManager::getInstance();
    std::atomic<unsigned> started{0};
    std::vector<std::shared_ptr<AsyncJob>> flush;
    for (unsigned i = 0; i < tasks->workerCount; ++i)
        flush.push_back(std::make_shared<AsynJobRunFunc<unsigned, AsyncJob>>(
            "Flush",
            [&started, tasks](unsigned) {
                ++started;
                for (int spin = 0; spin < 5000 && started.load() < tasks->workerCount; ++spin)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            0u));
    tasks->addTasks(flush);
    for (const auto& job : flush)
        job->wait();
    EXPECT_EQ(started.load(), tasks->workerCount);
    EXPECT_TRUE(previous.expired());
}

TEST_F(FrameUpdate, theStoreAndTheSimulationStepEachWaitForTheEventsAlone) {
    startGameFrameUpdate(16, 16);
    const std::shared_ptr<AsyncJob> barrier = getFrameUpdateEndJob();
    ASSERT_NE(barrier, nullptr);
    barrier->wait();
    const FrameSimulationJobs jobs = makeFrameSimulationJobs(16);
    const auto dependenciesOf = [](const std::shared_ptr<AsyncJob>& job) {
        return dynamic_cast<AsyncJobWaitDepedencies&>(*job).dependencies();
    };
    using Jobs = std::vector<std::shared_ptr<AsyncJob>>;
    EXPECT_EQ(jobs.events->getName(), "Events");
    EXPECT_EQ(dependenciesOf(jobs.events), Jobs{barrier});
    EXPECT_EQ(jobs.store->getName(), "Store:update");
    EXPECT_EQ(dependenciesOf(jobs.store), Jobs{jobs.events});
    EXPECT_EQ(jobs.present->getName(), "presentTime");
    EXPECT_EQ(dependenciesOf(jobs.present), Jobs{jobs.events});
}

TEST(DebugInfo, theGeneralInfoBlockListsTheEightTaskRecords) {
    openLogFile();
    DebugInfo::printGeneralInfo();
    pathsTaskRecords[PATH_TASK_FIND_PROFESSION_CITIZEN] = {12, true};
    pathsTaskRecords[PATH_TASK_REPAIR] = {0, true};
    pathsTaskRecords[PATH_TASK_FIND_BUILDER].pathCount = 5;
    DebugInfo::printGeneralInfo();
    DebugInfo::resetPathTaskInfo();
    DebugInfo::printGeneralInfo();
    const std::vector<std::string> messages = testsupport::logMessages();
    ASSERT_EQ(messages.size(), 3u);
    const std::string idle = "\nGENERAL INFO:"
                             "\n\tpaths task 0: start status: 0 path count: 0"
                             "\n\tpaths task 1: start status: 0 path count: 0"
                             "\n\tpaths task 2: start status: 0 path count: 0"
                             "\n\tpaths task 3: start status: 0 path count: 0"
                             "\n\tpaths task 4: start status: 0 path count: 0"
                             "\n\tpaths task 5: start status: 0 path count: 0"
                             "\n\tpaths task 6: start status: 0 path count: 0"
                             "\n\tpaths task 7: start status: 0 path count: 0";
    EXPECT_EQ(messages[0], idle);
    EXPECT_EQ(messages[1], "\nGENERAL INFO:"
                           "\n\tpaths task 0: start status: 0 path count: 5"
                           "\n\tpaths task 1: start status: 0 path count: 0"
                           "\n\tpaths task 2: start status: 0 path count: 0"
                           "\n\tpaths task 3: start status: 1 path count: 12"
                           "\n\tpaths task 4: start status: 0 path count: 0"
                           "\n\tpaths task 5: start status: 0 path count: 0"
                           "\n\tpaths task 6: start status: 0 path count: 0"
                           "\n\tpaths task 7: start status: 1 path count: 0");
    EXPECT_EQ(messages[2], idle);
}

} // namespace
