// Loading a saved level back through the real BrackenmoorSaver as the level-load thread does,
// from "START LEVEL LOAD" to "END LEVEL LOAD", with the share of each of the map's load steps.
//
// The level: the save benchmark's reference land (1024 cells, the three deposit user maps),
// made once by a level creation from a height file with the shipped scripts and
// configuration, then saved. The workers are the task manager's, one per hardware thread:
// run under `taskset -c 0-7` for 8 of them. Run from the build's bin folder (the save writer
// is found beside this program); it works in a temporary folder of its own.
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/map/LevelLoadProgress.h>
#include <game/save/AsyncSave.h>
#include <game/save/FileLevel.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Game.h>

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

using Clock = std::chrono::steady_clock;

void writeLoadBenchLand(const std::string& path, uint32_t side) {
    std::vector<float> heights(static_cast<size_t>(side) * side);
    const float centre = static_cast<float>(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float edge = std::hypot(fx - centre, fy - centre) / centre;
            heights[static_cast<size_t>(y) * side + x] =
                10.0f * std::sin(fx * 0.021f) * std::cos(fy * 0.017f) + 8.0f - 30.0f * edge * edge;
        }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

// The working folder with the writer, the shipped cfg and scripts, and the saved level.
bool prepareSave() {
    static int ready = 0;
    if (ready != 0)
        return ready > 0;
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path folder = fs::temp_directory_path() / ("bench_load." + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder / "save");
    fs::current_path(folder);
    fs::create_symlink(bin / "BrackenmoorSaver", "BrackenmoorSaver");
    fs::create_directory_symlink(fs::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg");
    fs::create_directory_symlink(fs::path(BRK_SOURCE_DIR) / "data" / "scripts", "scripts");
    openLogFile();
    writeLoadBenchLand("bench_land.raw", 1024);
    StartGameInfo start;
    start.customMapPath = "bench_land.raw";
    start.hasInitialBuildings = true;
    Game::instance().getGameInfo().setStartGameInfo(start);
    ready = -1;
    if (!testsupport::createLevelServed())
        return false;
    for (const char* name : {"ore_deposits", "clay_deposits", "stone_deposits"})
        GameMap::getInstance()->createUserMap(name);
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
        std::atomic<bool> done{false};
        bool ok = false;
        const Clock::time_point start = Clock::now();
        stepStart = start;
        current = "(writer and documents)";
        std::thread level([&] {
            ok = FileLevel::load(L"save//bench.lvl", nullptr, &progress);
            done = true;
        });
        while (!done)
            GameLuaMachine::serviceMainThreadRequest();
        level.join();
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

} // namespace

BENCHMARK_MAIN();
