// A new game's first year at the top speed, played by a careful player's script: a 128-cell
// land with water along its west edge, the shipped scripts, configuration, start settlement,
// climate and disasters on the normal difficulty; the player's script
// (tests/game/map/FirstYearPlayer.lua) places a woodcutter, a field, houses, a fisher's hut, a
// woodshed, gatherers' huts and stores as the settlement needs them. The top speed stage (x10)
// at a 10 ms frame is a 100 ms step: a year of 12,000 game seconds is 120,000 of them, each
// timed. Reported: wall time, step time (median, 99th percentile), peak resident memory, and
// the settlement at the end with what its granaries took in of each food. The task manager
// makes one worker per hardware thread whatever the process may run on: `taskset -c 2,3` or
// `taskset -c 2-7` sets the cores they share.
#include "tests/game/map/FirstYearSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t landSide = 128;
constexpr uint64_t stepMs = 100;
constexpr uint64_t frameMs = 10;

// Low rolling land 3 to 6 m high, the sea in the columns below 8.
void writeLand(const std::string& path) {
    std::vector<float> heights(static_cast<size_t>(landSide) * landSide);
    for (uint32_t y = 0; y < landSide; ++y)
        for (uint32_t x = 0; x < landSide; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            heights[static_cast<size_t>(y) * landSide + x] =
                x < 8 ? -1.0f : 4.5f + 1.5f * std::sin(fx * 0.09f) * std::cos(fy * 0.07f);
        }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

// A new working folder with the shipped cfg, a copy of the shipped scripts (the creation's
// set-up appends to "scripts/main.lua") whose start settlement stays, and the buildings'
// prefab files.
void makeFolder() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("bench_first_year." + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "models");
    fs::current_path(folder);
    const fs::path data = fs::path(BRK_SOURCE_DIR) / "data";
    fs::create_directory_symlink(data / "cfg", "cfg");
    fs::copy(data / "scripts", "scripts", fs::copy_options::recursive);
    fs::create_directory_symlink(data / "models" / "buildings", "models/buildings");
    // The level helper empties the start settlement only where this line is missing.
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nlocal shipped = levelStartSettlement\n"
           "levelStartSettlement = { buildings = {}, citizens = 0 }\n"
           "levelStartSettlement = shipped\n";
    QNL::openLogFile();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void BM_FirstYear(benchmark::State& state) {
    makeFolder();
    testsupport::CodeMadePrefabs prefabs;
    QNL::initBuildingStatusIcons();
    QNL::initCitizenIcons();
    writeLand("first_year.raw");
    QNL::StartGameInfo start;
    start.customMapPath = "first_year.raw";
    start.customMapInfo.format = QNL::HEIGHTMAP_FORMAT_FLOAT;
    start.customMapInfo.scale = 1.0f;
    start.customMapInfo.offset = 0.0f;
    start.customMapInfo.landingInfo.x = 64.0f;
    start.customMapInfo.landingInfo.y = 64.0f;
    start.difficult = QNL::DIFFICULT_NORMAL;
    QNL::Game::instance().getGameInfo().setStartGameInfo(start);
    if (!testsupport::createLevelServed()) {
        state.SkipWithError("the level was not created");
        return;
    }
    const std::string loaded = testsupport::loadFirstYearPlayer();
    if (!loaded.empty()) {
        state.SkipWithError(loaded.c_str());
        return;
    }
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    testsupport::FirstYear year;
    const std::vector<std::string> foods = {"berries", "vegetables", "fish"};
    testsupport::StoreIntake intake("Granary", foods);
    std::vector<double> stepTimes;
    stepTimes.reserve(QNL::GameTime::yearSecs * 1000 / stepMs);
    bool played = true;
    double wall = 0.0;
    uint64_t lastStep = 0;
    size_t lostBefore = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto stepStart = begin;
        played = year.play(QNL::GameTime::yearSecs * 1000, stepMs, frameMs, [&](uint64_t step) {
            const auto now = std::chrono::steady_clock::now();
            stepTimes.push_back(std::chrono::duration<double, std::milli>(now - stepStart).count());
            lastStep = step;
            intake.sample();
            // Each game day and each loss; not timed.
            const size_t lost = year.lostCount();
            if (step % 6000 == 5999 || lost != lostBefore) {
                QLOG(0) << "first year: step " << step + 1 << ": " << testsupport::firstYearStatus() << "; lost "
                        << year.lostSettlers();
                lostBefore = lost;
            }
            stepStart = std::chrono::steady_clock::now();
            // A settlement with nobody left has nothing more to play.
            return !map.getCitizens().empty();
        });
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    if (!played)
        state.SkipWithError(("player's turn failed: " + year.error).c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["workers"] = QNL::TaskManager::getInstance()->workerCount;
    state.counters["wall_s"] = wall;
    state.counters["steps"] = static_cast<double>(lastStep + 1);
    state.counters["step_median_ms"] = percentile(stepTimes, 0.5);
    state.counters["step_p99_ms"] = percentile(stepTimes, 0.99);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["citizens"] = static_cast<double>(map.getCitizens().size());
    state.counters["settlers_lost"] = static_cast<double>(year.lostCount());
    state.counters["houses"] = testsupport::builtCount("House");
    for (const std::string& food : foods)
        state.counters[food + "_in"] = intake.of(food);
    QLOG(0) << "first year: end: " << testsupport::firstYearStatus() << "; lost " << year.lostSettlers();
    map.releaseMap();
    QNL::GameMap::destroyInstance();
    QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
}
BENCHMARK(BM_FirstYear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
