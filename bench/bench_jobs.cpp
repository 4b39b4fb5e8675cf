// The job system against oneTBB on the same work: 100,000 small jobs without and with
// dependency lists, and a batch over an array of objects split over the workers.
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

#include <benchmark/benchmark.h>

#if BRK_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr unsigned smallJobs = 100000;
// The task manager's jobs are posted in chunks (the benchmark's argument) with at most two
// chunks pending, so the table never nears its limit; small chunks show the cost of the
// poster's waits, large ones that of a full table.
constexpr unsigned farthestDependency = 4000;

// The body of one small job: a short hash loop whose result is kept.
inline void smallWork(unsigned i, std::vector<uint64_t>& out) {
    uint64_t h = i * 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < 64; ++k)
        h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull + k;
    out[i] = h;
}

// Each job depends on one recent job and one from further back.
const std::vector<std::vector<unsigned>>& dependencyLists() {
    static const std::vector<std::vector<unsigned>> lists = [] {
        std::vector<std::vector<unsigned>> deps(smallJobs);
        std::mt19937 random(7);
        for (unsigned i = 1; i < smallJobs; ++i) {
            deps[i].push_back(i - 1 - random() % std::min(i, 256u));
            if (i > 1)
                deps[i].push_back(i - 1 - random() % std::min(i, farthestDependency));
        }
        return deps;
    }();
    return lists;
}

template <class Job>
void postInChunks(QNL::TaskManager* tm, const std::vector<std::shared_ptr<Job>>& jobs, unsigned chunk) {
    using JobList = std::vector<std::shared_ptr<QNL::AsyncJob>>;
    for (unsigned start = 0; start < jobs.size(); start += chunk) {
        unsigned end = std::min<unsigned>(start + chunk, jobs.size());
        tm->addTasks(JobList(jobs.begin() + start, jobs.begin() + end));
        if (start >= chunk)
            QNL::waitJobsReverse(JobList(jobs.begin() + start - chunk, jobs.begin() + start));
    }
    QNL::waitJobsReverse(JobList(jobs.end() - std::min<std::size_t>(jobs.size(), chunk), jobs.end()));
}

void BM_TaskManager_SmallJobs(benchmark::State& state) {
    QNL::TaskManager* tm = QNL::TaskManager::getInstance();
    std::vector<uint64_t> out(smallJobs);
    using Job = QNL::AsynJobRunFunc<unsigned, QNL::AsyncJob>;
    for (auto _ : state) {
        std::vector<std::shared_ptr<Job>> jobs;
        jobs.reserve(smallJobs);
        for (unsigned i = 0; i < smallJobs; ++i)
            jobs.push_back(std::make_shared<Job>(
                "small", [&out](unsigned k) { smallWork(k, out); }, i));
        postInChunks(tm, jobs, unsigned(state.range(0)));
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * smallJobs);
}
BENCHMARK(BM_TaskManager_SmallJobs)->Arg(256)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

using DependentJob = QNL::AsynJobRunFunc<unsigned, QNL::AsyncJobWaitDepedencies>;

// The jobs of the graph, each with its dependency list.
std::vector<std::shared_ptr<DependentJob>> makeDependentJobs(std::vector<uint64_t>& out) {
    const auto& deps = dependencyLists();
    std::vector<std::shared_ptr<DependentJob>> jobs;
    jobs.reserve(smallJobs);
    for (unsigned i = 0; i < smallJobs; ++i) {
        jobs.push_back(std::make_shared<DependentJob>(
            "small", [&out](unsigned k) { smallWork(k, out); }, i));
        for (unsigned d : deps[i])
            jobs.back()->addDependency(jobs[d]);
    }
    return jobs;
}

