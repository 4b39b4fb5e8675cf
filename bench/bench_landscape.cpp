// A new 1024 land's set-up on the CPU: deposits, quad orientation, slopes, Landscape::init
// (patch boxes and ambient occlusion on the workers, then the params bytes) and the splatting
// with the shipped splat rules (one row job per row). Each set-up runs on 1, 2, 4 and 8 workers
// (TaskManager::limitWorkers; 0 is all of them) and reports the time of each step in ms, so that
// the steps that do not scale show; every worker count must give the bytes of the first one
// ("same" 1, and the label's hash of them).
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/render/SplatRule.h>
#include <game/render/SplatRulesReader.h>
#include <game/terrain/HeightMap.h>

#include <engine/jobs/TaskManager.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t benchLand = 1024;

// The shipped rules, read from the source tree.
std::vector<QNL::SplatRule> shippedRules() {
    std::ifstream in(BRK_BENCH_SPLAT_XML, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    return QNL::readSplatRules(xml.data(), xml.size());
}

QNL::Landscape& makeLand() {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->createLandscape(benchLand, 1234, 0);
    QNL::Landscape& land = *map->getLandscape();
    std::vector<float>& heights = land.getHeightMap().getHeights();
    for (int y = 0; y < benchLand; ++y)
        for (int x = 0; x < benchLand; ++x)
            heights[static_cast<size_t>(y) * benchLand + x] =
                12.0f * std::sin(x * 0.013f) * std::cos(y * 0.017f) + 4.0f * std::sin(x * 0.09f + y * 0.05f) + 6.0f;
    return land;
}

// Lets `workers` workers take jobs while it lives.
class WorkerLimit {
public:
    explicit WorkerLimit(unsigned workers) { QNL::TaskManager::getInstance()->limitWorkers(workers); }
    ~WorkerLimit() { QNL::TaskManager::getInstance()->limitWorkers(0); }
    WorkerLimit(const WorkerLimit&) = delete;
    WorkerLimit& operator=(const WorkerLimit&) = delete;
};

template <class Bytes> void hashInto(uint64_t& hash, const Bytes& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < bytes.size() * sizeof(bytes[0]); ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
}

// Everything the set-up makes.
uint64_t setUpHash(const QNL::Landscape& land, const std::vector<uint8_t>& params) {
    uint64_t hash = 1469598103934665603ull;
    hashInto(hash, land.layerMap);
    hashInto(hash, land.slopeMap);
    hashInto(hash, land.aoMap);
    hashInto(hash, land.quadOrientation);
    hashInto(hash, params);
    for (const std::vector<uint8_t>* grid : {land.oreDeposits, land.stoneDeposits, land.clayDeposits})
        if (grid)
            hashInto(hash, *grid);
    for (const auto& patch : land.patches)
        hashInto(hash, std::vector<float>{patch->boxMin[1], patch->boxMax[1]});
    return hash;
}

using Clock = std::chrono::steady_clock;

// The process's threads' time on a CPU and time runnable but waiting for one, in ns (the
// kernel's schedstat of every thread).
struct ThreadTimes {
    double running = 0, waiting = 0;
    static ThreadTimes now() {
        ThreadTimes times;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream in(task.path() / "schedstat");
            double running = 0, waiting = 0;
            if (in >> running >> waiting) {
                times.running += running;
                times.waiting += waiting;
            }
        }
        return times;
    }
};

// One step's wall time and the estimate of it on a machine without other load: the wall time
// scaled by the share of the step's runnable thread time that its threads got a CPU.
struct StepTime {
    double wall = 0, quiet = 0;
};

class StepClock {
public:
    StepClock() : at(Clock::now()), times(ThreadTimes::now()) {}
    void lap(StepTime& step) {
        const Clock::time_point now = Clock::now();
        const ThreadTimes nowTimes = ThreadTimes::now();
        const double wall = std::chrono::duration<double, std::milli>(now - at).count();
        const double running = nowTimes.running - times.running, waiting = nowTimes.waiting - times.waiting;
        step.wall += wall;
        step.quiet += running + waiting > 0 ? wall * running / (running + waiting) : wall;
        at = now;
        times = nowTimes;
    }

private:
    Clock::time_point at;
    ThreadTimes times;
};

// initNew and the splatting, step by step at their seams. The ambient occlusion and the
// params bytes are parts of init; they are timed again on their own after it ("ao", "params";
// not in the total), so init minus both is the patch boxes and the rest of init. Each step
// reports its wall time in ms and, with "~", the estimate without the machine's other load.
void BM_LandscapeNewLandSetUp(benchmark::State& state) {
    const unsigned workers = static_cast<unsigned>(state.range(0));
    QNL::Landscape& land = makeLand();
    QNL::Landscape::splatRules = shippedRules();
    WorkerLimit limit(workers);
    StepTime total, deposits, quads, normals, init, splatting, ao, params;
    std::vector<uint8_t> paramBytes;
    for (auto _ : state) {
        StepClock clock;
        StepClock whole;
        land.calcDeposits();
        clock.lap(deposits);
        land.initQuadsOrintation();
        clock.lap(quads);
        land.calculateNormals();
        clock.lap(normals);
        land.init();
        clock.lap(init);
        land.generateSplatting();
        clock.lap(splatting);
        whole.lap(total);
        benchmark::DoNotOptimize(land.layerMap.data());

        state.PauseTiming();
        StepClock parts;
        QNL::waitJobsReverse(land.calculateAO());
        parts.lap(ao);
        paramBytes = land.buildParams();
        parts.lap(params);
        state.ResumeTiming();
    }
    static uint64_t firstHash = 0;
    const uint64_t hash = setUpHash(land, paramBytes);
    if (firstHash == 0)
        firstHash = hash;
    const std::pair<const char*, const StepTime*> steps[] = {
        {"deposits", &deposits}, {"quads", &quads}, {"normals", &normals}, {"init", &init},
        {"ao", &ao},             {"params", &params}, {"splat", &splatting}, {"total", &total}};
    for (const auto& step : steps) {
        state.counters[step.first] = benchmark::Counter(step.second->wall, benchmark::Counter::kAvgIterations);
        state.counters[std::string("~") + step.first] =
            benchmark::Counter(step.second->quiet, benchmark::Counter::kAvgIterations);
    }
    state.counters["workers"] = QNL::TaskManager::getInstance()->activeWorkers();
    state.counters["same"] = hash == firstHash ? 1 : 0;
    char label[24];
    std::snprintf(label, sizeof label, "bytes %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
    QNL::GameMap::destroyInstance();
}
BENCHMARK(BM_LandscapeNewLandSetUp)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_LandscapeSplattingOnly(benchmark::State& state) {
    QNL::Landscape& land = makeLand();
    QNL::Landscape::splatRules = shippedRules();
    for (auto _ : state) {
        land.generateSplatting();
        benchmark::DoNotOptimize(land.layerMap.data());
    }
    QNL::GameMap::destroyInstance();
}
BENCHMARK(BM_LandscapeSplattingOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LandscapeAmbientOcclusion(benchmark::State& state) {
    QNL::Landscape& land = makeLand();
    for (auto _ : state) {
        const auto jobs = land.calculateAO();
        QNL::waitJobsReverse(jobs);
    }
    QNL::GameMap::destroyInstance();
}
BENCHMARK(BM_LandscapeAmbientOcclusion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
