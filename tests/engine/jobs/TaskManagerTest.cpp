#include "JobTestSupport.h"

#include <engine/jobs/JobTemplates.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>

#include <plat/win.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>

using namespace jobtest;
using QNL::TaskManager;

namespace {

// Task managers live for the process; every test makes its own.
TaskManager* makeTaskManager(unsigned workers) {
    return new TaskManager(workers);
}

// Occupies `count` workers with jobs that wait for the gate; returns once they all run.
JobList occupyWorkers(TaskManager* tm, int count, const std::shared_ptr<Gate>& gate) {
    auto started = std::make_shared<Arrivals>();
    JobList blockers;
    for (int i = 0; i < count; ++i) {
        blockers.push_back(job("blocker", [gate, started] {
            started->arrive();
            gate->pass();
        }));
        tm->addTask(blockers.back());
    }
    EXPECT_TRUE(started->reach(count));
    return blockers;
}

// Every worker asleep with nothing left: their history writes are visible afterwards.
bool settle(TaskManager* tm) {
    return waitUntil([&] { return tm->taskCount() == 0 && tm->idleWorkers() == tm->workerCount; });
}

TEST(TaskManager, CurrentWorkerIndexIsMinusOneOffTheWorkers) {
    EXPECT_EQ(QNL::currentWorkerIndex, -1);
    std::atomic<int> seen{0};
    std::thread other([&] { seen = QNL::currentWorkerIndex; });
    other.join();
    EXPECT_EQ(seen.load(), -1);
}

struct WorkerCountCase {
    unsigned hardwareThreads;
    unsigned workers;
};

void PrintTo(const WorkerCountCase& c, std::ostream* out) {
    *out << c.hardwareThreads << " hardware threads";
}

class TaskManagerWorkers : public ::testing::TestWithParam<WorkerCountCase> {};

TEST_P(TaskManagerWorkers, StartsAtLeastTwoWorkersAndLogsTheirNumber) {
    ASSERT_TRUE(QNL::openLogFile());
    TaskManager* tm = makeTaskManager(GetParam().hardwareThreads);
    EXPECT_EQ(tm->workerCount, GetParam().workers);
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(messageOf(lines[0], "TaskManager.cpp"),
              "TaskManager starts with " + std::to_string(GetParam().workers) + " threads");
}

INSTANTIATE_TEST_SUITE_P(Counts, TaskManagerWorkers,
                         ::testing::Values(WorkerCountCase{1, 2}, WorkerCountCase{2, 2},
                                           WorkerCountCase{8, 8}));

TEST(TaskManager, GetInstanceMakesOneManagerWithAWorkerPerHardwareThread) {
    TaskManager* first = TaskManager::getInstance();
    EXPECT_EQ(first, TaskManager::getInstance());
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    EXPECT_EQ(first->workerCount, std::max(2u, unsigned(system.dwNumberOfProcessors)));
    auto j = job("on the singleton");
    first->addTask(j);
    EXPECT_TRUE(finish({j}));
}

TEST(TaskManager, JobsSeeTheIndexOfTheirWorkerAndItsHistoryHoldsThem) {
    TaskManager* tm = makeTaskManager(4);
    constexpr int jobs = 200;
    struct Seen {
        std::atomic<int> worker{-2};
        std::atomic<unsigned> record{0};
    };
    std::vector<Seen> seen(jobs);
    JobList posted;
    for (int i = 0; i < jobs; ++i)
        posted.push_back(job("probe" + std::to_string(i), [&, i] {
            int w = QNL::currentWorkerIndex;
            if (w >= 0 && w < 4)
                seen[i].record = (tm->worker(w).runCount() - 1) % TaskManager::historyRecords;
            seen[i].worker = w;
        }));
    tm->addTasks(posted);
    ASSERT_TRUE(finish(posted));
    ASSERT_TRUE(settle(tm));

    uint64_t now = 0;
    unsigned workers = 0, perWorker = 0;
    const uint8_t* copy = tm->copyTasks(now, workers, perWorker);
    EXPECT_EQ(workers, 4u);
    EXPECT_EQ(perWorker, 1024u);
    EXPECT_EQ(workers * perWorker * sizeof(TaskManager::HistoryRecord), 163840u);
    std::set<int> workersUsed;
    for (int i = 0; i < jobs; ++i) {
        int w = seen[i].worker;
        ASSERT_GE(w, 0) << "job " << i;
        ASSERT_LT(w, 4) << "job " << i;
        workersUsed.insert(w);
        // Worker w's records start at w * 40960; each is start, end, 24-byte name.
        const uint8_t* record = copy + w * 40960 + seen[i].record * 40;
        uint64_t start, end;
        std::memcpy(&start, record, 8);
        std::memcpy(&end, record + 8, 8);
        EXPECT_EQ(std::memcmp(record + 16, posted[i]->nameField(), 24), 0) << "job " << i;
        EXPECT_LE(start, end);
        EXPECT_LE(end, now);
    }
    unsigned total = 0;
    for (unsigned w = 0; w < 4; ++w)
        total += tm->worker(w).runCount();
    EXPECT_EQ(total, static_cast<unsigned>(jobs));
}

TEST(TaskManager, HistoryRingOverwritesFromRecordZeroAfter1024Jobs) {
    TaskManager* tm = makeTaskManager(2);
    auto gate = std::make_shared<Gate>();
    JobList blockers = occupyWorkers(tm, 1, gate);

    // One free worker: it runs every job, in posting order.
    constexpr int jobs = 1030;
    std::atomic<int> next{0};
    std::vector<int> order(jobs, -1);
    JobList posted;
    for (int i = 0; i < jobs; ++i)
        posted.push_back(job("job" + std::to_string(i), [&, i] { order[next.fetch_add(1)] = i; }));
    tm->addTasks(posted);
    ASSERT_TRUE(finish(posted));
    gate->open();
    ASSERT_TRUE(finish(blockers));
    ASSERT_TRUE(settle(tm));

    for (int i = 0; i < jobs; ++i)
        ASSERT_EQ(order[i], i);
    unsigned busy = tm->worker(0).runCount() == jobs ? 0 : 1;
    ASSERT_EQ(tm->worker(busy).runCount(), static_cast<uint32_t>(jobs));
    ASSERT_EQ(tm->worker(1 - busy).runCount(), 1u);

    const TaskManager::HistoryRecord* ring = tm->worker(busy).history();
    for (int k = 0; k < 6; ++k)
        EXPECT_STREQ(ring[k].name, ("job" + std::to_string(1024 + k)).c_str());
    EXPECT_STREQ(ring[6].name, "job6");
    EXPECT_STREQ(ring[1023].name, "job1023");
    for (int k = 0; k < 1024; ++k)
        EXPECT_LE(ring[k].startTicks, ring[k].endTicks);

    const TaskManager::HistoryRecord* idle = tm->worker(1 - busy).history();
    EXPECT_STREQ(idle[0].name, "blocker");
    EXPECT_EQ(idle[1].startTicks, 0u);
    EXPECT_EQ(idle[1].endTicks, 0u);
    EXPECT_STREQ(idle[1].name, "");
}

TEST(TaskManager, WorkerTakesTheFirstReadyJobInSlotOrder) {
    TaskManager* tm = makeTaskManager(2);
    auto gate = std::make_shared<Gate>();
    JobList blockers = occupyWorkers(tm, 1, gate);

    auto never = job("dependency");
    auto a = depJob("A");
    a->addDependency(never);
    Gate holdB;
    Arrivals bStarted;
    auto b = job("B", [&] {
        bStarted.arrive();
        holdB.pass();
    });
    auto c = job("C");
    tm->addTasks({a, b, c});

    ASSERT_TRUE(bStarted.reach(1));
    EXPECT_EQ(tm->pendingTasks(), (JobList{a, c}));
    holdB.open();
    ASSERT_TRUE(finish({c}));
    EXPECT_EQ(tm->pendingTasks(), (JobList{a}));

    // A dependency finished outside the task manager releases A, by the next post at the latest.
    never->execute();
    tm->addTasks({});
    EXPECT_TRUE(waitUntil([&] { return a->isDone(); }));
    gate->open();
    ASSERT_TRUE(finish(blockers));
}

TEST(TaskManager, DependentPostedBeforeItsDependencyRunsAfterIt) {
    TaskManager* tm = makeTaskManager(2);
    std::atomic<int> next{0};
    std::atomic<int> xAt{-1}, dAt{-1};
    std::atomic<bool> xDoneInD{false};
    std::shared_ptr<QNL::AsyncJob> x;
    auto d = depJob("D", [&] {
        dAt = next.fetch_add(1);
        xDoneInD = x->isDone();
    });
    x = std::make_shared<LambdaJob>("X", [&] { xAt = next.fetch_add(1); });
    d->addDependency(x);
    tm->addTask(d);
    std::shared_ptr<QNL::AsyncJob> owned = tm->addTask(new LambdaJob("later", [] {}));
    tm->addTask(x);
    ASSERT_TRUE(finish({x, d, owned}));
    EXPECT_TRUE(xDoneInD);
    EXPECT_LT(xAt.load(), dAt.load());
    EXPECT_EQ(owned->getName(), "later");
}

// A posted follower of several dependencies, some done before the post, the others run one
// by one by their owner: it stays pending until the last of them is done and then runs once.
// A job posted before it follows only the last one to run, which so has two followers.
struct ManyDependenciesCase {
    const char* what;
    int dependencies;
    int doneBeforePost;
    bool lastFirst;
};

void PrintTo(const ManyDependenciesCase& c, std::ostream* out) {
    *out << c.what;
}

class ManyDependencies : public ::testing::TestWithParam<ManyDependenciesCase> {};

TEST_P(ManyDependencies, FollowerRunsOnceTheLastUnfinishedOneIsDone) {
    const ManyDependenciesCase& c = GetParam();
    TaskManager* tm = makeTaskManager(2);
    std::atomic<int> runs{0};
    auto follower = depJob("follower", [&] { runs.fetch_add(1); });
    JobList dependencies;
    for (int i = 0; i < c.dependencies; ++i) {
        dependencies.push_back(job("dep" + std::to_string(i)));
        follower->addDependency(dependencies.back());
    }
    for (int i = 0; i < c.doneBeforePost; ++i)
        dependencies[i]->execute();
    JobList unfinished(dependencies.begin() + c.doneBeforePost, dependencies.end());
    if (c.lastFirst)
        std::reverse(unfinished.begin(), unfinished.end());
    std::atomic<int> sharerRuns{0};
    auto sharer = depJob("sharer", [&] { sharerRuns.fetch_add(1); });
    sharer->addDependency(unfinished.back());
    tm->addTask(sharer);
    tm->addTask(follower);
    for (std::size_t i = 0; i < unfinished.size(); ++i) {
        EXPECT_TRUE(waitUntil([&] { return tm->idleWorkers() == tm->workerCount; }));
        EXPECT_EQ(runs.load(), 0) << "before dependency " << i << " of the unfinished ones";
        EXPECT_EQ(sharerRuns.load(), 0) << "before dependency " << i << " of the unfinished ones";
        EXPECT_EQ(tm->taskCount(), 2u);
        unfinished[i]->execute();
    }
    ASSERT_TRUE(finish({follower, sharer}));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(sharerRuns.load(), 1);
    EXPECT_TRUE(follower->dependencies().empty());
    EXPECT_TRUE(settle(tm));
}

INSTANTIATE_TEST_SUITE_P(Cases, ManyDependencies,
                         ::testing::Values(ManyDependenciesCase{"one", 1, 0, false},
                                           ManyDependenciesCase{"two", 2, 0, true},
                                           ManyDependenciesCase{"three", 3, 0, false},
                                           ManyDependenciesCase{"threeLastFirst", 3, 0, true},
                                           ManyDependenciesCase{"sevenLastFirst", 7, 0, true},
                                           ManyDependenciesCase{"fourFirstDone", 4, 1, false},
                                           ManyDependenciesCase{"sixThreeDone", 6, 3, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TaskManager, DependencyRunByItsOwnerReleasesThePostedFollower) {
    TaskManager* tm = makeTaskManager(2);
    auto x = job("owned");
    std::atomic<bool> xDoneInD{false};
    auto d = depJob("follower", [&] { xDoneInD = x->isDone(); });
    d->addDependency(x);
    tm->addTask(d);
    EXPECT_EQ(tm->pendingTasks(), (JobList{d}));
    x->execute();
    ASSERT_TRUE(finish({d}));
    EXPECT_TRUE(xDoneInD);
    EXPECT_TRUE(d->dependencies().empty());
}

// A job whose own readiness test refuses, whatever its dependencies.
class HeldJob : public QNL::AsyncJobWaitDepedencies {
public:
    using AsyncJobWaitDepedencies::AsyncJobWaitDepedencies;
    bool isReady() override { return open.load() && AsyncJobWaitDepedencies::isReady(); }
    void Run() override {}
    std::atomic<bool> open{false};
};

TEST(TaskManager, JobRefusedByItsOwnTestIsTestedAgainAtThePosts) {
    TaskManager* tm = makeTaskManager(2);
    auto dep = job("dep");
    auto held = std::make_shared<HeldJob>("held");
    held->addDependency(dep);
    auto other = job("other");
    tm->addTasks({held, dep, other});
    ASSERT_TRUE(finish({dep, other}));
    EXPECT_EQ(tm->pendingTasks(), (JobList{held}));
    held->open = true;
    tm->addTasks({});
    ASSERT_TRUE(finish({held}));
    EXPECT_EQ(tm->taskCount(), 0u);
}

// A job whose readiness changes right after its test refused it: as when a dependency added
// after the post finishes on a worker between the refusal and the job's listing for new
// tests, so that the worker finds no listed job to test.
class OpensOnItsFirstRefusal : public QNL::AsyncJobWaitDepedencies {
public:
    using AsyncJobWaitDepedencies::AsyncJobWaitDepedencies;
    bool isReady() override { return opened.exchange(true) && AsyncJobWaitDepedencies::isReady(); }
    void Run() override {}
    std::atomic<bool> opened{false};
};

TEST(TaskManager, ReadinessThatChangesRightAfterARefusalIsTestedAgain) {
    TaskManager* tm = makeTaskManager(2);
    auto dep = job("owned");
    auto late = std::make_shared<OpensOnItsFirstRefusal>("late");
    late->addDependency(dep);
    tm->addTask(late);
    // Every worker asleep: no post and no finished job of theirs tests the job again.
    ASSERT_TRUE(waitUntil([&] { return tm->idleWorkers() == tm->workerCount; }));
    dep->execute();
    ASSERT_TRUE(finish({late}));
    EXPECT_EQ(tm->taskCount(), 0u);
}

// A dependency added after the post, while the job waits for its first one, holds the job
// too; it finishes on a worker while the poster itself finishes the first, so the job is
// refused and listed while the late one's worker looks for listed jobs.
TEST(TaskManager, DependencyAddedAfterThePostHoldsTheWaitingJob) {
    TaskManager* tm = makeTaskManager(2);
    constexpr int rounds = 300;
    std::atomic<int> early{0};
    for (int round = 0; round < rounds; ++round) {
        auto first = job("owned");
        auto late = job("late");
        auto follower = depJob("follower", [&] { early.fetch_add(first->isDone() && late->isDone() ? 0 : 1); });
        follower->addDependency(first);
        tm->addTask(follower);
        follower->addDependency(late);
        tm->addTask(late);
        first->execute();
        ASSERT_TRUE(finish({follower})) << "round " << round;
    }
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(tm->taskCount(), 0u);
}

// Four threads post their own chains at once; each job also follows the previous job of
// the next poster's chain, so followers meet dependencies that finish while they are posted.
TEST(TaskManager, PostersOnSeveralThreadsKeepEveryDependency) {
    TaskManager* tm = makeTaskManager(8);
    constexpr int posters = 4, chain = 1500;
    std::vector<std::atomic<bool>> finished(posters * chain);
    std::atomic<int> early{0}, runs{0};
    using ChainJob = QNL::AsynJobRunFunc<int, QNL::AsyncJobWaitDepedencies>;
    auto at = [](int p, int i) { return p * chain + i; };
    std::vector<std::shared_ptr<ChainJob>> jobs;
    for (int k = 0; k < posters * chain; ++k) {
        finished[k] = false;
        jobs.push_back(std::make_shared<ChainJob>(
            "link",
            [&, at](int self) {
                const int p = self / chain, i = self % chain;
                if (i > 0 && (!finished[at(p, i - 1)] || !finished[at((p + 1) % posters, i - 1)]))
                    early.fetch_add(1);
                runs.fetch_add(1);
                finished[self] = true;
            },
            k));
    }
    for (int p = 0; p < posters; ++p)
        for (int i = 1; i < chain; ++i)
            jobs[at(p, i)]->addDependencies({jobs[at(p, i - 1)], jobs[at((p + 1) % posters, i - 1)]});
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < chain; i += 100)
                tm->addTasks(JobList(jobs.begin() + at(p, i), jobs.begin() + at(p, i) + 100));
        });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(finish(JobList(jobs.begin(), jobs.end())));
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(runs.load(), posters * chain);
    EXPECT_TRUE(settle(tm));
}

