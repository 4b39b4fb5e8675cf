// The rebuild of the landscape's road kinds after a road changed (GameMap::updateAllRoadsTexture)
// on a land of 1024 samples a side: a road network of every eighth row and column (plain roads,
// a quarter of them stone), with 1,000 planned road objects and 200 removal orders on it.
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>

#include <Navigation/PathfindingA.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t benchRoadLand = 1024;

QNL::BuildingConfig benchRoadKind(const char* name) {
    QNL::BuildingConfig kind;
    kind.name = name;
    kind.type = QNL::Road;
    kind.width = 1;
    kind.length = 1;
    return kind;
}

const QNL::BuildingConfig benchPlainRoad = benchRoadKind("Road");
const QNL::BuildingConfig benchStoneRoad = benchRoadKind("Stone_road");

void benchRoadLevel() {
    static bool made = false;
    if (made)
        return;
    made = true;
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->createLandscape(benchRoadLand, 0, 0);
    QNL::PathfindingA* pathfinder = map->getPathfinder();
    const int32_t cells = benchRoadLand - 1;
    for (int32_t y = 0; y < cells; ++y)
        for (int32_t x = 0; x < cells; ++x)
            if (x % 8 == 0 || y % 8 == 0)
                pathfinder->setCellType(x, y, (x + y) % 32 == 0 ? QNL::PathfindingA::cellStoneRoad
                                                               : QNL::PathfindingA::cellRoad);
    for (int i = 0; i < 1200; ++i) {
        const float x = 4.5f + static_cast<float>(i % 100) * 8.0f, y = 4.5f + static_cast<float>(i / 100) * 8.0f;
        auto road = std::make_shared<QNL::Building>(i % 4 ? &benchPlainRoad : &benchStoneRoad, D3DXVECTOR2(x, y));
        if (i >= 1000)
            road->setFlag(QNL::REMOVED);
        map->addRoad(road);
    }
}

void BM_UpdateAllRoadsTexture1024(benchmark::State& state) {
    benchRoadLevel();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->addUpdatingZone(512, 512);
        map->updateAllRoadsTexture();
    }
    benchmark::DoNotOptimize(map->getLandscape()->getRoadType(8, 8));
}
BENCHMARK(BM_UpdateAllRoadsTexture1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
