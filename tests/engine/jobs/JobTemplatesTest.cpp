#include "JobTestSupport.h"

#include <engine/jobs/JobTemplates.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <engine/core/WideToNarrow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace jobtest;

namespace {

struct Thing {
    std::atomic<int> hits{0};
    std::atomic<int64_t> lastParam1{0}, lastParam2{0};
};

// A batch template as the game writes them: one per-object operation over plain or
// shared pointers, run inside the batch's guarded step.
template <class T, class Base = QNL::AsyncJob> class TouchThingsJob : public QNL::BaseUpdateJob<T, Base> {
public:
    using QNL::BaseUpdateJob<T, Base>::BaseUpdateJob;
    void Run() override {
        this->runBatch("TouchThingsJob.Run", [this](T& thing) {
            if (thing->hits.fetch_add(1) < 0)
                throw std::runtime_error("negative hits");
            thing->lastParam1 = this->param1();
            thing->lastParam2 = this->param2();
        });
    }
};

struct JobCountCase {
    std::size_t objects;
    std::size_t grain;
    unsigned workers;
    unsigned jobs;
};

class BatchJobCount : public ::testing::TestWithParam<JobCountCase> {};

// One job per grain of objects, at least one for a batch that is not empty, at most one per
// worker; none for no objects or no workers.
TEST_P(BatchJobCount, SplitsByWorkUpToTheWorkers) {
    const JobCountCase& c = GetParam();
    EXPECT_EQ(QNL::batchJobCount(c.objects, c.grain, c.workers), c.jobs);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchJobCount,
                         ::testing::Values(JobCountCase{0, 16, 8, 0}, JobCountCase{5, 16, 0, 0},
                                           JobCountCase{1, 16, 8, 1}, JobCountCase{15, 16, 8, 1},
                                           JobCountCase{31, 16, 8, 1}, JobCountCase{32, 16, 8, 2},
                                           JobCountCase{100, 16, 8, 6}, JobCountCase{1000, 16, 8, 8},
                                           JobCountCase{1000, 16, 2, 2}, JobCountCase{9, 0, 8, 8}));

struct BatchCase {
    const char* what;
    unsigned objects;
    unsigned jobs;
    bool onWorkers; // posted to a task manager, or executed one after the other here
};

void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.what;
}

class Batch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(Batch, HandlesEachObjectExactlyOnce) {
    const BatchCase& c = GetParam();
    std::vector<Thing> things(c.objects);
    std::vector<Thing*> items;
    for (auto& t : things)
        items.push_back(&t);
    std::atomic<int32_t> index{0};
    JobList batch;
    for (unsigned j = 0; j < c.jobs; ++j)
        batch.push_back(std::make_shared<TouchThingsJob<Thing*>>(&index, c.objects, items.data(), 11, -22,
                                                                 L"agents paths"));
    if (c.onWorkers) {
        static QNL::TaskManager* tm = new QNL::TaskManager(8);
        tm->addTasks(batch);
        ASSERT_TRUE(finish(batch));
    } else {
        for (auto& j : batch)
            j->execute(); // the first job takes everything, the others find nothing left
    }
    for (unsigned i = 0; i < c.objects; ++i) {
        ASSERT_EQ(things[i].hits.load(), 1) << "object " << i;
        EXPECT_EQ(things[i].lastParam1.load(), 11);
        EXPECT_EQ(things[i].lastParam2.load(), -22);
    }
    EXPECT_GE(index.load(), static_cast<int32_t>(c.objects + c.jobs));
    EXPECT_EQ(batch[0]->getName(), "agents paths");
}

