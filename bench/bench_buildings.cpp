// The buildings of a level under load, on rolling hills whose navigation is built from the
// heights. One tick of 2,000 built buildings of four kinds (three script classes with
// "update" and "updateWork" callbacks, one without) through the map's "buildings" job: the
// map's own batch on all the task manager's workers, the same job as one instance on one
// worker, and the batch on the calling thread (the script machine's debug mode). And the
// placement of 100 buildings as the build tool does it: the flattening's terramorphing
// cells, GameMap::createBuilding, then the frame's path-finder update that brings the
// navigation up to date; timed per 100 buildings.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <Navigation/PathfindingA.h>
#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <game/buildings/Building.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/map/GameMap.h>
#include <game/map/UpdateLuaObjectsJob.h>
#include <game/terrain/CellRect.h>
#include <game/terrain/GameGeometry.h>
#include <game/terrain/HeightFlattenGroundTransform.h>
#include <game/terrain/HeightMap.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t bldLandSamples = 256;
constexpr int bldTickBuildings = 2000;
constexpr int bldTickColumns = 50;
constexpr int bldPlaceBuildings = 100;
constexpr int bldPlaceColumns = 10;
constexpr uint64_t bldSliceMs = 100;
constexpr uint64_t bldFrameMs = 16;
constexpr float bldQuarterTurn = 1.5707964f;

// The building classes. Their callbacks count into globals and read the building through
// its bindings, as the shipped classes do. The map's pavement queries that freeing cells asks.
const char* const bldScript = R"(
    benchUpdates, benchWork = 0, 0
    local function benchClass(name, mask)
        local class = regMeta(name, Building)
        class.getFuncBitMask = function(self) return mask end
        class.notifyListeners = function(self, what) end
        return class
    end
    -- update (bit 6) and updateWork (bit 7)
    local workshop = benchClass('BenchWorkshop', 192)
    workshop.update = function(self, ms) benchUpdates = benchUpdates + 1 end
    workshop.updateWork = function(self, ms)
        if self:getState() == 4 then benchWork = benchWork + 1 end
    end
    local house = benchClass('BenchHouse', 64)
    house.update = function(self, ms)
        if self:getUID() ~= 0 then benchUpdates = benchUpdates + 1 end
    end
    local barn = benchClass('BenchBarn', 128)
    barn.updateWork = function(self, ms) benchWork = benchWork + 1 end
    benchClass('BenchFence', 0)
    -- The level's pavement: none.
    function GameMap:hasPavement(x, y) return false end
    function GameMap:refreshPavementCellTypes(x0, y0, x1, y1) end
)";

// A kind of the given class whose model centre is its footprint's middle.
QNL::BuildingConfig bldKind(const std::string& name, const std::string& luaClass, int32_t type,
                            uint32_t width, uint32_t length) {
    QNL::BuildingConfig kind;
    kind.name = name;
    kind.luaClass = luaClass;
    kind.setType(type);
    kind.width = width;
    kind.length = length;
    kind.durability = 100;
    kind.buildTime = 10;
    kind.anglePlaceMax = 30;
    kind.storageClass = QNL::storageClassDefault;
    kind.buildMaskTexture = L"bench_ground";
    kind.modelCenter = D3DXVECTOR2(static_cast<float>(width) * 0.5f, static_cast<float>(length) * 0.5f);
    return kind;
}

// The script session, the kinds and the icons, made once for the whole run.
class BldSession {
public:
    BldSession() {
        benchworld::startSession("bench_buildings");
        benchworld::runScript("bench_buildings", bldScript);
        QNL::initBuildingStatusIcons();
        for (const QNL::BuildingConfig& kind : {bldKind("BenchWorkshop", "BenchWorkshop", QNL::Work, 3, 3),
                                                bldKind("BenchHouse", "BenchHouse", QNL::House, 2, 2),
                                                bldKind("BenchBarn", "BenchBarn", QNL::Storage, 3, 2),
                                                bldKind("BenchFence", "BenchFence", QNL::Decorate, 2, 1)}) {
            kinds[kind.name] = kind;
            names.push_back(kind.name);
        }
        QNL::GameConfig::getInstance()->buildingCfgs = &kinds;
    }

    QNL::BuildingCfgs kinds;
    std::vector<std::string> names;
};

BldSession& bldSession() {
    static BldSession session;
    return session;
}

