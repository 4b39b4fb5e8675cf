// The resource grids' per-frame update over a 1024 map's worth of sources: the big grid
// (16,384 sources: growth, a batch of 64 removals and 64 additions, the next eighth of the
// visual refresh) and the small grid (65,536 sources: growth, the same batches and the
// instance rebuild around a moving camera).
#include "bench/BenchWorkFolder.h"
#include "tests/support/ScenePrefabs.h"

#include <game/config/ResourceSourceConfig.h>
#include <game/map/GameMap.h>
#include <game/terrain/HeightMap.h>
#include <game/terrain/ResourceGridInstanced.h>
#include <game/world/GameResource.h>
#include <game/world/GameTime.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t benchGridLand = 1024;
constexpr int benchGridBatch = 64;

// The big grid without scene brushes: the grid's own work only.
class BenchBigGrid : public QNL::ResourceGridBase {
public:
    using ResourceGridBase::ResourceGridBase;
    bool acceptResource(const QNL::GameResourceSource&) override { return true; }
};

struct BenchGridWorld {
    // Box models made in code stand for the model files.
    testsupport::CodeMadePrefabs prefabs;

    BenchGridWorld() {
        // The small grid loads its prefab from the game folder: a folder of the bench's own.
        benchfolder::enter("bench_resource_grid");
        std::filesystem::create_directories("models");
        std::ofstream("models/bench_bush.prefab") << "<model res='bush.msh'/>";
        QNL::GameTime::getInstance()->scriptWeather = true;
        QNL::GameTime::getInstance()->scriptTemperature = 20.0f;
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(benchGridLand, 0, 0);
        std::vector<float>& heights = map->getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        tree.name = "tree";
        tree.resourceClass = QNL::RES_CLASS_LOGS;
        tree.growTime = 1000000;
        tree.prefabs.push_back({1.0f, 1.0f, L"models/tree.prefab"});
        bush = tree;
        bush.name = "bush";
        bush.resourceClass = QNL::RES_CLASS_PLANTS;
        bush.visionRadius = 30.0f;
        bush.prefabs[0].prefab = L"models/bench_bush.prefab";
    }
    QNL::ResourceSourceConfig tree;
    QNL::ResourceSourceConfig bush;
};

BenchGridWorld& benchGridWorld() {
    static BenchGridWorld world;
    return world;
}

void benchGridAdd(QNL::ResourceGridBase& grid, const QNL::ResourceSourceConfig& config, std::deque<QNL::ObjectUID>& ids) {
    QNL::GameResourceSource source(config, 0);
    source.setPos(static_cast<float>(std::rand() % (benchGridLand * 100)) * 0.01f,
                  static_cast<float>(std::rand() % (benchGridLand * 100)) * 0.01f);
    grid.addResource(source);
    ids.push_back(source.getUID());
}

// One frame: growth, the oldest batch removed, a new batch added.
void benchGridFrame(QNL::ResourceGridBase& grid, const QNL::ResourceSourceConfig& config, std::deque<QNL::ObjectUID>& ids) {
    grid.updateResources(16);
    QNL::ResourceGridBase::UIDList removals(ids.begin(), ids.begin() + benchGridBatch);
    ids.erase(ids.begin(), ids.begin() + benchGridBatch);
    grid.removeResources(removals);
    for (int i = 0; i < benchGridBatch; ++i)
        benchGridAdd(grid, config, ids);
}

// 16384 trees at the random points of the seed's sequence.
void plantBenchTrees(QNL::ResourceGridBase& grid, std::deque<QNL::ObjectUID>& ids, unsigned seed) {
    std::srand(seed);
    for (int i = 0; i < 16384; ++i)
        benchGridAdd(grid, benchGridWorld().tree, ids);
}

void BM_BigResourceGridFrame(benchmark::State& state) {
    BenchGridWorld& world = benchGridWorld();
    BenchBigGrid grid(benchGridLand, benchGridLand / 16, "Trees");
    std::deque<QNL::ObjectUID> ids;
    plantBenchTrees(grid, ids, 1);
    for (auto _ : state) {
        benchGridFrame(grid, world.tree, ids);
        grid.updateVisual(false);
    }
    state.counters["sources"] = static_cast<double>(grid.getResourceCount());
}

void BM_SmallResourceGridFrame(benchmark::State& state) {
    BenchGridWorld& world = benchGridWorld();
    std::srand(2);
    QNL::ResourceGridInstanced grid(benchGridLand, benchGridLand / 8, "SmallRes");
    std::deque<QNL::ObjectUID> ids;
    for (int i = 0; i < 65536; ++i)
        benchGridAdd(grid, world.bush, ids);
    // Argument 1: the camera moves 2.5 units a frame, so every frame rebuilds the instances.
    float x = 512.0f;
    for (auto _ : state) {
        benchGridFrame(grid, world.bush, ids);
        if (state.range(0)) {
            x += 2.5f;
            if (x > 900.0f)
                x = 100.0f;
            grid.updateInstances(D3DXVECTOR3(x, 40.0f, 480.0f), D3DXVECTOR3(x, 0.0f, 544.0f));
        }
    }
    state.counters["sources"] = static_cast<double>(grid.getResourceCount());
}

// The spacing test of a new level's placement: a 24 x 24 rectangle around a random point,
// visited over the whole grid of a 1024 land's trees.
void BM_ResourceGridSpacingVisit(benchmark::State& state) {
    BenchBigGrid grid(benchGridLand, benchGridLand / 16, "Trees");
    std::deque<QNL::ObjectUID> ids;
    plantBenchTrees(grid, ids, 3);
    struct Counter {
        size_t seen = 0;
        void visit(QNL::GameResourceSource*) { ++seen; }
    } counter;
    for (auto _ : state) {
        const float x = static_cast<float>(std::rand() % benchGridLand), y = static_cast<float>(std::rand() % benchGridLand);
        grid.visitRect(x - 12.0f, y - 12.0f, x + 12.0f, y + 12.0f, counter);
    }
    benchmark::DoNotOptimize(counter.seen);
}

BENCHMARK(BM_BigResourceGridFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResourceGridSpacingVisit)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SmallResourceGridFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
