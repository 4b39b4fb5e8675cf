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
// With `--years=N` (N above 1) the run plays N years instead, the first year's player extended
// by tests/game/map/LongGamePlayer.lua, in steps of `--step-ms=` (100 by default), and prints
// each year's end state; `--reload-at=K` saves the game at the end of year K through the save
// writer, loads it back and plays on from the loaded game; `--status-secs=S` prints the
// settlement's state (the player's status line) every S game seconds besides (with `--homes`
// also each house's residents and each woodcutter's and quarry's sources), and
// `--hill-metres=A` raises the land's hills to A metres above and below its middle (1.5 on the
// first year's land, whose gentle hills bear no rocks), its lowest ground kept at 3 m.
#include "tests/game/map/FirstYearSupport.h"
#include "tests/game/map/LongGameSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/ServedLoad.h"
#include "tests/support/ScenePrefabs.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameInfo.h>
#include <game/map/GameMap.h>
#include <game/save/AsyncSave.h>
#include <game/save/SaveFileHeader.h>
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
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

// The options of a game of several years (1 year: the plain run).
int longYears = 1;
uint64_t longStepMs = stepMs;
int reloadAtYear = 0;
uint64_t statusSecs = 0;
float hillMetres = 0.0f;
bool homesLines = false;

// The first year's land with hills of hillMetres: the same waves, the sea in the columns below 8.
void useHillierLand() {
    const uint32_t side = testsupport::firstYearLandSide;
    std::vector<float> heights(static_cast<size_t>(side) * side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            heights[static_cast<size_t>(y) * side + x] =
                x < 8 ? -1.0f : 3.0f + hillMetres + hillMetres * std::sin(fx * 0.09f) * std::cos(fy * 0.07f);
        }
    std::ofstream("first_year.raw", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

bool playLongGame(benchmark::State& state);

void BM_FirstYear(benchmark::State& state) {
    if (longYears > 1) {
        if (!playLongGame(state))
            state.SkipWithError("the long game failed");
        return;
    }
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

std::string loadLongGamePlayer() {
    const std::string first = testsupport::loadFirstYearPlayer();
    if (!first.empty())
        return first;
    const std::string path = std::string(BRK_SOURCE_DIR) + "/tests/game/map/LongGamePlayer.lua";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return testsupport::runPlayerChunk(text, "@LongGamePlayer.lua");
}

// The settlement as a save keeps it: each building (kind, state, place, workers, stock) and
// each citizen (name, role, home, age, needs), one line each by UID.
std::vector<std::string> settlementLines() {
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    std::map<QNL::ObjectUID, std::string> lines;
    for (const std::shared_ptr<QNL::Building>& building : map.getBuildings()) {
        std::string line = "building " + building->getName() + " state " + std::to_string(building->getState()) +
                           " at " + std::to_string(building->getPos().x) + "," + std::to_string(building->getPos().y) +
                           " workers " + std::to_string(building->getWorkerCount()) + " living " +
                           std::to_string(building->getLivingCount()) + " flags " + std::to_string(building->getFlags());
        for (const auto& [resource, count] : building->getResources())
            if (count != 0)
                line += " " + resource + "=" + std::to_string(count);
        lines[building->getUID()] = line;
    }
    for (const std::shared_ptr<QNL::Human>& citizen : map.getCitizens()) {
        const QNL::Building* house = citizen->getHouse();
        lines[citizen->getUID()] = "citizen " + citizen->getName() + " role '" + citizen->getWorkRole() + "' house " +
                                   std::to_string(house ? house->getUID() : 0) + " age " +
                                   std::to_string(citizen->getAge()) + " satiety " +
                                   std::to_string(citizen->getSatiety()) + " heat " + std::to_string(citizen->getHeat()) +
                                   " health " + std::to_string(citizen->getHealth()) + " birth " +
                                   std::to_string(citizen->getChildbearingTimer()) + "/" +
                                   std::to_string(citizen->getChildbearingChance());
    }
    std::vector<std::string> out;
    for (const auto& [uid, line] : lines)
        out.push_back(std::to_string(uid) + " " + line);
    std::sort(out.begin(), out.end());
    return out;
}

// Saves the running game as save/<name>.lvl through the save writer beside this program,
// releases the map and loads the save back; false when a step failed.
bool saveAndLoad(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::create_directory("save", ignored);
    const fs::path writer = fs::read_symlink("/proc/self/exe", ignored).parent_path() / "BrackenmoorSaver";
    if (!fs::exists(writer)) {
        std::fprintf(stderr, "long game: no save writer at %s\n", writer.c_str());
        return false;
    }
    if (!fs::exists("BrackenmoorSaver"))
        fs::create_symlink(writer, "BrackenmoorSaver", ignored);
    {
        QNL::AsyncSave job(name);
        if (!job.succeeded())
            return false;
        job.execute();
        if (!job.succeeded())
            return false;
    }
    QNL::GameMap::getInstance()->releaseMap();
    SaveFileHeader header{};
    header.init();
    const std::string path = "save//" + name + ".lvl";
    return testsupport::loadServed(std::wstring(path.begin(), path.end()), &header);
}

// The crews of the workplaces (workers of the most) and the grown citizens without a role
// (age, elderly, house).
std::string crewsLine() {
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    std::string line = "crews";
    for (const std::shared_ptr<QNL::Building>& building : map.getBuildings()) {
        const std::string name = building->getName();
        if (building->getState() != QNL::BUILDING_BUILT || building->getMaxWorkerCount() == 0 || name == "House")
            continue;
        line += " " + name + " " + std::to_string(building->getWorkerCount()) + "/" +
                std::to_string(building->getMaxWorkerCount());
    }
    const auto& citizens = map.getCitizens();
    if (!citizens.empty()) {
        const D3DXVECTOR2 middle(64.0f, 64.0f);
        line += "; trees " + std::to_string(map.findResourceSources(middle, citizens.front().get(), 1, 128.0f).size()) +
                " rocks " + std::to_string(map.findResourceSources(middle, citizens.front().get(), 2, 128.0f).size());
    }
    line += "; free";
    for (const std::shared_ptr<QNL::Human>& citizen : citizens)
        if (!citizen->isChild() && citizen->getWorkRole().empty())
            line += " " + std::to_string(static_cast<int>(citizen->getAge())) + (citizen->isElderly() ? "e" : "") +
                    (citizen->getHouse() ? "" : "h");
    return line;
}

// Each built house (UID, living/beds) with its residents: "m" and the age for a man, "f", the
// age, the childbearing timer in seconds and the chance for a woman; the homeless; the grown
// citizens without a role; each woodcutter and quarry (UID, place, workers, trees or rocks
// within 25 cells).
std::string homesLine() {
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    const auto& citizens = map.getCitizens();
    const auto resident = [](const QNL::Human& citizen) {
        std::string text = std::string(" ") + (citizen.isMale() ? "m" : "f") + std::to_string(citizen.getAge());
        if (!citizen.isMale())
            text += "/" + std::to_string(citizen.getChildbearingTimer() / 1000) + "." +
                    std::to_string(citizen.getChildbearingChance());
        return text;
    };
    std::string line = "homes";
    for (const std::shared_ptr<QNL::Building>& building : map.getBuildings()) {
        if (building->getName() != "House" || building->getState() != QNL::BUILDING_BUILT)
            continue;
        line += " [" + std::to_string(building->getUID()) + " " + std::to_string(building->getLivingCount()) + "/" +
                std::to_string(building->getMaxWorkerCount()) + ":";
        for (const std::shared_ptr<QNL::Human>& citizen : citizens)
            if (citizen->getHouse() == building.get())
                line += resident(*citizen);
        line += "]";
    }
    line += "; homeless";
    for (const std::shared_ptr<QNL::Human>& citizen : citizens)
        if (!citizen->getHouse())
            line += resident(*citizen);
    line += "; unemployed " + std::to_string(map.getUnemployedCount()) + "; sources";
    for (const std::shared_ptr<QNL::Building>& building : map.getBuildings()) {
        const std::string name = building->getName();
        const uint32_t sourceClass = name == "Woodcutter" ? 1 : name == "Quarry" ? 2 : 0;
        if (sourceClass == 0 || building->getState() != QNL::BUILDING_BUILT || citizens.empty())
            continue;
        const D3DXVECTOR2 at = building->getPos();
        line += " [" + name + "#" + std::to_string(building->getUID()) + " " + std::to_string(static_cast<int>(at.x)) +
                "," + std::to_string(static_cast<int>(at.y)) + " workers " +
                std::to_string(building->getWorkerCount()) + " sources " +
                std::to_string(map.findResourceSources(at, citizens.front().get(), sourceClass, 25.0f).size()) + "]";
    }
    return line;
}

bool playLongGame(benchmark::State& state) {
    const RunFolder folder;
    testsupport::CodeMadePrefabs prefabs;
    QNL::initBuildingStatusIcons();
    QNL::initCitizenIcons();
    testsupport::useFirstYearLand();
    if (hillMetres > 0.0f)
        useHillierLand();
    if (!testsupport::createLevelServed())
        return false;
    const std::string loaded = loadLongGamePlayer();
    if (!loaded.empty()) {
        std::fprintf(stderr, "long game: %s\n", loaded.c_str());
        return false;
    }
    QNL::GameMap& map = *QNL::GameMap::getInstance();
    bool played = true;
    auto game = std::make_unique<testsupport::FirstYear>();
    auto watch = std::make_unique<testsupport::LongGameWatch>();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int year = 1; year <= longYears && played && !map.getCitizens().empty(); ++year) {
            uint64_t sinceSample = 0, sinceStatus = 0, playedMs = 0;
            played = game->play(QNL::GameTime::yearSecs * 1000, longStepMs, frameMs, [&](uint64_t) {
                sinceSample += longStepMs;
                sinceStatus += longStepMs;
                playedMs += longStepMs;
                if (sinceSample >= 1000) {
                    sinceSample = 0;
                    watch->sample();
                }
                if (statusSecs > 0 && sinceStatus >= statusSecs * 1000) {
                    sinceStatus = 0;
                    std::printf("year %d at %llu s: %s; %s\n", year, static_cast<unsigned long long>(playedMs / 1000),
                                testsupport::firstYearStatus().c_str(), crewsLine().c_str());
                    if (homesLines)
                        std::printf("year %d at %llu s: %s\n", year, static_cast<unsigned long long>(playedMs / 1000),
                                    homesLine().c_str());
                    std::fflush(stdout);
                }
                return !map.getCitizens().empty();
            });
            const std::string line = watch->yearEnd(static_cast<uint32_t>(year));
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            std::printf("%s; wall %.0f s\n", line.c_str(), wall);
            std::fflush(stdout);
            QLOG(0) << "long game: " << line << "; " << testsupport::firstYearStatus();
            if (!played)
                std::fprintf(stderr, "player's turn failed: %s\n", game->error.c_str());
            if (year != reloadAtYear || !played)
                continue;
            const std::vector<std::string> before = settlementLines();
            watch->clear();
            game.reset();
            if (!saveAndLoad("long_game")) {
                std::fprintf(stderr, "long game: the save and load failed\n");
                played = false;
                break;
            }
            const std::string reloaded = loadLongGamePlayer();
            if (!reloaded.empty()) {
                std::fprintf(stderr, "long game: %s\n", reloaded.c_str());
                played = false;
                break;
            }
            const std::vector<std::string> after = settlementLines();
            std::vector<std::string> lost, gained;
            std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
            std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(gained));
            std::printf("reload after year %d: %zu lines before, %zu after, %zu changed\n", year, before.size(),
                        after.size(), lost.size() + gained.size());
            for (const std::string& l : lost)
                std::printf("  saved:  %s\n", l.c_str());
            for (const std::string& l : gained)
                std::printf("  loaded: %s\n", l.c_str());
            std::fflush(stdout);
            game = std::make_unique<testsupport::FirstYear>();
            watch = std::make_unique<testsupport::LongGameWatch>();
        }
    }
    watch->clear();
    game.reset();
    state.counters["citizens"] = static_cast<double>(map.getCitizens().size());
    state.counters["houses"] = testsupport::builtCount("House");
    map.releaseMap();
    QNL::GameMap::destroyInstance();
    QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
    return played;
}

// Takes the long game's options out of the arguments.
void takeLongGameOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--years=", 8) == 0)
            longYears = std::max(1, std::atoi(arg + 8));
        else if (std::strncmp(arg, "--step-ms=", 10) == 0)
            longStepMs = std::max<uint64_t>(frameMs, std::strtoull(arg + 10, nullptr, 10));
        else if (std::strncmp(arg, "--reload-at=", 12) == 0)
            reloadAtYear = std::atoi(arg + 12);
        else if (std::strncmp(arg, "--status-secs=", 14) == 0)
            statusSecs = std::strtoull(arg + 14, nullptr, 10);
        else if (std::strncmp(arg, "--hill-metres=", 14) == 0)
            hillMetres = std::max(0.0f, std::strtof(arg + 14, nullptr));
        else if (std::strcmp(arg, "--homes") == 0)
            homesLines = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    takeLongGameOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
