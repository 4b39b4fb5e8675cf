// The frame driver's own work in an in-game frame over 1,000 citizens: the clock, the first
// jobs, the path finder, the skeletons and "updateTools", the grass, the user-interface
// update, the world update and the event job, with the waits the frame makes for them. The
// simulation step is left out (its own benchmark is bench_map_step); the map's share of the
// frame's start (agent grid, occupied points, sun script) is measured apart. The CPU column
// is the main thread's time (goal: 0.1 ms); the real time adds what it waits for.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <Navigation/PathAgentManager.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/Camera.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/HumanConfig.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/frame/FrameStart.h>
#include <game/frame/UpdateUI.h>
#include <game/input/CameraCity.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/world/GameFrameUpdate.h>
#include <game/world/GameTime.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int citizenCount = 1000;
constexpr uint32_t frameMs = 16;

// The map's frame callbacks, as light as the shipped ones.
const char* const mapCallbacks = R"(
    function GameMap:updateSunParams() self:setSunDir(D3DXVECTOR3(0.3, 0.8, 0.2)) end
    function GameMap:updateGUI(seconds) end
)";

class BenchFrameWorld {
public:
    BenchFrameWorld() {
        benchworld::startSession("bench_frame_start");
        benchworld::runScript("bench_frame_start", mapCallbacks);
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(128, 0, 0);
        testsupport::buildOpenNavigation();
        for (int i = 0; i < citizenCount; ++i) {
            const float x = 6.0f + static_cast<float>(i % 40) * 2.8f;
            const float y = 6.0f + static_cast<float>(i / 40) * 4.4f;
            auto citizen = std::make_shared<QNL::Human>(i % 2 == 0, 20, &kind, "born");
            citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            map->insertHuman(citizen);
        }
        QNL::Game::instance().deactivateMask = 0;
        QNL::setFrameView(view, D3DXVECTOR3(64.0f, 60.0f, 20.0f), D3DXVECTOR3(64.0f, 0.0f, 64.0f), 1280, 720);
        city.currCamDist = 50.0f;
    }

    QNL::HumanConfig kind = benchworld::citizenKind();
    QNL::Camera view;
    QNL::CameraCity city;
};

BenchFrameWorld& benchFrameWorld() {
    static BenchFrameWorld world;
    return world;
}

void BM_FrameDriverJobs(benchmark::State& state) {
    BenchFrameWorld& world = benchFrameWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    for (auto _ : state) {
        const uint32_t gameStepMs = QNL::advanceFrameClock(frameMs);
        const std::shared_ptr<QNL::AsyncJob> falling = QNL::postFallingTransforms();
        const std::shared_ptr<QNL::AsyncJob> minimap = QNL::postMinimapUpdate(world.view, &world.city, false);
        QNL::startPathFinderUpdate();
        const std::shared_ptr<QNL::AsyncJob> tools = QNL::startSkeletonUpdates({&world.view}, gameStepMs);
        QNL::startGrassTrampling(gameStepMs);
        QNL::joinSkeletonUpdates();
        QNL::updateUI(frameMs);
        tools->wait();
        falling->wait();
        QNL::waitGrassTrampling();
        QNL::waitPathFinderUpdate();
        QNL::startGameFrameUpdate(gameStepMs, frameMs);
        auto events = std::make_shared<QNL::AsynJobWaitRunFunc<int>>("Events", QNL::jobEvents, 0);
        events->addDependency(QNL::getFrameUpdateEndJob());
        tasks->addTasks({events});
        events->wait();
    }
    state.counters["workers"] = tasks->workerCount;
    state.counters["citizens"] = static_cast<double>(map->getCitizens().size());
}

// The map's share of the frame's start: the agent grid, the occupied points and the map
// script's sun parameters.
void BM_FrameStartMapWork(benchmark::State& state) {
    benchFrameWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->getPathAgentManager()->updateGrid();
        map->findtOccupiedPoints();
        QNL::callUpdateSunParams();
    }
    state.counters["citizens"] = static_cast<double>(map->getCitizens().size());
}

} // namespace

BENCHMARK(BM_FrameDriverJobs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStartMapWork)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
