// Saving a level through the real BrackenmoorSaver as the game does: the main thread's stall
// from the request to the hand-over (the blocks made, the first handed over, the writer
// started), building and serialising the level document, and the whole save until the
// writer's final answer.
//
// The level: the reference level of BenchReferenceLevel.h (1024 land, 2,000 buildings, 1,000
// citizens, 1,000 animals, 30,000 sources, 3 user maps). Run from the build's bin folder (the
// save writer is found beside this program); it works in a temporary folder of its own.
#include "bench/BenchReferenceLevel.h"
#include "tests/support/ScenePrefabs.h"

#include <game/save/AsyncSave.h>
#include <game/save/SaveBlocks.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The reference level, made once: 1 made, -1 failed.
int levelState = 0;

bool prepareLevel() {
    if (levelState == 0) {
        testsupport::CodeMadePrefabs prefabs;
        levelState = benchlevel::makeLevel("bench_save") ? 1 : -1;
    }
    return levelState > 0;
}

// Request to hand-over: what the frame runs, making the blocks, handing over the first and
// starting the writer; the rest of the exchange is the job's (execute, untimed here).
void BM_SaveStall(benchmark::State& state) {
    if (!prepareLevel()) {
        state.SkipWithError("the reference level could not be made");
        return;
    }
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        AsyncSave job("bench");
        state.SetIterationTime(since(start));
        if (!job.succeeded())
            state.SkipWithError("the save failed");
        job.execute();
    }
}
BENCHMARK(BM_SaveStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The level document built and serialised into the level buffer, as the save makes it.
void BM_LevelDocument(benchmark::State& state) {
    if (!prepareLevel()) {
        state.SkipWithError("the reference level could not be made");
        return;
    }
    for (auto _ : state) {
        const uint32_t written = writeLevelDocument();
        if (written == 0)
            state.SkipWithError("the level document did not fit");
        state.counters["bytes"] = written;
    }
}
BENCHMARK(BM_LevelDocument)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole save: the transfer and the writer's compression and file, until its final answer.
void BM_WholeSave(benchmark::State& state) {
    if (!prepareLevel()) {
        state.SkipWithError("the reference level could not be made");
        return;
    }
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        AsyncSave job("bench");
        job.execute();
        state.SetIterationTime(since(start));
        if (!job.succeeded())
            state.SkipWithError("the save failed");
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size("save/bench.lvl"));
}
BENCHMARK(BM_WholeSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    testsupport::releaseBirdFlocks();
    return 0;
}
