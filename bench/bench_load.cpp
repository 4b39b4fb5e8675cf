// Loading a saved level back through the real BrackenmoorSaver as the level-load thread does,
// from "START LEVEL LOAD" to "END LEVEL LOAD", with the share of each of the map's load steps;
// and the whole round trip of save, load and the first map step after it.
//
// The level: the save benchmark's reference level (BenchReferenceLevel.h), made once and
// saved. The workers are the task manager's, one per hardware thread:
// run under `taskset -c 0-7` for 8 of them. Run from the build's bin folder (the save writer
// is found beside this program); it works in a temporary folder of its own.
#include "bench/BenchReferenceLevel.h"
#include "tests/support/MapStepSupport.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/ServedLoad.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/map/LevelLoadProgress.h>
#include <game/save/AsyncSave.h>
#include <game/world/Game.h>

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

using Clock = std::chrono::steady_clock;

// The working folder with the writer, the shipped cfg and scripts, and the saved level.
bool prepareSave() {
    static int ready = 0;
    if (ready != 0)
        return ready > 0;
    ready = -1;
    if (!benchlevel::makeLevel("bench_load"))
        return false;
    AsyncSave job("bench");
    if (!job.succeeded())
        return false;
    job.execute();
    ready = fs::exists("save/bench.lvl") ? 1 : -1;
    return ready > 0;
}

void BM_LoadLevel(benchmark::State& state) {
    testsupport::CodeMadePrefabs prefabs;
    if (!prepareSave()) {
        state.SkipWithError("the reference level could not be saved");
        return;
    }
    std::map<std::string, double> stepSeconds;
    std::string current;
    Clock::time_point stepStart;
    LevelLoadProgress progress;
    progress.onStep = [&](const char* name) {
        const Clock::time_point now = Clock::now();
        if (!current.empty())
            stepSeconds[current] += std::chrono::duration<double>(now - stepStart).count();
        current = name;
        stepStart = now;
    };
    double total = 0.0;
    bool loaded = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        stepStart = start;
        current = "(writer and documents)";
        const bool ok = testsupport::loadServed(L"save//bench.lvl", nullptr, &progress);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!current.empty())
            stepSeconds[current] += std::chrono::duration<double>(Clock::now() - stepStart).count();
        state.SetIterationTime(seconds);
        total += seconds;
        loaded = loaded && ok;
    }
    if (!loaded)
        state.SkipWithError("the level did not load");
    state.counters["workers"] = TaskManager::getInstance()->workerCount;
    // Each step's share of the whole load, in per cent (steps of at least 0.5%); the first
    // is the time before the map's load: the writer started, the documents fetched.
    for (const auto& [name, seconds] : stepSeconds)
        if (total > 0.0 && seconds / total >= 0.005)
            state.counters["% " + name] = 100.0 * seconds / total;
    testsupport::releaseBirdFlocks();
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The whole round trip: the save's stall on the main thread (request to hand-over), the save
// until the writer's final answer, the load, and the first map step after it (the frame's
// simulation without drawing: 16 ms of game time), each as a counter in milliseconds.
void BM_RoundTrip(benchmark::State& state) {
    testsupport::CodeMadePrefabs prefabs;
    if (!prepareSave()) {
        state.SkipWithError("the reference level could not be saved");
        return;
    }
    double stall = 0.0, save = 0.0, load = 0.0, step = 0.0;
    bool ok = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Clock::time_point handedOver, saved;
        {
            AsyncSave job("bench");
            handedOver = Clock::now();
            job.execute();
            saved = Clock::now();
            ok = ok && job.succeeded();
        }
        ok = ok && testsupport::loadServed(L"save//bench.lvl", nullptr);
        const Clock::time_point loaded = Clock::now();
        testsupport::runMapStep(16);
        const Clock::time_point stepped = Clock::now();
        stall += millisecondsBetween(start, handedOver);
        save += millisecondsBetween(start, saved);
        load += millisecondsBetween(saved, loaded);
        step += millisecondsBetween(loaded, stepped);
        state.SetIterationTime(std::chrono::duration<double>(stepped - start).count());
    }
    if (!ok)
        state.SkipWithError("the round trip failed");
    const double n = static_cast<double>(state.iterations());
    state.counters["stall_ms"] = stall / n;
    state.counters["save_ms"] = save / n;
    state.counters["load_ms"] = load / n;
    state.counters["first_step_ms"] = step / n;
    testsupport::releaseBirdFlocks();
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
