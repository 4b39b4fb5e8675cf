#include "JobTestSupport.h"

#include <engine/jobs/AsycJobJustWaitTasks.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/AsyncJobWaitDepedencies.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

using namespace jobtest;

namespace {

struct NameCase {
    std::string given;
    std::string kept;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << '"' << c.given << '"';
}

class JobName : public ::testing::TestWithParam<NameCase> {};

TEST_P(JobName, KeepsAtMost23CharactersAndZeroFillsTheField) {
    auto j = job(GetParam().given);
    EXPECT_EQ(j->getName(), GetParam().kept);
    const char* field = j->nameField();
    for (std::size_t i = GetParam().kept.size(); i < QNL::AsyncJob::nameFieldSize; ++i)
        EXPECT_EQ(field[i], '\0') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Names, JobName,
                         ::testing::Values(NameCase{"", ""}, NameCase{"agents move", "agents move"},
                                           NameCase{"abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvw"},
                                           NameCase{"abcdefghijklmnopqrstuvwxyz0123",
                                                    "abcdefghijklmnopqrstuvw"}));

TEST(AsyncJob, IsDoneOnlyAfterExecuteReturns) {
    std::atomic<bool> doneSeenInside{true};
    std::shared_ptr<LambdaJob> j;
    j = job("self", [&] { doneSeenInside = j->isDone(); });
    EXPECT_FALSE(j->isDone());
    EXPECT_TRUE(j->isReady());
    j->execute();
    EXPECT_FALSE(doneSeenInside);
    EXPECT_TRUE(j->isDone());
    j->wait(); // returns at once once done
}

TEST(AsyncJob, RunThatThrowsLeavesTheJobNotDone) {
    auto j = job("throws", [] { throw std::runtime_error("bad"); });
    EXPECT_THROW(j->execute(), std::runtime_error);
    EXPECT_FALSE(j->isDone());
}

TEST(AsyncJob, ExecuteReleasesEveryWaiter) {
    auto j = job("awaited");
    Arrivals started;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            started.arrive();
            j->wait();
            released.fetch_add(1);
        });
    ASSERT_TRUE(started.reach(4));
    EXPECT_EQ(released.load(), 0);
    j->execute();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 4);
}

// The processor time of the calling thread.
std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A waiter watches the done flag only briefly before it sleeps, also after a run of waits that
// each ended while it watched: waiting for a long job costs its thread next to nothing.
TEST(AsyncJob, WaiterSleepsThroughALongJob) {
    for (int i = 0; i < 64; ++i) {
        auto quick = job("quick");
        std::thread runner([quick] { quick->execute(); });
        quick->wait();
        runner.join();
        EXPECT_TRUE(quick->isDone());
    }
    auto slow = job("slow", [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    std::thread runner([slow] { slow->execute(); });
    const auto before = threadCpuTime();
    slow->wait();
    const auto spent = threadCpuTime() - before;
    runner.join();
    EXPECT_TRUE(slow->isDone());
    EXPECT_LT(spent, std::chrono::milliseconds(20));
}

// Readiness consumes finished dependencies from the end of the list and stops at the
// first unfinished one.
struct ReadinessCase {
    const char* what;
    bool aDone, bDone;
    bool ready;
    std::vector<const char*> left; // names left in the list, in order
};

void PrintTo(const ReadinessCase& c, std::ostream* out) {
    *out << c.what;
}

class Readiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(Readiness, ConsumesFinishedDependenciesFromTheEnd) {
    const ReadinessCase& c = GetParam();
    auto a = job("A"), b = job("B");
    auto d = depJob("D");
    d->addDependency(a);
    d->addDependency(b);
    if (c.aDone)
        a->execute();
    if (c.bDone)
        b->execute();
    EXPECT_EQ(d->isReady(), c.ready);
    std::vector<std::string> left;
    for (const auto& dep : d->dependencies())
        left.push_back(dep->getName());
    EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Readiness,
                         ::testing::Values(ReadinessCase{"none", false, false, false, {"A", "B"}},
                                           ReadinessCase{"firstOnly", true, false, false, {"A", "B"}},
                                           ReadinessCase{"lastOnly", false, true, false, {"A"}},
                                           ReadinessCase{"both", true, true, true, {}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(AsyncJobWaitDepedencies, WithoutDependenciesIsReady) {
    EXPECT_TRUE(depJob("D")->isReady());
}

TEST(AsyncJobWaitDepedencies, RemovedDependencyIsReleased) {
    auto d = depJob("D");
    std::weak_ptr<QNL::AsyncJob> watched;
    {
        auto a = job("A");
        watched = a;
        d->addDependency(a);
        a->execute();
    }
    EXPECT_FALSE(watched.expired()); // the list keeps it alive
    EXPECT_TRUE(d->isReady());
    EXPECT_TRUE(watched.expired());
}

TEST(AsyncJobWaitDepedencies, EmptyPointersAreSkipped) {
    auto a = job("A"), b = job("B"), c = job("C");
    auto d = depJob("D");
    d->addDependency(nullptr);
    EXPECT_TRUE(d->dependencies().empty());
    d->addDependencies({a, nullptr, b});
    d->addDependency(c);
    auto deps = d->dependencies();
    ASSERT_EQ(deps.size(), 3u);
    EXPECT_EQ(deps[0], a);
    EXPECT_EQ(deps[1], b);
    EXPECT_EQ(deps[2], c);
}

TEST(AsyncJobWaitDepedencies, WaitDependenciesReturnsOnlyWhenAllAreDoneAndEmptiesTheList) {
    auto a = job("A"), b = job("B");
    auto d = depJob("D");
    d->addDependencies({a, b});
    std::atomic<bool> bDoneWhenReturned{false};
    Arrivals waiting;
    std::thread owner([&] {
        waiting.arrive();
        d->waitDependencies();
        bDoneWhenReturned = b->isDone();
    });
    ASSERT_TRUE(waiting.reach(1));
    a->execute();
    b->execute();
    owner.join();
    EXPECT_TRUE(bDoneWhenReturned);
    EXPECT_TRUE(d->dependencies().empty());

    depJob("empty")->waitDependencies(); // returns at once
}

TEST(AsycJobJustWaitTasks, IsABarrierOverItsDependencies) {
    auto a = job("A"), b = job("B");
    auto barrier = std::make_shared<QNL::AsycJobJustWaitTasks>("Sync:citizens");
    barrier->addDependencies({a, b});
    EXPECT_FALSE(barrier->isReady());
    a->execute();
    b->execute();
    EXPECT_TRUE(barrier->isReady());
    barrier->execute();
    EXPECT_TRUE(barrier->isDone());
    EXPECT_EQ(barrier->getName(), "Sync:citizens");
}

TEST(WaitJobsReverse, ReturnsOnceEveryJobIsDone) {
    QNL::waitJobsReverse({}); // empty: returns at once
    JobList jobs;
    for (int i = 0; i < 5; ++i)
        jobs.push_back(job("J" + std::to_string(i)));
    std::atomic<bool> allDoneWhenReturned{false};
    Arrivals waiting;
    std::thread waiter([&] {
        waiting.arrive();
        QNL::waitJobsReverse(jobs);
        allDoneWhenReturned = allDone(jobs);
    });
    ASSERT_TRUE(waiting.reach(1));
    for (auto& j : jobs)
        j->execute();
    waiter.join();
    EXPECT_TRUE(allDoneWhenReturned);
}

} // namespace
