#include "JobTestSupport.h"

#include <engine/jobs/TaskManager.h>

#include <gtest/gtest.h>

using namespace jobtest;
using QNL::TaskManager;

namespace {

bool everyWorkerAsleep(TaskManager* tm) {
    return waitUntil([&] { return tm->taskCount() == 0 && tm->idleWorkers() == tm->activeWorkers(); });
}

// Rounds of a hint to n workers, then nothing or jobs that meet, so that each needs a
// worker of its own: no wake-up is lost to a hint, and a hint without jobs leaves every
// worker asleep again.
TEST(TaskManagerRouse, RousedWorkersTakeTheNextJobsOrSleepAgain) {
    TaskManager* tm = new TaskManager(4);
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(everyWorkerAsleep(tm)) << "round " << round;
        tm->rouseWorkers(1 + round % 6);
        const int meeting = round % 3;
        if (meeting == 0)
            continue;
        auto arrivals = std::make_shared<Arrivals>();
        JobList jobs;
        for (int i = 0; i < 2 * meeting; ++i)
            jobs.push_back(job("meet", [arrivals, meeting] {
                arrivals->arrive();
                arrivals->reach(2 * meeting);
            }));
        tm->addTasks(jobs);
        ASSERT_TRUE(finish(jobs)) << "round " << round;
    }
    EXPECT_TRUE(everyWorkerAsleep(tm));
}

} // namespace
