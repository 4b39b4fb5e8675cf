// One simulation slice of the map's object jobs over 10,000 animals (update, planning and
// execution) on the task manager's workers, against the same jobs run on the calling thread
// (the script machine's debug mode). Half the animals are wild, half domestic; every one has
// a skeleton and a script class, and plans, walks, grazes and waits as in the game.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <game/buildings/Building.h>
#include <game/config/AnimalConfig.h>
#include <game/map/GameMap.h>
#include <game/world/Animal.h>
#include <game/world/GameTime.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int animalCount = 10000;
constexpr uint64_t sliceMs = 100;

// The map with its animals, made once for the whole run.
class BenchLivingWorld {
    // Box models made in code stand for the model files.
    testsupport::CodeMadePrefabs prefabs_;

public:
    BenchLivingWorld() {
        benchworld::startSession("bench_living");
        QNL::GameMap::getInstance()->createLandscape(256, 0, 0);
        // The animals stand and walk on an open land.
        testsupport::buildOpenNavigation();
        for (int i = 0; i < animalCount; ++i) {
            const QNL::AnimalConfig& kind = i % 2 ? wild : domestic;
            auto animal = std::make_shared<QNL::Animal>(false, 5, &kind, "");
            animal->initSkeleton("bench");
            const float x = 8.0f + static_cast<float>(i % 100) * 2.4f;
            const float y = 8.0f + static_cast<float>(i / 100) * 2.4f;
            animal->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            // Domestic animals live in a pen, one per row; without a home they would die.
            if (!kind.isWild()) {
                if (i % 100 == 0) {
                    pens.push_back(std::make_shared<QNL::Building>(nullptr));
                    pens.back()->setPos(D3DXVECTOR2(x, y));
                    QNL::GameMap::getInstance()->addBuilding(pens.back());
                }
                animal->setHouse(pens.back().get());
            }
            QNL::GameMap::getInstance()->insertAnimal(animal);
        }
    }

    std::vector<std::shared_ptr<QNL::Building>> pens;
    QNL::AnimalConfig wild = benchworld::animalKind("benchDeer", true);
    QNL::AnimalConfig domestic = benchworld::animalKind("benchGoat", false);
};

BenchLivingWorld& benchLivingWorld() {
    static BenchLivingWorld world;
    return world;
}

void runSlices(benchmark::State& state, bool oneThread) {
    benchLivingWorld();
    QNL::GameLuaMachine::getInstance()->debugMode = oneThread;
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->updateObjectsSlice(sliceMs, sliceMs);
        QNL::GameTime::getInstance()->time += sliceMs;
    }
    QNL::GameLuaMachine::getInstance()->debugMode = false;
    state.SetItemsProcessed(state.iterations() * animalCount);
    state.counters["workers"] = oneThread ? 1 : QNL::TaskManager::getInstance()->workerCount;
}

void BM_AnimalSliceOnWorkers(benchmark::State& state) {
    runSlices(state, false);
}

void BM_AnimalSliceOnOneThread(benchmark::State& state) {
    runSlices(state, true);
}

} // namespace

BENCHMARK(BM_AnimalSliceOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnimalSliceOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
