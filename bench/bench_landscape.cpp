// A new 1024 land's set-up on the CPU: deposits, quad orientation, slopes, Landscape::init
// (patch boxes and ambient occlusion on the workers) and the splatting with the shipped splat
// rules (one row job per row). The workers are the task manager's, one per hardware thread:
// run under `taskset -c 0-<k-1>` to measure k of them.
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/render/SplatRule.h>
#include <game/terrain/HeightMap.h>

#include <engine/jobs/TaskManager.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t benchLand = 1024;

// The shipped rules, read from the source tree.
std::vector<QNL::SplatRule> shippedRules() {
    std::ifstream in(BRK_BENCH_SPLAT_XML, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    return QNL::Landscape::parseSplatRules(xml.data(), xml.size());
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

void BM_LandscapeNewLandSetUp(benchmark::State& state) {
    QNL::Landscape& land = makeLand();
    QNL::Landscape::splatRules = shippedRules();
    for (auto _ : state) {
        land.initNew();
        land.generateSplatting();
        benchmark::DoNotOptimize(land.layerMap.data());
    }
    state.counters["workers"] = QNL::TaskManager::getInstance()->workerCount;
    state.counters["rules"] = static_cast<double>(QNL::Landscape::splatRules.size());
    QNL::GameMap::destroyInstance();
}
BENCHMARK(BM_LandscapeNewLandSetUp)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LandscapeSplattingOnly(benchmark::State& state) {
    QNL::Landscape& land = makeLand();
    QNL::Landscape::splatRules = shippedRules();
    for (auto _ : state) {
        land.generateSplatting();
        benchmark::DoNotOptimize(land.layerMap.data());
    }
    QNL::GameMap::destroyInstance();
}
BENCHMARK(BM_LandscapeSplattingOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LandscapeAmbientOcclusion(benchmark::State& state) {
    QNL::Landscape& land = makeLand();
    for (auto _ : state) {
        const auto jobs = land.calculateAO();
        QNL::waitJobsReverse(jobs);
    }
    QNL::GameMap::destroyInstance();
}
BENCHMARK(BM_LandscapeAmbientOcclusion)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
