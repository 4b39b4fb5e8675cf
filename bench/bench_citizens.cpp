// One simulation step of the map's citizen jobs over 1,000 citizens (update, task execution
// and planning) on the task manager's workers, against the same jobs run on the calling
// thread (the script machine's debug mode). The citizens live in houses on an open land and
// plan their idling natively: walks home now and then, "stay" and a stand. Their path agents
// move between the steps, outside the timing, so that the walks end as in the game.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <Navigation/NeighboursBuffer.h>
#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>
#include <engine/jobs/TaskManager.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/HumanConfig.h>
#include <game/frame/FrameJobs.h>
#include <game/map/GameMap.h>
#include <game/map/UpdateAgentsJob.h>
#include <game/world/GameTime.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int citizenCount = 1000;
constexpr int citizensPerHouse = 5;
constexpr uint64_t stepMs = 100;

// The map with its citizens and their houses, made once for the whole run.
class BenchCitizensWorld {
public:
    BenchCitizensWorld() {
        benchworld::startSession("bench_citizens");
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(128, 0, 0);
        testsupport::buildOpenNavigation();
        for (int i = 0; i < citizenCount; ++i) {
            const float x = 6.0f + static_cast<float>(i % 40) * 2.8f;
            const float y = 6.0f + static_cast<float>(i / 40) * 4.4f;
            if (i % citizensPerHouse == 0) {
                houses.push_back(std::make_shared<QNL::Building>(nullptr));
                houses.back()->setPos(D3DXVECTOR2(x, y + 2.0f));
                map->addBuilding(houses.back());
            }
            auto citizen = std::make_shared<QNL::Human>(i % 2 == 0, 20, &kind, "born");
            citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            citizen->setHouse(houses.back().get());
            map->insertHuman(citizen);
        }
    }

    // The agents' share of the step: the grid refreshed, the asked ways searched, every agent
    // moved.
    void moveAgents() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        QNL::PathAgentManager* agents = map->getPathAgentManager();
        agents->updateGrid();
        QNL::runAgentsPathsJobs(*agents, *map->getQuadTree());
        QNL::NeighboursBuffer buffer;
        for (QNL::PathAgent* agent : agents->getAgents())
            QNL::UpdateAgentsJob::moveAgent(*agent, *agents, &buffer, stepMs);
    }

    QNL::HumanConfig kind = benchworld::citizenKind();
    std::vector<std::shared_ptr<QNL::Building>> houses;
};

BenchCitizensWorld& benchCitizensWorld() {
    static BenchCitizensWorld world;
    return world;
}

void runCitizenSteps(benchmark::State& state, bool oneThread) {
    BenchCitizensWorld& world = benchCitizensWorld();
    QNL::GameLuaMachine::getInstance()->debugMode = oneThread;
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->updateObjectsSlice(stepMs, stepMs);
        state.PauseTiming();
        world.moveAgents();
        QNL::GameTime::getInstance()->time += stepMs;
        state.ResumeTiming();
    }
    QNL::GameLuaMachine::getInstance()->debugMode = false;
    state.SetItemsProcessed(state.iterations() * citizenCount);
    state.counters["workers"] = oneThread ? 1 : QNL::TaskManager::getInstance()->workerCount;
    state.counters["citizens"] = static_cast<double>(map->getCitizens().size());
}

void BM_CitizenStepOnWorkers(benchmark::State& state) {
    runCitizenSteps(state, false);
}

void BM_CitizenStepOnOneThread(benchmark::State& state) {
    runCitizenSteps(state, true);
}

} // namespace

BENCHMARK(BM_CitizenStepOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CitizenStepOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