// A dependency finishing while followers are posted on one thread and a waiter goes to sleep
// on another: every follower runs once, after it, and the waiter wakes.
TEST(TaskManager, FollowersAndWaitersRacingTheEndOfTheirDependencyAllGoOn) {
    TaskManager* tm = makeTaskManager(4);
    constexpr int rounds = 200, followers = 6;
    std::atomic<int> runs{0}, early{0};
    for (int round = 0; round < rounds; ++round) {
        std::atomic<bool> finished{false};
        auto dependency = job("dependency", [&] { finished = true; });
        JobList after;
        for (int i = 0; i < followers; ++i) {
            auto follower = depJob("follower", [&] {
                if (!finished)
                    early.fetch_add(1);
                runs.fetch_add(1);
            });
            follower->addDependency(dependency);
            after.push_back(follower);
        }
        Arrivals started;
        std::thread poster([&] {
            started.arrive();
            tm->addTasks(after);
        });
        std::thread waiter([&] {
            started.arrive();
            dependency->wait();
        });
        ASSERT_TRUE(started.reach(2));
        dependency->execute();
        poster.join();
        waiter.join();
        ASSERT_TRUE(finish(after)) << "round " << round;
    }
    EXPECT_EQ(runs.load(), rounds * followers);
    EXPECT_EQ(early.load(), 0);
    EXPECT_TRUE(settle(tm));
}