// A fresh map of rolling hills, every height above the water, its navigation built from the
// heights as the level creation does. The map before it goes with its buildings.
void bldMakeLand() {
    if (QNL::GameMap::hasInstance()) {
        QNL::GameMap::getInstance()->releaseObjectIcons();
        QNL::GameMap::destroyInstance();
    }
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->createLandscape(bldLandSamples, 0, 0);
    std::vector<float>& heights = map->getHeightMap().getHeights();
    for (uint32_t y = 0; y < bldLandSamples; ++y)
        for (uint32_t x = 0; x < bldLandSamples; ++x)
            heights[static_cast<size_t>(x) + static_cast<size_t>(y) * bldLandSamples] =
                4.0f +
                2.0f * std::sin(static_cast<float>(x) * 0.07f) * std::cos(static_cast<float>(y) * 0.05f);
    testsupport::buildMapNavigation();
}

// The navigation takes in the recorded changes as the frame does before its world update.
void bldUpdateNavigation() {
    QNL::startPathFinderUpdate();
    QNL::waitPathFinderUpdate();
}

// The centre of a footprint of width x length cells whose first cell is (x0, y0).
D3DXVECTOR2 bldCentre(int32_t x0, int32_t y0, uint32_t width, uint32_t length) {
    return D3DXVECTOR2(static_cast<float>(x0) + static_cast<float>(width) * 0.5f,
                       static_cast<float>(y0) + static_cast<float>(length) * 0.5f);
}

// Places a building as the build tool does: the flattening of its footprint gives the
// terramorphing cells, then the map makes it.
std::shared_ptr<QNL::Building> bldPlace(const QNL::BuildingConfig& kind, const D3DXVECTOR2& centre,
                                        float angle, size_t& terramorphingCells) {
    const QNL::BuildingArea area = QNL::BuildingArea::oriented(centre, static_cast<float>(kind.width),
                                                               static_cast<float>(kind.length), angle);
    QNL::HeightFlattenGroundTransform flatten(QNL::CellRect::boundsOf(area), 10.0f, 0);
    std::vector<QNL::TerramorphingCell> cells;
    QNL::calcTerramorphingWorkArea(area, &flatten, &cells);
    terramorphingCells += cells.size();
    return QNL::GameMap::getInstance()->createBuilding(kind.name, centre, angle,
                                                       static_cast<int32_t>(kind.width),
                                                       static_cast<int32_t>(kind.length), 0, &cells);
}

// The map of the tick benchmarks: 2,000 built buildings of the four kinds in rows, made once.
class BldTickWorld {
public:
    BldTickWorld() {
        BldSession& session = bldSession();
        bldMakeLand();
        QNL::GameMap* map = QNL::GameMap::getInstance();
        size_t cells = 0;
        for (int i = 0; i < bldTickBuildings; ++i) {
            const QNL::BuildingConfig& kind =
                session.kinds[session.names[static_cast<size_t>(i) % session.names.size()]];
            const int32_t x0 = 3 + 5 * (i % bldTickColumns), y0 = 3 + 5 * (i / bldTickColumns);
            std::shared_ptr<QNL::Building> building =
                bldPlace(kind, bldCentre(x0, y0, kind.width, kind.length), 0.0f, cells);
            if (building)
                building->instantlyBuild();
        }
        bldUpdateNavigation();
        QNL::EventSystem::getInstance()->takeAll();
        for (const std::shared_ptr<QNL::Building>& building : map->getBuildings())
            buildings.push_back(building);
    }

    QNL::ObjectList<QNL::Building> buildings;
};

// Made on first use; a placement benchmark drops it before it takes the map.
std::unique_ptr<BldTickWorld> bldTick;

BldTickWorld& bldTickWorld() {
    if (!bldTick)
        bldTick = std::make_unique<BldTickWorld>();
    return *bldTick;
}

// The script's counter of the callbacks that ran.
double bldScriptGlobal(const char* name) {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    lua_getglobal(L, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
    lua_pop(L, 1);
    return value;
}

void bldResetScriptCounters() {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    lua_pushnumber(L, 0);
    lua_setglobal(L, "benchUpdates");
    lua_pushnumber(L, 0);
    lua_setglobal(L, "benchWork");
}

// Items are building updates; the script's callbacks are counted per tick.
void bldTickCounters(benchmark::State& state, const BldTickWorld& world, unsigned workers) {
    const double ticks = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.buildings.size()));
    state.counters["buildings"] = static_cast<double>(world.buildings.size());
    state.counters["workers"] = workers;
    state.counters["updatesPerTick"] = bldScriptGlobal("benchUpdates") / ticks;
    state.counters["updateWorksPerTick"] = bldScriptGlobal("benchWork") / ticks;
}

void bldAdvanceClock() {
    QNL::GameTime::getInstance()->time += bldSliceMs;
}

// The map's own buildings batch: one "buildings" job per worker of the task manager.
void BM_BuildingsTickOnAllWorkers(benchmark::State& state) {
    BldTickWorld& world = bldTickWorld();
    bldResetScriptCounters();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (auto _ : state) {
        map->updateBuildingsBatch(bldSliceMs, bldFrameMs);
        bldAdvanceClock();
    }
    bldTickCounters(state, world, QNL::TaskManager::getInstance()->workerCount);
}

