// A new level made from a prepared 512 and 1024 land: GameMap::createLevel on its level thread
// with the shipped scripts and configuration (resources, wild animals, water decorations,
// path finder, building paths), the main thread serving it as the frame does. The heights
// come from a height file, so the GPU generation is not part of the figure. The workers are
// the task manager's, one per hardware thread: run under `taskset -c 0-7` for 8 of them.
#include "bench/BenchWorkFolder.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/TestFiles.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/script/GameLuaMachine.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Game.h>

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Hills and valleys over a sea at the edges: lakes, shores and slopes of every kind.
void writeBenchLand(const std::string& path, uint32_t side) {
    std::vector<float> heights(static_cast<size_t>(side) * side);
    const float centre = static_cast<float>(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float edge = std::hypot(fx - centre, fy - centre) / centre;
            heights[static_cast<size_t>(y) * side + x] = 10.0f * std::sin(fx * 0.021f) * std::cos(fy * 0.017f) +
                                                         3.0f * std::sin(fx * 0.11f + fy * 0.07f) + 8.0f -
                                                         30.0f * edge * edge;
        }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

// A working folder of its own with the shipped cfg and scripts.
void benchFolder() {
    namespace fs = std::filesystem;
    static bool ready = false;
    if (ready)
        return;
    benchfolder::enter("bench_create_level");
    fs::create_directory_symlink(fs::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg");
    // A copy: the level set-up writes into the folder's main script.
    fs::copy(fs::path(BRK_SOURCE_DIR) / "data" / "scripts", "scripts", fs::copy_options::recursive);
    QNL::openLogFile();
    ready = true;
}

void BM_CreateLevel(benchmark::State& state) {
    benchFolder();
    testsupport::CodeMadePrefabs prefabs;
    const uint32_t side = static_cast<uint32_t>(state.range(0));
    const std::string path = "bench_land_" + std::to_string(side) + ".raw";
    writeBenchLand(path, side);
    QNL::StartGameInfo start;
    start.customMapPath = path;
    start.hasInitialBuildings = true;
    QNL::Game::instance().getGameInfo().setStartGameInfo(start);
    bool created = true;
    for (auto _ : state)
        created = testsupport::createLevelServed() && created;
    if (!created)
        state.SkipWithError("the level was not created");
    QNL::GameMap* map = QNL::GameMap::getInstance();
    state.counters["workers"] = QNL::TaskManager::getInstance()->workerCount;
    state.counters["big_resources"] = static_cast<double>(map->bigResourceGrid->getResourceCount());
    state.counters["small_resources"] = static_cast<double>(map->smallResourceGrid->getResourceCount());
    state.counters["wild_animals"] = static_cast<double>(map->getWildAnimals().size());
    map->releaseMap();
    QNL::GameMap::destroyInstance();
    QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
}
BENCHMARK(BM_CreateLevel)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
