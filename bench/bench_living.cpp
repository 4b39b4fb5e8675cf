// One simulation slice of the map's object jobs over 10,000 animals (update, planning and
// execution) on the task manager's workers, against the same jobs run on the calling thread
// (the script machine's debug mode). Half the animals are wild, half domestic; every one has
// a skeleton and a script class, and plans, walks, grazes and waits as in the game.
#include "tests/game/script/GameLuaTestSupport.h"

#include <Navigation/PathAgentManager.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <game/buildings/Building.h>
#include <game/config/AnimalConfig.h>
#include <game/map/GameMap.h>
#include <game/world/Animal.h>
#include <game/world/GameTime.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int animalCount = 10000;
constexpr uint64_t sliceMs = 100;

const char* benchLivingScript = R"(
    Grazer = regMeta('Grazer', Animal)
    function Grazer:getFuncBitMask() return 0 end
    function Grazer:init() end
    function Grazer:onNewAge() end
)";

const char* benchLivingSkeleton = R"(<character prefab="animals/bench.prefab">
  <bone name="root"/>
  <animation name="walk" length="1.0"/><animation name="idle" length="1.0"/>
  <animation name="eat" length="0.5"/><animation name="sleep" length="1.0"/>
  <animation name="die" length="1.0"/><animation name="forward" length="1.0"/>
</character>)";

QNL::AnimalConfig benchLivingKind(const std::string& name, bool wild) {
    QNL::AnimalConfig kind;
    kind.name = name;
    kind.luaClass = "Grazer";
    kind.wild = wild;
    kind.speed = 2.0f;
    kind.collisionRadius = 0.5f;
    kind.ageDieFrom = 200;
    kind.ageDieTo = 250;
    kind.satietyMax = kind.waterSatietyMax = 100000000;
    kind.satietyCritical = kind.waterSatietyCritical = 1000;
    kind.foodSatiety = kind.waterSatietyPerWater = 1000;
    kind.eatResource = "hay";
    kind.walkAnimations = {"walk"};
    kind.stayAnimation = {"idle"};
    kind.eatAnimations = {"eat"};
    kind.sleepAnimation = {"sleep"};
    kind.dieAnimations = {"die"};
    return kind;
}

// The map with its animals, made once for the whole run.
class BenchLivingWorld {
public:
    BenchLivingWorld() {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / "bench_living";
        fs::remove_all(folder);
        fs::create_directories(folder / "anim");
        fs::current_path(folder);
        QNL::openLogFile();
        QNL::test::writeFile("scripts/main.lua", benchLivingScript);
        QNL::test::writeFile("anim/bench.xml", benchLivingSkeleton);
        QNL::test::startSession(*QNL::GameLuaMachine::getInstance());
        QNL::GameTime::getInstance()->currentTime = 100 * QNL::LiveObject::seasonMs;
        QNL::GameMap::getInstance()->setLandscape(256, std::vector<float>(257 * 257, 0.0f));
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
                    pens.back()->setPos3D(x, 0.0f, y);
                    QNL::GameMap::getInstance()->addBuilding(pens.back());
                }
                animal->setHouse(pens.back().get());
            }
            QNL::GameMap::getInstance()->insertAnimal(animal);
        }
    }

    std::vector<std::shared_ptr<QNL::Building>> pens;
    QNL::AnimalConfig wild = benchLivingKind("benchDeer", true);
    QNL::AnimalConfig domestic = benchLivingKind("benchGoat", false);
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
        QNL::GameTime::getInstance()->currentTime += sliceMs;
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