// The same "buildings" job as a single instance: one worker takes every building while the
// other workers find nothing to do.
void BM_BuildingsTickOnOneWorker(benchmark::State& state) {
    BldTickWorld& world = bldTickWorld();
    bldResetScriptCounters();
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    static std::atomic<int32_t> index{0};
    for (auto _ : state) {
        index = 0;
        std::vector<std::shared_ptr<QNL::AsyncJob>> jobs;
        QNL::addUpdateLuaObjectsJobs(&index, jobs, world.buildings, bldSliceMs, bldFrameMs, L"buildings", 1);
        tasks->addTasks(jobs);
        QNL::waitJobsReverse(jobs);
        bldAdvanceClock();
    }
    bldTickCounters(state, world, 1);
}

// The map's batch run in list order on the calling thread, as the debug mode does.
void BM_BuildingsTickOnCallingThread(benchmark::State& state) {
    BldTickWorld& world = bldTickWorld();
    bldResetScriptCounters();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    QNL::GameLuaMachine::getInstance()->debugMode = true;
    for (auto _ : state) {
        map->updateBuildingsBatch(bldSliceMs, bldFrameMs);
        bldAdvanceClock();
    }
    QNL::GameLuaMachine::getInstance()->debugMode = false;
    bldTickCounters(state, world, 1);
}

// 100 buildings of the four kinds, every other one turned by a quarter, on a 10 x 10 block
// of the hills; each iteration places them all and updates the navigation, then (untimed)
// takes them off the map again and frees their cells.
void BM_BuildingsPlace100(benchmark::State& state) {
    BldSession& session = bldSession();
    bldTick.reset();
    bldMakeLand();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    std::vector<std::shared_ptr<QNL::Building>> placed;
    placed.reserve(bldPlaceBuildings);
    size_t cells = 0;
    size_t buildingCells = 0;
    int64_t pending = 0;
    double navigationSeconds = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < bldPlaceBuildings; ++i) {
            const QNL::BuildingConfig& kind =
                session.kinds[session.names[static_cast<size_t>(i) % session.names.size()]];
            const int32_t x0 = 60 + 7 * (i % bldPlaceColumns), y0 = 60 + 7 * (i / bldPlaceColumns);
            // A turned footprint is length wide and width long; its centre keeps it on whole cells.
            const bool turned = i % 2 != 0;
            const D3DXVECTOR2 centre = turned ? bldCentre(x0, y0, kind.length, kind.width)
                                              : bldCentre(x0, y0, kind.width, kind.length);
            placed.push_back(bldPlace(kind, centre, turned ? bldQuarterTurn : 0.0f, cells));
        }
        const auto navigationStart = std::chrono::steady_clock::now();
        bldUpdateNavigation();
        navigationSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - navigationStart).count();

        state.PauseTiming();
        // The navigation holds the buildings: their cells are building cells, no change waits.
        QNL::PathfindingA* pathfinder = map->getPathfinder();
        QNL::PathfindingA::UpdatingZone zone;
        pending += pathfinder->getUpdatingZone(zone) ? 1 : 0;
        for (int32_t y = 0; y < pathfinder->getHeight(); ++y)
            for (int32_t x = 0; x < pathfinder->getWidth(); ++x)
                buildingCells += pathfinder->getCellType(x, y) == QNL::PathfindingA::cellBuilding ? 1 : 0;
        for (const std::shared_ptr<QNL::Building>& building : placed)
            if (building)
                map->queueBuildingRemoval(building);
        map->realRemoveBuildings();
        bldUpdateNavigation();
        placed.clear();
        QNL::EventSystem::getInstance()->takeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bldPlaceBuildings);
    state.counters["terramorphingCellsPerBuilding"] =
        static_cast<double>(cells) / static_cast<double>(state.iterations() * bldPlaceBuildings);
    // The part of the time that the path finder's update took.
    state.counters["navigationUpdateMs"] =
        1000.0 * navigationSeconds / static_cast<double>(state.iterations());
    state.counters["buildingCellsAfterUpdate"] =
        static_cast<double>(buildingCells) / static_cast<double>(state.iterations());
    state.counters["updatesLeftPending"] = static_cast<double>(pending);
    state.counters["buildingsLeftAfterRemoval"] = static_cast<double>(map->getBuildings().size());
}

} // namespace

BENCHMARK(BM_BuildingsTickOnAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildingsTickOnOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildingsTickOnCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildingsPlace100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map goes before the program ends, while the pools of its navigation tree still exist.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bldTick.reset();
    if (QNL::GameMap::hasInstance()) {
        QNL::GameMap::getInstance()->releaseObjectIcons();
        QNL::GameMap::destroyInstance();
    }
    return 0;
}