// The graph's jobs made, posted, run and released, as a poster makes and posts them: the
// oneTBB variant with a second argument of 1 times the same, its successor lists and counts
// made and freed inside its timing. The second argument limits the workers (0: all), the same
// limit as the oneTBB variant's first argument. With a third argument of 1 only the posting
// and running are timed, as the oneTBB variant with a second argument of 0 times only its
// counts' reset, its tasks and their running (its successor lists made once, untimed).
void BM_TaskManager_SmallJobsWithDependencies(benchmark::State& state) {
    QNL::TaskManager* tm = QNL::TaskManager::getInstance();
    tm->limitWorkers(unsigned(state.range(1)));
    const bool postOnly = state.range(2) != 0;
    std::vector<uint64_t> out(smallJobs);
    for (auto _ : state) {
        if (postOnly)
            state.PauseTiming();
        std::vector<std::shared_ptr<DependentJob>> jobs = makeDependentJobs(out);
        if (postOnly)
            state.ResumeTiming();
        postInChunks(tm, jobs, unsigned(state.range(0)));
        if (postOnly)
            state.PauseTiming();
        jobs.clear();
        if (postOnly)
            state.ResumeTiming();
    }
    tm->limitWorkers(0);
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * smallJobs);
}
BENCHMARK(BM_TaskManager_SmallJobsWithDependencies)
    ->Args({256, 0, 0})
    ->Args({4000, 0, 0})
    ->Args({4000, 4, 0})
    ->Args({256, 0, 1})
    ->Args({4000, 0, 1})
    ->Args({4000, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Making the 100,000 jobs of the graph with their dependency lists and releasing them, on the
// posting thread.
void BM_TaskManager_BuildJobsWithDependencies(benchmark::State& state) {
    std::vector<uint64_t> out(smallJobs);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeDependentJobs(out).data());
    state.SetItemsProcessed(state.iterations() * smallJobs);
}
BENCHMARK(BM_TaskManager_BuildJobsWithDependencies)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Body {
    float x, y, vx, vy;
};

inline void moveBody(Body& b) {
    for (int k = 0; k < 8; ++k) {
        b.vx += -0.01f * b.x;
        b.vy += -0.01f * b.y;
        b.x += 0.1f * b.vx;
        b.y += 0.1f * b.vy;
    }
}

std::vector<Body> makeBodies(std::size_t count) {
    std::vector<Body> bodies(count);
    for (std::size_t i = 0; i < count; ++i)
        bodies[i] = Body{float(i % 97), float(i % 89), 0.5f, -0.5f};
    return bodies;
}

template <class T> class MoveBodiesJob : public QNL::BaseUpdateJob<T, QNL::AsyncJob> {
public:
    using QNL::BaseUpdateJob<T, QNL::AsyncJob>::BaseUpdateJob;
    void Run() override {
        this->runBatch("MoveBodiesJob.Run", [](T& body) { moveBody(*body); });
    }
};

// Pointers to the bodies, as the game's batches hand over their objects.
std::vector<Body*> pointersTo(std::vector<Body>& bodies) {
    std::vector<Body*> items;
    for (auto& b : bodies)
        items.push_back(&b);
    return items;
}

// Posts one job per worker over the items, sharing the index.
std::vector<std::shared_ptr<QNL::AsyncJob>> postBodiesBatch(QNL::TaskManager* tm, std::vector<Body*>& items,
                                                            std::atomic<int32_t>& index) {
    index = 0;
    std::vector<std::shared_ptr<QNL::AsyncJob>> batch;
    for (unsigned j = 0; j < tm->workerCount; ++j)
        batch.push_back(std::make_shared<MoveBodiesJob<Body*>>(&index, unsigned(items.size()), items.data(), 0, 0,
                                                               L"bodies move"));
    tm->addTasks(batch);
    return batch;
}

// The poster either only waits for the batch or, as the map's step posts its batches, runs
// jobs of it too (oneTBB's posting thread always takes part).
void taskManagerObjectBatch(benchmark::State& state, bool posterRuns) {
    QNL::TaskManager* tm = QNL::TaskManager::getInstance();
    std::vector<Body> bodies = makeBodies(state.range(0));
    std::vector<Body*> items = pointersTo(bodies);
    std::atomic<int32_t> index{0};
    for (auto _ : state) {
        const auto batch = postBodiesBatch(tm, items, index);
        if (posterRuns)
            tm->runTasksAndWait(batch);
        else
            QNL::waitJobsReverse(batch);
    }
    benchmark::DoNotOptimize(bodies.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TaskManager_ObjectBatch(benchmark::State& state) {
    taskManagerObjectBatch(state, false);
}
BENCHMARK(BM_TaskManager_ObjectBatch)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TaskManager_ObjectBatchPosterRuns(benchmark::State& state) {
    taskManagerObjectBatch(state, true);
}
BENCHMARK(BM_TaskManager_ObjectBatchPosterRuns)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The waiting poster's batch once every worker has gone to sleep, as after a pause in a
// frame, or as on a machine with more workers than spin between batches (all but two sleep
// at once): only the post and the wait are timed, so that the workers' wake-ups count.
void BM_TaskManager_ObjectBatchFromSleep(benchmark::State& state) {
    QNL::TaskManager* tm = QNL::TaskManager::getInstance();
    std::vector<Body> bodies = makeBodies(state.range(0));
    std::vector<Body*> items = pointersTo(bodies);
    std::atomic<int32_t> index{0};
    for (auto _ : state) {
        while (tm->idleWorkers() < tm->activeWorkers())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto start = std::chrono::steady_clock::now();
        QNL::waitJobsReverse(postBodiesBatch(tm, items, index));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(bodies.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TaskManager_ObjectBatchFromSleep)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

#if BRK_HAVE_TBB
// oneTBB runs on as many threads as the task manager has workers (or on the given limit, as
// the task manager limited to that many workers), its posting thread being one of them: the
// task manager's poster only waits. Its default arena follows the process's affinity mask,
// which the task manager's worker count does not, so the benchmark runs in an arena of that
// many threads: pinned to fewer cores, both have as many threads.
template <class Body> void onSameThreadsAsTheTaskManager(unsigned limit, Body&& body) {
    const unsigned threads = limit ? limit : QNL::TaskManager::getInstance()->workerCount;
    const tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute(body);
}

void BM_TBB_SmallJobs(benchmark::State& state) {
    std::vector<uint64_t> out(smallJobs);
    onSameThreadsAsTheTaskManager(0, [&] {
        for (auto _ : state) {
            tbb::task_group group;
            for (unsigned i = 0; i < smallJobs; ++i)
                group.run([&out, i] { smallWork(i, out); });
            group.wait();
        }
    });
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * smallJobs);
}
BENCHMARK(BM_TBB_SmallJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same graph on a task group: each job counts its unfinished dependencies (plus one
// for its own posting) and is run by whoever brings the count to zero. The first argument
// limits the threads (0: as many as the task manager's workers); with a second argument of 1
// the successor lists and counts are made and freed inside the timing, as the task manager's
// jobs are.
void BM_TBB_SmallJobsWithDependencies(benchmark::State& state) {
    const auto& deps = dependencyLists();
    using Successors = std::vector<std::vector<unsigned>>;
    const auto makeSuccessors = [&deps] {
        Successors successors(smallJobs);
        for (unsigned i = 0; i < smallJobs; ++i)
            for (unsigned d : deps[i])
                successors[d].push_back(i);
        return successors;
    };
    const bool buildTimed = state.range(1) != 0;
    const Successors untimedSuccessors = buildTimed ? Successors() : makeSuccessors();
    std::unique_ptr<std::atomic<int>[]> untimedWaiting(buildTimed ? nullptr
                                                                  : new std::atomic<int>[smallJobs]);
    std::vector<uint64_t> out(smallJobs);
    onSameThreadsAsTheTaskManager(unsigned(state.range(0)), [&] {
        for (auto _ : state) {
            const Successors timedSuccessors = buildTimed ? makeSuccessors() : Successors();
            const Successors& successors = buildTimed ? timedSuccessors : untimedSuccessors;
            std::unique_ptr<std::atomic<int>[]> timedWaiting(buildTimed ? new std::atomic<int>[smallJobs]
                                                                        : nullptr);
            std::atomic<int>* waiting = buildTimed ? timedWaiting.get() : untimedWaiting.get();
            for (unsigned i = 0; i < smallJobs; ++i)
                waiting[i].store(int(deps[i].size()) + 1, std::memory_order_relaxed);
            tbb::task_group group;
            std::function<void(unsigned)> runJob = [&](unsigned i) {
                smallWork(i, out);
                for (unsigned s : successors[i])
                    if (waiting[s].fetch_sub(1) == 1)
                        group.run([&runJob, s] { runJob(s); });
            };
            for (unsigned i = 0; i < smallJobs; ++i)
                if (waiting[i].fetch_sub(1) == 1)
                    group.run([&runJob, i] { runJob(i); });
            group.wait();
        }
    });
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * smallJobs);
}
BENCHMARK(BM_TBB_SmallJobsWithDependencies)
    ->Args({0, 0})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TBB_ObjectBatch(benchmark::State& state) {
    std::vector<Body> bodies = makeBodies(state.range(0));
    onSameThreadsAsTheTaskManager(0, [&] {
        for (auto _ : state) {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, bodies.size()),
                              [&](const tbb::blocked_range<std::size_t>& r) {
                                  for (std::size_t i = r.begin(); i != r.end(); ++i)
                                      moveBody(bodies[i]);
                              });
        }
    });
    benchmark::DoNotOptimize(bodies.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TBB_ObjectBatch)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same work over the task manager's input: an array of pointers to the bodies, as the
// game's batches hand over their objects. The contiguous variant above lets the compiler
// vectorise the loop, which a loop through pointers does not; this one compares the
// scheduling alone.
void BM_TBB_ObjectBatchOfPointers(benchmark::State& state) {
    std::vector<Body> bodies = makeBodies(state.range(0));
    std::vector<Body*> items = pointersTo(bodies);
    onSameThreadsAsTheTaskManager(0, [&] {
        for (auto _ : state) {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, items.size()),
                              [&](const tbb::blocked_range<std::size_t>& r) {
                                  for (std::size_t i = r.begin(); i != r.end(); ++i)
                                      moveBody(*items[i]);
                              });
        }
    });
    benchmark::DoNotOptimize(bodies.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TBB_ObjectBatchOfPointers)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

void BM_Serial_ObjectBatch(benchmark::State& state) {
    std::vector<Body> bodies = makeBodies(state.range(0));
    for (auto _ : state)
        for (auto& b : bodies)
            moveBody(b);
    benchmark::DoNotOptimize(bodies.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Serial_ObjectBatch)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
