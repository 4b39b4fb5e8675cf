// A new game's first year at the top speed, played by a careful player's script: a 128-cell
// land with water along its west edge, the shipped scripts, configuration, start settlement,
// climate and disasters on the normal difficulty; the player's script
// (tests/game/map/FirstYearPlayer.lua) places a woodcutter, a field, houses, a fisher's hut, a
// woodshed, gatherers' huts and stores as the settlement needs them. The top speed stage (x10)
// at a 10 ms frame is a 100 ms step: a year of 12,000 game seconds is 120,000 of them, each
// timed. Reported: wall time, step time (median, 99th percentile), peak resident memory, and
// the settlement at the end with what its granaries took in of each food. The task manager
// makes one worker per processor the process may run on, at least two: `taskset -c 2,3` or
// `taskset -c 2-7` sets their number and the cores they share.
#include "tests/game/map/FirstYearSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/config/GameInfo.h>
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
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr uint64_t stepMs = 100;
constexpr uint64_t frameMs = 10;

// A new working folder with the shipped game for the run, removed with what the run wrote
// when the run ends (the working folder goes back to the one before).
class RunFolder {
public:
    RunFolder()
        : previous_(std::filesystem::current_path()),
          folder_(std::filesystem::temp_directory_path() / ("bench_first_year." + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        testsupport::useShippedGameFolder();
        QNL::openLogFile();
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void BM_FirstYear(benchmark::State& state) {
    const RunFolder folder;
    testsupport::CodeMadePrefabs prefabs;
    QNL::initBuildingStatusIcons();
    QNL::initCitizenIcons();
    testsupport::useFirstYearLand();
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
    // The settlers go with the map: none may outlive its scene.
    year.settlers.clear();
    map.releaseMap();
    QNL::GameMap::destroyInstance();
    QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
}
BENCHMARK(BM_FirstYear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
