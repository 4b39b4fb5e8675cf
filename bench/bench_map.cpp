// One simulation step of the map (GameMap::update of a 100 ms slice) over 1,000 citizens and
// 1,000 domestic animals, on the task manager's workers against the calling thread alone
// (the script machine's debug mode); and the cost of the creation queue under contention:
// every thread queues creations while one thread also merges them.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/HumanConfig.h>
#include <game/map/GameMap.h>
#include <game/world/Animal.h>
#include <game/world/GameTime.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int benchMapObjects = 1000;
constexpr uint64_t benchMapSliceMs = 100;

class BenchMapWorld {
    // Box models made in code stand for the model files.
    testsupport::CodeMadePrefabs prefabs_;

public:
    BenchMapWorld() {
        benchworld::startSession("bench_map");
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(256, 0, 0);
        // The walkers stand and walk on an open land.
        testsupport::buildOpenNavigation();
        citizen.name = "Walker";
        citizen.luaClass = "Walker";
        citizen.isCitizen = true;
        citizen.adultAge = 16;
        // Domestic animals without a home would die of it.
        penKind.animalsMax = benchMapObjects;
        pen = std::make_shared<QNL::Building>(&penKind, D3DXVECTOR2(128.0f, 128.0f));
        map->addBuilding(pen);
        for (int i = 0; i < 2 * benchMapObjects; ++i) {
            const float x = 8.0f + static_cast<float>(i % 100) * 2.4f;
            const float y = 8.0f + static_cast<float>(i / 100) * 2.4f;
            if (i % 2) {
                auto animal = std::make_shared<QNL::Animal>(false, 5, &goat, "");
                animal->initSkeleton("bench");
                animal->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
                animal->setHouse(pen.get());
                map->insertAnimal(animal);
            } else {
                auto human = std::make_shared<QNL::Human>(true, 20, &citizen);
                human->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
                map->insertHuman(human);
            }
        }
    }

    QNL::AnimalConfig goat = benchworld::animalKind("benchGoat", false);
    QNL::HumanConfig citizen;
    QNL::BuildingConfig penKind;
    std::shared_ptr<QNL::Building> pen;
};

BenchMapWorld& benchMapWorld() {
    static BenchMapWorld world;
    return world;
}

void benchMapStep(benchmark::State& state, bool oneThread) {
    benchMapWorld();
    QNL::GameLuaMachine::getInstance()->debugMode = oneThread;
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->update(benchMapSliceMs, 16, true);
        QNL::GameTime::getInstance()->time += benchMapSliceMs;
    }
    QNL::GameLuaMachine::getInstance()->debugMode = false;
    state.SetItemsProcessed(state.iterations() * 2 * benchMapObjects);
    state.counters["objects"] = static_cast<double>(map->getCitizens().size() + map->getDomesticAnimals().size());
    state.counters["workers"] = oneThread ? 1 : QNL::TaskManager::getInstance()->workerCount;
}

void BM_MapStepOnWorkers(benchmark::State& state) {
    benchMapStep(state, false);
}

void BM_MapStepOnOneThread(benchmark::State& state) {
    benchMapStep(state, true);
}

// Requests for a building that does not exist: the merge drops them without making objects.
void BM_MapCreationQueueContention(benchmark::State& state) {
    benchMapWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    const D3DXVECTOR3 at(10.0f, 0.0f, 10.0f);
    int64_t n = 0;
    for (auto _ : state) {
        map->createLiveObjectOnUpdate(1, "benchGoat", true, 1, at, 0xFFFFFFF0u, false);
        if (state.thread_index() == 0 && ++n % 256 == 0)
            map->addNewLiveObjects();
    }
    if (state.thread_index() == 0)
        map->addNewLiveObjects();
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_MapStepOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapStepOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapCreationQueueContention)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();