// With every worker held, the poster runs its own ready jobs, each once and dependencies
// first; the workers later find those slots taken and run nothing more.
TEST(TaskManager, PosterRunsItsQueuedJobsWhileWorkersAreBusy) {
    TaskManager* tm = makeTaskManager(2);
    auto gate = std::make_shared<Gate>();
    JobList blockers = occupyWorkers(tm, 2, gate);
    std::atomic<int> next{0};
    std::vector<int> at(4, -1), onWorker(4, -2);
    auto body = [&](int i) {
        return [&, i] {
            at[i] = next.fetch_add(1);
            onWorker[i] = QNL::currentWorkerIndex;
        };
    };
    auto a = job("a", body(0));
    auto b = depJob("b", body(1));
    auto c = job("c", body(2));
    auto d = depJob("d", body(3));
    b->addDependency(d);
    d->addDependency(a);
    JobList jobs{a, b, c, d};
    tm->addTasks(jobs);
    tm->runTasksAndWait(jobs);
    EXPECT_TRUE(allDone(jobs));
    EXPECT_EQ(onWorker, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_LT(at[0], at[3]);
    EXPECT_LT(at[3], at[1]);
    EXPECT_TRUE(tm->pendingTasks().empty());
    gate->open();
    ASSERT_TRUE(finish(blockers));
    ASSERT_TRUE(settle(tm));
    EXPECT_EQ(tm->worker(0).runCount() + tm->worker(1).runCount(), 2u);
    EXPECT_EQ(next.load(), 4);
}

TEST(TaskManager, RunningJobMayPostAndAwaitFurtherJobs) {
    TaskManager* tm = makeTaskManager(2);
    std::atomic<int> children{0};
    auto parent = job("parent", [&] {
        JobList inner;
        for (int i = 0; i < 10; ++i)
            inner.push_back(job("child", [&] { children.fetch_add(1); }));
        tm->addTasks(inner);
        QNL::waitJobsReverse(inner);
    });
    tm->addTask(parent);
    ASSERT_TRUE(finish({parent}));
    EXPECT_EQ(children.load(), 10);
}

// One worker spins after its job while the other sleeps, and two jobs are posted: the first
// is left to the spinning worker, so the second wakes the sleeper, even though the first, taken
// by the spinning worker, waits for the second.
TEST(TaskManager, SpinningWorkerIsLeftOneJobAndTheNextPostWakesASleeper) {
    TaskManager* tm = makeTaskManager(2);
    for (int round = 0; round < 150; ++round) {
        ASSERT_TRUE(settle(tm));
        // Wakes one worker, which spins once it is done.
        auto first = job("first");
        tm->addTask(first);
        first->wait();
        const auto settled = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
        while (std::chrono::steady_clock::now() < settled) {
        }
        auto later = job("later");
        auto waiting = job("waiting", [later] { later->wait(); });
        tm->addTask(waiting);
        tm->addTask(later);
        ASSERT_TRUE(finish({waiting, later})) << "round " << round;
    }
}

// A post wakes one sleeper at a time and each worker that takes a job while more are ready
// wakes the next: eight jobs that can only end once all eight run at once still all start,
// posted together, one by one, or made ready together by one dependency.
TEST(TaskManager, JobsThatNeedEveryWorkerAtOnceAllStartFromSleepingWorkers) {
    TaskManager* tm = makeTaskManager(8);
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(settle(tm));
        auto started = std::make_shared<Arrivals>();
        auto met = std::make_shared<std::atomic<int>>(0);
        JobList jobs;
        auto gate = job("gate");
        for (int i = 0; i < 8; ++i) {
            auto meeting = depJob("meeting", [started, met] {
                started->arrive();
                if (started->reach(8))
                    ++*met;
            });
            if (round % 3 == 2)
                meeting->addDependency(gate);
            jobs.push_back(meeting);
        }
        if (round % 3 == 1) {
            for (const JobPtr& meeting : jobs)
                tm->addTask(meeting);
        } else {
            tm->addTasks(jobs);
        }
        if (round % 3 == 2)
            tm->addTask(gate);
        ASSERT_TRUE(finish(jobs)) << "round " << round;
        EXPECT_EQ(met->load(), 8) << "round " << round;
    }
}

