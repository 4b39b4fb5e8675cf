// The map's per-step bookkeeping on the simulation thread, over a settlement of 1,000
// citizens and 2,000 buildings (200 houses, 50 decorations, the rest workshops and barns):
// the house caches' refresh (a cache per house), the profession recount, the houses' comfort
// after a decoration changed, a few child relocations, the supply notices' pass and the
// transport-ways check. The houses have no door, so every house refuses a moved child and it
// dies after the longest search. Each runs alone, then all of them as one step does at its worst
// (every periodic chore due in the same step).
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/map/GameMap.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int choresCitizens = 1000;
constexpr int choresBuildings = 2000;
constexpr int choresHouses = 200;
constexpr int choresDecorations = 50;
constexpr int choresRelocations = 4;

QNL::BuildingConfig choresKind(const std::string& name, int32_t type) {
    QNL::BuildingConfig config;
    config.name = name;
    config.setType(type);
    return config;
}

class ChoresWorld {
public:
    ChoresWorld() {
        benchworld::startSession("bench_map_chores");
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(256, 0, 0);
        testsupport::buildOpenNavigation();
        bread.name = "bread";
        bread.food = 3000000;
        resources["bread"] = bread;
        QNL::GameConfig::getInstance()->resourceCfgs = &resources;
        citizen.name = "Walker";
        citizen.luaClass = "Walker";
        citizen.isCitizen = true;
        citizen.adultAge = 16;
        citizen.teenAge = 12;
        decoration.actionRadius = 6.0f;
        decoration.happiness = 2;
        for (int i = 0; i < choresBuildings; ++i) {
            const QNL::BuildingConfig* kind = i < choresHouses                       ? &house
                                              : i < choresHouses + choresDecorations ? &decoration
                                              : i % 10 == 0                           ? &barn
                                                                                      : &workshop;
            const float x = 4.0f + static_cast<float>(i % 50) * 5.0f;
            const float y = 4.0f + static_cast<float>(i / 50) * 6.0f;
            auto building = std::make_shared<QNL::Building>(kind, D3DXVECTOR2(x, y), 0, 3, 3, 0.0f);
            building->maxWorkerCount = 6;
            building->setCurrentState(QNL::BUILDING_BUILT);
            if (kind == &barn)
                building->deposit({{"bread", 10}});
            map->addBuilding(building);
            if (kind == &house)
                houses.push_back(building);
        }
        for (int i = 0; i < choresCitizens; ++i) {
            const float x = 6.0f + static_cast<float>(i % 100) * 2.4f;
            const float y = 6.0f + static_cast<float>(i / 100) * 2.4f;
            auto human = std::make_shared<QNL::Human>(i % 2 == 0, i % 7 == 0 ? 6 : 20, &citizen);
            human->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            if (i % 3 == 0)
                human->setWorkRole(i % 2 ? "woodcutter" : "carrier");
            map->insertHuman(human);
            if (i % 7 == 0)
                children.push_back(human);
        }
        for (const auto& home : houses)
            map->getHouseDataCache(home.get());
    }

    // The children asked to move in this step, taken back to a house of their own after it.
    void queueRelocations() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        for (int i = 0; i < choresRelocations; ++i) {
            const std::shared_ptr<QNL::Human>& child = children[(next + static_cast<size_t>(i)) % children.size()];
            map->relocateChild(child.get(), child->getHouse());
        }
        next = (next + choresRelocations) % children.size();
    }

    void settleRelocations() {
        for (const auto& child : children)
            if (child->isDieingTask())
                child->clearAllTasks();
    }

    QNL::ResourceConfig bread;
    QNL::ResourceCfgs resources;
    QNL::HumanConfig citizen;
    QNL::BuildingConfig house = choresKind("Hut", QNL::House);
    QNL::BuildingConfig decoration = choresKind("Statue", QNL::Decorate);
    QNL::BuildingConfig barn = choresKind("Barn", QNL::Storage);
    QNL::BuildingConfig workshop = choresKind("Workshop", QNL::Work);
    std::vector<std::shared_ptr<QNL::Building>> houses;
    std::vector<std::shared_ptr<QNL::Human>> children;
    size_t next = 0;
};

ChoresWorld& choresWorld() {
    static ChoresWorld world;
    return world;
}

void BM_HouseCachesRefresh(benchmark::State& state) {
    choresWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state)
        map->refreshHouseDataCaches();
    state.counters["caches"] = static_cast<double>(map->getHouseDataCacheCount());
}

void BM_ProfessionRecount(benchmark::State& state) {
    choresWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state)
        map->refreshProfessionalCounts();
    state.counters["unemployed"] = map->getUnemployedCount();
}

void BM_HousesComfortAfterADecorationChanged(benchmark::State& state) {
    choresWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->housesHappinessFlag = true;
        map->updateHousesHappiness(100);
    }
}

// Times body with the step's child moves queued before it and the dead children revived after
// it, both untimed.
template <typename Body> void timeWithRelocations(benchmark::State& state, Body body) {
    ChoresWorld& world = choresWorld();
    for (auto _ : state) {
        state.PauseTiming();
        world.queueRelocations();
        state.ResumeTiming();
        body();
        state.PauseTiming();
        world.settleRelocations();
        state.ResumeTiming();
    }
}

// Every chore of a step, each as when it is due, the decorations changed.
void runStepChores(QNL::GameMap& map) {
    map.housesHappinessFlag = true;
    map.refreshHouseDataCaches();
    map.refreshProfessionalCounts();
    map.updateTransportWays(2000);
    map.updateNotifier(1000);
    map.updateHousesHappiness(100);
    map.realRelocateChild();
}

void BM_ChildRelocations(benchmark::State& state) {
    timeWithRelocations(state, [] { QNL::GameMap::getInstance()->realRelocateChild(); });
}

void BM_SupplyNotices(benchmark::State& state) {
    choresWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state)
        map->updateNotifier(1000);
}

// Every chore of a step due at once: the worst step, timed as a whole.
void BM_AllChoresOfAStep(benchmark::State& state) {
    timeWithRelocations(state, [] { runStepChores(*QNL::GameMap::getInstance()); });
}

// The same step with no child to move: the decorations changed and the notices are due.
void BM_AllChoresWithoutRelocations(benchmark::State& state) {
    choresWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state)
        runStepChores(*map);
}

} // namespace

BENCHMARK(BM_HouseCachesRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfessionRecount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HousesComfortAfterADecorationChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChildRelocations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SupplyNotices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllChoresOfAStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllChoresWithoutRelocations)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