INSTANTIATE_TEST_SUITE_P(Cases, Batch,
                         ::testing::Values(BatchCase{"tenObjectsThreeJobsInTurn", 10, 3, false},
                                           BatchCase{"tenObjectsThreeJobsOnWorkers", 10, 3, true},
                                           BatchCase{"noObjects", 0, 3, true},
                                           BatchCase{"manyObjectsOnWorkers", 20000, 8, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Pointers to the values, in order: a batch's array.
std::vector<int*> pointersTo(std::vector<int>& values) {
    std::vector<int*> items;
    for (int& v : values)
        items.push_back(&v);
    return items;
}

// A batch job that notes the array positions it visits, in visiting order.
class RecordingJob : public QNL::BaseUpdateJob<int*, QNL::AsyncJob> {
public:
    RecordingJob(std::atomic<int32_t>* index, std::vector<int*>& items)
        : BaseUpdateJob(index, static_cast<unsigned>(items.size()), items.data(), 0, 0, L"recorded"),
          base_(items.empty() ? nullptr : items[0]) {}
    void Run() override {
        runBatch("RecordingJob.Run", [this](int*& item) {
            ++*item;
            visited.push_back(static_cast<int>(item - base_));
        });
    }
    std::vector<int> visited; // read once the job is done

private:
    int* base_;
};

class BatchRuns : public ::testing::TestWithParam<unsigned> {};

// Elements are claimed in runs: one job alone visits the array in order, and on eight
// workers each element is still visited once, every job in rising array order.
TEST_P(BatchRuns, KeepArrayOrderAndVisitEachElementOnce) {
    const unsigned count = GetParam();
    std::vector<int> hits(count, 0);
    std::vector<int*> items = pointersTo(hits);
    std::atomic<int32_t> index{0};
    RecordingJob alone(&index, items);
    alone.execute();
    ASSERT_EQ(alone.visited.size(), count);
    for (unsigned i = 0; i < count; ++i)
        ASSERT_EQ(alone.visited[i], static_cast<int>(i));

    static QNL::TaskManager* tm = new QNL::TaskManager(8);
    index = 0;
    std::vector<std::shared_ptr<RecordingJob>> batch;
    for (int j = 0; j < 8; ++j)
        batch.push_back(std::make_shared<RecordingJob>(&index, items));
    tm->addTasks(JobList(batch.begin(), batch.end()));
    QNL::waitJobsReverse(JobList(batch.begin(), batch.end()));
    size_t visits = 0;
    for (const auto& j : batch) {
        visits += j->visited.size();
        EXPECT_TRUE(std::is_sorted(j->visited.begin(), j->visited.end()));
    }
    EXPECT_EQ(visits, count);
    for (unsigned i = 0; i < count; ++i)
        ASSERT_EQ(hits[i], 2) << "element " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, BatchRuns, ::testing::Values(1u, 63u, 64u, 65u, 2049u, 100000u));

// A batch job that notes the shared index at each element: the end of the claim it is in.
class ClaimWatchingJob : public QNL::BaseUpdateJob<int*, QNL::AsyncJob> {
public:
    ClaimWatchingJob(std::atomic<int32_t>* index, std::vector<int*>& items)
        : BaseUpdateJob(index, static_cast<unsigned>(items.size()), items.data(), 0, 0, L"watched") {}
    void Run() override {
        runBatch("ClaimWatchingJob.Run", [this](int*&) {
            const uint32_t end = std::min(count(), static_cast<uint32_t>(index()->load()));
            if (claimEnds.empty() || claimEnds.back() != end)
                claimEnds.push_back(end);
        });
    }
    std::vector<uint32_t> claimEnds;
};

struct ClaimCase {
    unsigned count;
    uint32_t firstRun;
    uint32_t lastRunAtMost;
};

class BatchClaims : public ::testing::TestWithParam<ClaimCase> {};

// A batch's first claims take a 64th of the array and its last ones far less, so that the
// jobs of a batch end close together: claims never grow and the last whole one is at most a
// 1024th of the array or 64 elements.
TEST_P(BatchClaims, ShrinkTowardsTheEnd) {
    const ClaimCase& c = GetParam();
    std::vector<int> slots(c.count, 0);
    std::vector<int*> items = pointersTo(slots);
    std::atomic<int32_t> index{0};
    ClaimWatchingJob alone(&index, items);
    alone.execute();
    const std::vector<uint32_t>& ends = alone.claimEnds;
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back(), c.count);
    std::vector<uint32_t> runs;
    for (size_t i = 0; i < ends.size(); ++i)
        runs.push_back(ends[i] - (i == 0 ? 0 : ends[i - 1]));
    EXPECT_EQ(runs.front(), c.firstRun);
    // The last claim may be cut short by the end of the array.
    const size_t whole = runs.size() > 1 ? runs.size() - 1 : 1;
    for (size_t i = 1; i < whole; ++i)
        EXPECT_LE(runs[i], runs[i - 1]) << "claim " << i;
    EXPECT_LE(runs[whole - 1], c.lastRunAtMost);
    EXPECT_LE(runs.size(), 160u);
}

INSTANTIATE_TEST_SUITE_P(Counts, BatchClaims,
                         ::testing::Values(ClaimCase{63, 1, 1}, ClaimCase{2049, 32, 32},
                                           ClaimCase{100000, 1562, 97}, ClaimCase{1000000, 15625, 976}));

TEST(BatchJob, OverSharedPointersWithDependencies) {
    std::vector<std::shared_ptr<Thing>> things;
    for (int i = 0; i < 50; ++i)
        things.push_back(std::make_shared<Thing>());
    std::atomic<int32_t> index{0};
    auto before = job("before");
    JobList batch;
    for (int j = 0; j < 2; ++j) {
        auto b = std::make_shared<TouchThingsJob<std::shared_ptr<Thing>, QNL::AsyncJobWaitDepedencies>>(
            &index, 50u, things.data(), 1, 2, L"Lua:buildings");
        b->addDependency(before);
        batch.push_back(b);
    }
    EXPECT_FALSE(batch[0]->isReady());
    before->execute();
    EXPECT_TRUE(batch[0]->isReady());
    for (auto& j : batch)
        j->execute();
    for (auto& t : things)
        EXPECT_EQ(t->hits.load(), 1);
}

TEST(BatchJob, IndexNotResetHandlesNothing) {
    std::vector<Thing> things(5);
    std::vector<Thing*> items;
    for (auto& t : things)
        items.push_back(&t);
    std::atomic<int32_t> index{5};
    TouchThingsJob<Thing*> stale(&index, 5, items.data(), 0, 0, L"stale");
    stale.execute();
    for (auto& t : things)
        EXPECT_EQ(t.hits.load(), 0);
    EXPECT_TRUE(stale.isDone());
}

void failingBatch() {
    QNL::openLogFile();
    std::vector<Thing> things(3);
    things[1].hits = -5;
    std::vector<Thing*> items{&things[0], &things[1], &things[2]};
    std::atomic<int32_t> index{0};
    TouchThingsJob<Thing*> batch(&index, 3, items.data(), 0, 0, L"agents paths");
    batch.execute();
}

TEST(BatchJobDeath, FailureIsReportedWithTheRunAndBatchName) {
    EXPECT_EXIT(failingBatch(), ::testing::KilledBySignal(SIGABRT), "");
    auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(messageOf(lines[0], "JobTemplates.h"),
              "Exception at [TouchThingsJob.Run(agents paths)=>runtime_error] reason:[negative hits]");
    EXPECT_EQ(messageOf(lines[1], "JobTemplates.h"), "STOP");
}

TEST(FunctionJobs, CallTheStoredFunctionWithTheStoredArguments) {
    std::atomic<unsigned> got1{0};
    QNL::AsynJobRunFunc<unsigned int, QNL::AsyncJob> one(
        "one", [&](unsigned v) { got1 = v; }, 42u);
    one.execute();
    EXPECT_EQ(got1.load(), 42u);

    std::atomic<int64_t> got2{0};
    QNL::AsynJobRunFunc2<unsigned int, unsigned long long, QNL::AsyncJob> two(
        "updateCullLights",
        [&](unsigned a, unsigned long long b) { got2 = a * 1000 + static_cast<int64_t>(b); }, 3u, 7ull);
    two.execute();
    EXPECT_EQ(got2.load(), 3007);

    struct Params {
        int value;
    };
    Params original{5};
    std::atomic<int> seenValue{0};
    QNL::AsynJobWaitRunFunc<const Params> copied(
        "shadows",
        [&](const Params p) {
            EXPECT_NE(&p, &original);
            seenValue = p.value;
        },
        original);
    original.value = 6; // the job keeps its own copy
    copied.execute();
    EXPECT_EQ(seenValue.load(), 5);

    std::atomic<int> got3{0};
    bool a = true, b = false;
    QNL::AsynJobWaitRunFunc2<bool*, bool*> pair(
        "pair", [&](bool* x, bool* y) { got3 = (*x ? 1 : 0) + (*y ? 10 : 0); }, &a, &b);
    pair.execute();
    EXPECT_EQ(got3.load(), 1);
}

TEST(FunctionJobs, EmptyFunctionThrowsBadFunctionCall) {
    QNL::AsynJobRunFunc<int> empty("empty", nullptr, 1);
    EXPECT_THROW(empty.execute(), std::bad_function_call);
    EXPECT_FALSE(empty.isDone());
}

// Run by its owner without posting: the waiting form waits for its dependencies, the
// plain form with a dependency list calls its function at once.
TEST(FunctionJobs, WaitingFormWaitsForDependenciesWhenRunByItsOwner) {
    auto dep = job("dep");
    std::atomic<bool> depDoneInFunc{false};
    auto waiting = std::make_shared<QNL::AsynJobWaitRunFunc<int>>(
        "waits", [&](int) { depDoneInFunc = dep->isDone(); }, 0);
    waiting->addDependency(dep);
    Arrivals running;
    std::thread owner([&] {
        running.arrive();
        waiting->execute();
    });
    ASSERT_TRUE(running.reach(1));
    dep->execute();
    owner.join();
    EXPECT_TRUE(depDoneInFunc);
    EXPECT_TRUE(waiting->dependencies().empty());
}

TEST(FunctionJobs, PlainFormWithDependencyListDoesNotWaitWhenRunByItsOwner) {
    auto dep = job("dep");
    std::atomic<bool> called{false};
    QNL::AsynJobRunFunc<void*, QNL::AsyncJobWaitDepedencies> eager(
        "updateTools", [&](void*) { called = true; }, nullptr);
    eager.addDependency(dep);
    eager.execute();
    EXPECT_TRUE(called);
    EXPECT_FALSE(dep->isDone());
}

struct NarrowCase {
    std::wstring wide;
    std::string narrow;
};

void PrintTo(const NarrowCase& c, std::ostream* out) {
    *out << c.wide.size() << " wide characters";
}

class WideToNarrow : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(WideToNarrow, KeepsTheLowByteOfEachCharacter) {
    EXPECT_EQ(QNL::wideToNarrow(GetParam().wide), GetParam().narrow);
    EXPECT_EQ(QNL::wideToNarrow(GetParam().wide.c_str()), GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(Texts, WideToNarrow,
                         ::testing::Values(NarrowCase{L"", ""}, NarrowCase{L"agents move", "agents move"},
                                           NarrowCase{L"\u0141\u00e9Z\U0001F642", "A\xe9ZB"}));

TEST(WideToNarrowNull, NullPointerGivesEmptyText) {
    EXPECT_EQ(QNL::wideToNarrow(nullptr), "");
}

} // namespace
