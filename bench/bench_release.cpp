// The map release of a large level: a land of 1024 samples with its navigation, 1,000
// citizens, 1,000 animals (half of them wild) and 2,000 buildings, each living object with a
// task queued. The level is made again before every release, outside the timing. Reported:
// the release's time on the calling (main) thread and the heap it gave back.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/AnimalConfig.h>
#include <game/config/HumanConfig.h>
#include <game/frame/EventSystem.h>
#include <game/map/GameMap.h>
#include <game/terrain/HeightMap.h>
#include <game/world/Animal.h>
#include <game/world/StatusIcons.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr uint32_t releaseLandSamples = 1024;
constexpr int releaseCitizenCount = 1000;
constexpr int releaseAnimalCount = 1000;
constexpr int releaseBuildingCount = 2000;

class ReleaseBuilding : public QNL::Building {
public:
    using Building::Building;
    void setCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        area = QNL::BuildingArea::fromCells(x0, y0, x1, y1);
    }
};

size_t releaseHeapInUse() {
    return mallinfo2().uordblks;
}

// The kinds outlive every level.
struct ReleaseKinds {
    QNL::HumanConfig citizen = benchworld::citizenKind();
    QNL::AnimalConfig tame = benchworld::animalKind("benchCow", false);
    QNL::AnimalConfig wild = benchworld::animalKind("benchDeer", true);
};

void makeReleaseLevel(const ReleaseKinds& kinds) {
    benchworld::startSession("bench_release");
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->createLandscape(releaseLandSamples, 0, 0);
    std::vector<float>& heights = map->getHeightMap().getHeights();
    std::fill(heights.begin(), heights.end(), 1.0f);
    testsupport::buildOpenNavigation();
    for (int i = 0; i < releaseBuildingCount; ++i) {
        const int32_t x = 8 + (i % 50) * 4;
        const int32_t y = 8 + (i / 50) * 4;
        auto building = std::make_shared<ReleaseBuilding>(nullptr);
        building->setPos(D3DXVECTOR2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        building->setCells(x, y, x + 1, y + 1);
        building->setCurrentState(QNL::BUILDING_BUILT);
        map->addBuilding(building);
        map->queueConstruction(building->getUID(), false);
    }
    for (int i = 0; i < releaseCitizenCount; ++i) {
        auto citizen = std::make_shared<QNL::Human>(i % 2 == 0, 20, &kinds.citizen, "born");
        citizen->initFromConfig(D3DXVECTOR3(300.0f + static_cast<float>(i % 40) * 2.0f, 0.0f,
                                            300.0f + static_cast<float>(i / 40) * 2.0f));
        citizen->addTaskWait(60000);
        map->insertHuman(citizen);
    }
    for (int i = 0; i < releaseAnimalCount; ++i) {
        auto animal = std::make_shared<QNL::Animal>(i % 2 == 0, 5, i % 2 ? &kinds.wild : &kinds.tame, "born");
        animal->initFromConfig(D3DXVECTOR3(500.0f + static_cast<float>(i % 40) * 2.0f, 0.0f,
                                           500.0f + static_cast<float>(i / 40) * 2.0f));
        animal->addTaskWait(60000);
        map->insertAnimal(animal);
    }
    QNL::EventSystem::getInstance()->takeAll();
}

void BM_MapRelease(benchmark::State& state) {
    testsupport::CodeMadePrefabs prefabs;
    QNL::initBuildingStatusIcons();
    const ReleaseKinds kinds;
    double returnedMiB = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        makeReleaseLevel(kinds);
        const size_t before = releaseHeapInUse();
        state.counters["citizens"] = static_cast<double>(QNL::Human::liveCount.load());
        state.counters["animals"] = static_cast<double>(QNL::Animal::liveCount.load());
        state.counters["buildings"] = static_cast<double>(QNL::Building::buildingCounter.load());
        state.ResumeTiming();
        QNL::GameMap::getInstance()->releaseMap();
        state.PauseTiming();
        const size_t after = releaseHeapInUse();
        returnedMiB += (static_cast<double>(before) - static_cast<double>(after)) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["returned_MiB"] = benchmark::Counter(returnedMiB / static_cast<double>(state.iterations()));
}

} // namespace

BENCHMARK(BM_MapRelease)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QNL::GameMap::destroyInstance();
    return 0;
}