// A batch run here runs on the calling thread in list order and is never posted.
TEST(TaskManager, TasksRunHereRunInListOrderOnTheCallingThread) {
    std::vector<std::string> order;
    std::vector<int32_t> workerIndexes;
    JobList jobs;
    auto first = job("first", [&] {
        order.push_back("first");
        workerIndexes.push_back(QNL::currentWorkerIndex);
    });
    auto second = depJob("second", [&] {
        order.push_back("second");
        workerIndexes.push_back(QNL::currentWorkerIndex);
    });
    second->addDependency(first);
    jobs = {first, second};
    TaskManager::runTasksHere(jobs);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(workerIndexes, (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(allDone(jobs));
}

// A job made ready by the job a worker just finished wakes no other worker: that worker
// looks next and takes it, so a chain started from another thread while the workers sleep
// stays on one worker, link after link, in chain order.
TEST(TaskManager, ChainReadiedByAWorkerStaysOnThatWorker) {
    TaskManager* tm = makeTaskManager(8);
    ASSERT_TRUE(settle(tm));
    constexpr int links = 200;
    auto start = job("start");
    std::vector<int> onWorker(links, -2), order(links, -1);
    std::atomic<int> next{0};
    JobList chain;
    for (int i = 0; i < links; ++i) {
        auto link = depJob("link", [&, i] {
            onWorker[i] = QNL::currentWorkerIndex;
            order[i] = next.fetch_add(1);
        });
        link->addDependency(i == 0 ? start : chain.back());
        chain.push_back(link);
    }
    tm->addTasks(chain);
    start->execute();
    ASSERT_TRUE(finish(chain));
    for (int i = 0; i < links; ++i) {
        EXPECT_EQ(order[i], i);
        ASSERT_EQ(onWorker[i], onWorker[0]) << "link " << i;
    }
    EXPECT_GE(onWorker[0], 0);
    EXPECT_TRUE(settle(tm));
}

// A worker's job that runs a dependency itself and then waits for that dependency's posted
// follower: the follower goes to the other workers instead of waiting for this one.
TEST(TaskManager, FollowerOfAJobRunInsideAnotherJobIsLeftToTheOtherWorkers) {
    TaskManager* tm = makeTaskManager(2);
    auto inner = job("inner");
    std::atomic<bool> followerRan{false};
    auto follower = depJob("follower", [&] { followerRan = true; });
    follower->addDependency(inner);
    tm->addTask(follower);
    auto outer = job("outer", [&] {
        inner->execute();
        follower->wait();
    });
    tm->addTask(outer);
    ASSERT_TRUE(finish({outer, follower}));
    EXPECT_TRUE(followerRan.load());
    EXPECT_TRUE(settle(tm));
}

// One job stays pending while three tables' worth of jobs pass through: the posters find
// free slots round its slot, every job runs once and the count comes back to zero.
TEST(TaskManager, PendingJobKeepsItsSlotWhileTheTableTurnsOver) {
    TaskManager* tm = makeTaskManager(4);
    auto gate = job("gate");
    std::atomic<int> heldRuns{0};
    auto held = depJob("held", [&] { heldRuns.fetch_add(1); });
    held->addDependency(gate);
    tm->addTask(held);
    constexpr int rounds = 3 * TaskManager::taskSlots / 1000;
    std::vector<std::atomic<int>> runs(1000);
    for (auto& r : runs)
        r = 0;
    for (int round = 0; round < rounds; ++round) {
        JobList batch;
        for (int i = 0; i < 1000; ++i)
            batch.push_back(job("pass", [&runs, i] { runs[i].fetch_add(1); }));
        tm->addTasks(batch);
        ASSERT_TRUE(finish(batch)) << "round " << round;
        EXPECT_EQ(tm->pendingTasks(), (JobList{held})) << "round " << round;
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(runs[i].load(), rounds) << "job " << i;
    EXPECT_EQ(heldRuns.load(), 0);
    gate->execute();
    tm->addTasks({});
    ASSERT_TRUE(finish({held}));
    EXPECT_EQ(heldRuns.load(), 1);
    EXPECT_TRUE(settle(tm));
}

TEST(TaskManager, FullTableAcceptsUpTo8191PendingJobs) {
    TaskManager* tm = makeTaskManager(2);
    auto gate = job("gate");
    std::atomic<int> ran{0};
    JobList posted;
    for (unsigned i = 0; i < TaskManager::maxPendingTasks; ++i) {
        auto j = std::make_shared<QNL::AsynJobRunFunc<int, QNL::AsyncJobWaitDepedencies>>(
            "held", [&](int) { ran.fetch_add(1); }, 0);
        j->addDependency(gate);
        posted.push_back(j);
    }
    tm->addTasks(JobList(posted.begin(), posted.end() - 1));
    tm->addTask(posted.back());
    EXPECT_EQ(tm->taskCount(), 8191u);
    tm->addTasks({});
    EXPECT_EQ(tm->taskCount(), 8191u);
    EXPECT_EQ(ran.load(), 0);

    gate->execute();
    tm->addTasks({}); // wakes the workers, which now find the jobs ready
    EXPECT_TRUE(waitUntil([&] { return allDone(posted); }));
    EXPECT_EQ(ran.load(), 8191);
}

// Death tests: the child opens the log, fills the table with jobs that never become
// ready, logs how many are pending, and overflows it.
enum class Overflow { singlePost, batchPost };

struct OverflowCase {
    const char* what;
    unsigned pendingBefore;
    Overflow post;
};

void PrintTo(const OverflowCase& c, std::ostream* out) {
    *out << c.what;
}

class TaskTableOverflow : public ::testing::TestWithParam<OverflowCase> {};

void fillAndOverflow(const OverflowCase& c) {
    QNL::openLogFile();
    TaskManager* tm = makeTaskManager(2);
    auto never = job("never");
    JobList held;
    for (unsigned i = 0; i < c.pendingBefore; ++i) {
        auto j = depJob("held");
        j->addDependency(never);
        held.push_back(j);
    }
    tm->addTasks(held);
    if (c.post == Overflow::singlePost) {
        tm->addTask(held.back()); // one more still fits
        QLOG(0) << "pending " << tm->taskCount();
        tm->addTask(held.back());
    } else {
        QLOG(0) << "pending " << tm->taskCount();
        tm->addTasks({held[0], held[1], held[2]});
    }
    QLOG(0) << "still running";
    std::_Exit(0);
}

TEST_P(TaskTableOverflow, StopsTheProgramWithItsLogLine) {
    const OverflowCase& c = GetParam();
    EXPECT_EXIT(fillAndOverflow(c), ::testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(messageOf(lines[0], "TaskManager.cpp"), "TaskManager starts with 2 threads");
    unsigned pending = c.post == Overflow::singlePost ? c.pendingBefore + 1 : c.pendingBefore;
    EXPECT_EQ(messageOf(lines[1], "TaskManagerTest.cpp"), "pending " + std::to_string(pending));
    EXPECT_EQ(messageOf(lines[2], "TaskManager.cpp"), "No space for a new task");
}

INSTANTIATE_TEST_SUITE_P(Posts, TaskTableOverflow,
                         ::testing::Values(OverflowCase{"addTaskAt8191", 8190, Overflow::singlePost},
                                           OverflowCase{"addTasksOfThreeAt8190", 8190, Overflow::batchPost}),
                         [](const auto& info) { return std::string(info.param.what); });

// The failure reports of a worker: a job that throws and a start hook that throws.
void throwingJob() {
    QNL::openLogFile();
    TaskManager* tm = makeTaskManager(2);
    auto j = job("exploding", [] { throw std::runtime_error("bad fuse"); });
    tm->addTask(j);
    finish({j});
}

TEST(TaskManagerDeath, JobThatThrowsIsReportedWithItsNameAndStartTime) {
    EXPECT_EXIT(throwingJob(), ::testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(
        std::regex_match(messageOf(lines[1], "TaskManager.cpp"),
                         std::regex(R"(Exception at \[task\[exploding start-time:\d+\]=>runtime_error\] )"
                                    R"(reason:\[bad fuse\])")))
        << lines[1];
    EXPECT_EQ(messageOf(lines[2], "TaskManager.cpp"), "STOP");
}

std::atomic<int> hookRuns{0};
std::atomic<unsigned> hookIndexes{0};

void countingHook() {
    hookIndexes.fetch_or(1u << QNL::currentWorkerIndex);
    hookRuns.fetch_add(1);
}

void throwingHook() {
    if (QNL::currentWorkerIndex == 0)
        throw std::logic_error("hook refused");
}

void startWithCountingHook() {
    QNL::workerStartHook = &countingHook;
    makeTaskManager(3);
    bool ok = waitUntil([] { return hookRuns.load() == 3; }) && hookIndexes.load() == 0b111u;
    std::_Exit(ok ? 0 : 1);
}

void startWithThrowingHook() {
    QNL::openLogFile();
    QNL::workerStartHook = &throwingHook;
    makeTaskManager(2);
    waitUntil([] { return false; });
}

TEST(TaskManagerDeath, WorkerStartHookRunsOnceOnEveryWorkerWithItsIndexSet) {
    EXPECT_EXIT(startWithCountingHook(), ::testing::ExitedWithCode(0), "");
}

TEST(TaskManagerDeath, WorkerStartHookThatThrowsStopsWithoutContext) {
    EXPECT_EXIT(startWithThrowingHook(), ::testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(messageOf(lines[1], "TaskManager.cpp"), "Exception at [logic_error] reason:[hook refused]");
    EXPECT_EQ(messageOf(lines[2], "TaskManager.cpp"), "STOP");
}

// A graph of 10,000 jobs with random dependency lists, posted in shuffled windows so that
// many jobs reach the table before their dependencies: each runs exactly once, never
// before any of its dependencies.
class JobGraph : public ::testing::TestWithParam<unsigned> {};

TEST_P(JobGraph, RunsEveryJobOnceAndNeverBeforeItsDependencies) {
    TaskManager* tm = makeTaskManager(GetParam());
    constexpr int jobs = 10000;
    constexpr int window = 500;
    std::mt19937 random(12345 + GetParam());

    std::vector<std::vector<int>> dependsOn(jobs);
    std::vector<std::atomic<int>> runs(jobs);
    std::vector<std::atomic<bool>> finished(jobs);
    std::atomic<int> earlyRuns{0};
    for (int i = 0; i < jobs; ++i) {
        runs[i] = 0;
        finished[i] = false;
        int count = i == 0 ? 0 : std::uniform_int_distribution<int>(0, 5)(random);
        for (int k = 0; k < count; ++k) {
            // Mostly recent jobs, sometimes any earlier one.
            int from = (k == 0 && random() % 4 == 0) ? 0 : std::max(0, i - 2 * window);
            dependsOn[i].push_back(std::uniform_int_distribution<int>(from, i - 1)(random));
        }
    }

    using GraphJob = QNL::AsynJobRunFunc<int, QNL::AsyncJobWaitDepedencies>;
    auto body = [&](int i) {
        for (int d : dependsOn[i])
            if (!finished[d].load(std::memory_order_acquire))
                earlyRuns.fetch_add(1);
        runs[i].fetch_add(1);
        finished[i].store(true, std::memory_order_release);
    };
    std::vector<std::shared_ptr<GraphJob>> graph;
    for (int i = 0; i < jobs; ++i)
        graph.push_back(std::make_shared<GraphJob>(("g" + std::to_string(i)).c_str(), body, i));
    for (int i = 0; i < jobs; ++i)
        for (int d : dependsOn[i])
            graph[i]->addDependency(graph[d]);

    // At most two windows pending at once keeps the table far below its limit.
    for (int start = 0; start < jobs; start += window) {
        JobList batch(graph.begin() + start, graph.begin() + start + window);
        std::shuffle(batch.begin(), batch.end(), random);
        tm->addTasks(JobList(batch.begin(), batch.begin() + window / 2));
        for (auto it = batch.begin() + window / 2; it != batch.end(); ++it)
            tm->addTask(*it);
        if (start >= window) {
            ASSERT_TRUE(finish(JobList(graph.begin() + start - window, graph.begin() + start)));
        }
    }
    ASSERT_TRUE(finish(JobList(graph.begin(), graph.end())));

    EXPECT_EQ(earlyRuns.load(), 0);
    for (int i = 0; i < jobs; ++i)
        ASSERT_EQ(runs[i].load(), 1) << "job " << i;
    EXPECT_TRUE(settle(tm));
    unsigned total = 0;
    for (unsigned w = 0; w < tm->workerCount; ++w)
        total += tm->worker(w).runCount();
    EXPECT_EQ(total, static_cast<unsigned>(jobs));
}

INSTANTIATE_TEST_SUITE_P(Workers, JobGraph, ::testing::Values(2u, 8u),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

// Limited to n workers, only workers 0 to n - 1 run jobs and a poster that is no worker only
// waits in runTasksAndWait; lifting the limit gives every worker jobs again.
class WorkerLimit : public ::testing::TestWithParam<unsigned> {};

TEST_P(WorkerLimit, OnlyTheFirstWorkersRunJobsUntilTheLimitIsLifted) {
    TaskManager* tm = makeTaskManager(4);
    const unsigned limit = GetParam();
    tm->limitWorkers(limit);
    EXPECT_EQ(tm->activeWorkers(), limit);
    constexpr int jobs = 400;
    std::vector<int> onWorker(jobs, -2);
    JobList posted;
    for (int i = 0; i < jobs; ++i) {
        auto next = depJob("limited", [&onWorker, i] { onWorker[i] = QNL::currentWorkerIndex; });
        if (i > 0 && i % 3 == 0)
            next->addDependency(posted[i - 1]);
        posted.push_back(next);
    }
    tm->addTasks(posted);
    tm->runTasksAndWait(posted);
    ASSERT_TRUE(allDone(posted));
    for (int i = 0; i < jobs; ++i) {
        ASSERT_GE(onWorker[i], 0) << "job " << i;
        ASSERT_LT(onWorker[i], static_cast<int>(limit)) << "job " << i;
    }

    tm->limitWorkers(0);
    EXPECT_EQ(tm->activeWorkers(), tm->workerCount);
    auto gate = std::make_shared<Gate>();
    JobList blockers = occupyWorkers(tm, 4, gate);
    gate->open();
    ASSERT_TRUE(finish(blockers));
    EXPECT_TRUE(settle(tm));
}

INSTANTIATE_TEST_SUITE_P(Limits, WorkerLimit, ::testing::Values(1u, 2u, 3u));

// A random graph posted in shuffled order while both workers are held; then one worker is let
// go. It runs the jobs exactly as a scan of the table in posting order picks them: each time
// the first posted job whose dependencies are all done. With jobs run through the table
// first, the graph's slots wrap round the table's end; a job left pending before them holds a
// slot that the graph's batch has to pass.
struct LoneWorkerCase {
    unsigned seed;
    int jobsBefore;
    bool pendingInTheWay;
};

class LoneWorkerOrder : public ::testing::TestWithParam<LoneWorkerCase> {};

TEST_P(LoneWorkerOrder, RunsTheFirstReadyJobInPostingOrderEachTime) {
    TaskManager* tm = makeTaskManager(2);
    auto gate = job("gate");
    auto pending = depJob("pending");
    pending->addDependency(gate);
    if (GetParam().pendingInTheWay)
        tm->addTask(pending);
    JobList before;
    for (int i = 0; i < GetParam().jobsBefore; ++i)
        before.push_back(job("before"));
    tm->addTasks(before);
    ASSERT_TRUE(finish(before));

    auto keepBusy = std::make_shared<Gate>();
    auto release = std::make_shared<Gate>();
    JobList held = occupyWorkers(tm, 1, keepBusy);
    JobList released = occupyWorkers(tm, 1, release);

    constexpr int jobs = 300;
    std::mt19937 random(GetParam().seed);
    std::vector<std::vector<int>> dependsOn(jobs);
    for (int i = 1; i < jobs; ++i) {
        const int count = std::uniform_int_distribution<int>(0, 3)(random);
        for (int k = 0; k < count; ++k)
            dependsOn[i].push_back(std::uniform_int_distribution<int>(std::max(0, i - 40), i - 1)(random));
    }
    std::vector<int> postOrder(jobs);
    for (int i = 0; i < jobs; ++i)
        postOrder[i] = i;
    std::shuffle(postOrder.begin(), postOrder.end(), random);

    std::vector<int> ran;
    ran.reserve(jobs);
    std::vector<std::shared_ptr<LambdaDepJob>> graph;
    for (int i = 0; i < jobs; ++i)
        graph.push_back(depJob("g" + std::to_string(i), [&ran, i] { ran.push_back(i); }));
    for (int i = 0; i < jobs; ++i)
        for (int d : dependsOn[i])
            graph[i]->addDependency(graph[d]);
    JobList posted;
    for (int i : postOrder)
        posted.push_back(graph[i]);
    // Half in one batch, the rest one by one.
    tm->addTasks(JobList(posted.begin(), posted.begin() + jobs / 2));
    for (auto it = posted.begin() + jobs / 2; it != posted.end(); ++it)
        tm->addTask(*it);

    release->open();
    ASSERT_TRUE(finish(posted));
    keepBusy->open();
    ASSERT_TRUE(finish(held));
    ASSERT_TRUE(finish(released));
    gate->execute();
    if (GetParam().pendingInTheWay) {
        ASSERT_TRUE(finish({pending}));
    }
    EXPECT_TRUE(settle(tm));

    std::vector<bool> done(jobs, false);
    std::vector<int> expected;
    while (static_cast<int>(expected.size()) < jobs) {
        for (int i : postOrder) {
            if (done[i] || !std::all_of(dependsOn[i].begin(), dependsOn[i].end(), [&](int d) { return done[d]; }))
                continue;
            done[i] = true;
            expected.push_back(i);
            break;
        }
    }
    EXPECT_EQ(ran, expected);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LoneWorkerOrder,
                         ::testing::Values(LoneWorkerCase{1, 0, false}, LoneWorkerCase{2, 0, false},
                                           LoneWorkerCase{3, 0, false}, LoneWorkerCase{4, 8100, false},
                                           LoneWorkerCase{5, 8100, false}, LoneWorkerCase{6, 8100, true}),
                         [](const auto& info) {
                             return "Seed" + std::to_string(info.param.seed) + "After" +
                                    std::to_string(info.param.jobsBefore) +
                                    (info.param.pendingInTheWay ? "PastAPendingJob" : "");
                         });

} // namespace
