// The simulation step's order (a slice, a paused slice, a whole frame), the map tasks and
// the step's queues within it, and the job lists of the wild animals and the buildings'
// pre-render batch.
#include "tests/game/world/LiveWorldTestSupport.h"

#include "game/input/CameraManager.h"
#include "game/world/DebugInfo.h"
#include "game/world/IconsConfig.h"

#include <engine/jobs/AsycJobJustWaitTasks.h>
#include <game/map/BatchWork.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Records the construction work the step hands over.
class StepWorkBuilding : public Building {
public:
    explicit StepWorkBuilding(const BuildingConfig* config = nullptr) : Building(config) {}
    bool build(int32_t work) override {
        works.push_back(work);
        return Building::build(work);
    }
    std::vector<int32_t> works;
};


// The steps of a slice in their order.
const std::vector<std::string> simulationStepSlice{
    "refreshHouseDataCaches", "updateExpeditions", "updateVisualBuildings", "updateTransportWays", "Tornado",
    "VikingRaid", "Earthquake", "buildingsWays", "updateGrid", "agents move", "map jobs",
    "updateConstructBuildings", "map tasks", "extinguishing perform", "buildings batch", "task performs",
    "live objects batch", "applyBuildWork", "applyBuildingDamage", "onCameraAnimationUpdate", "ability update",
    "realChangeSkeletons", "realUpdateDresses", "realRelocateChild", "jobBuildingsWaysTask",
    "realRemoveBuildings", "updateAllRoadsTexture", "resourcesGrowingSmallNew", "removeLiveObjects",
    "resourcesOutRemove", "resourcesOutNew", "emitterBuildSmoke"};

// A building that counts its pre-render calls, and those made off the thread that made it.
class SimulationStepBuilding : public Building {
public:
    void preRender() override {
        ++calls;
        if (std::this_thread::get_id() != maker)
            ++elsewhere;
    }
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};
    const std::thread::id maker = std::this_thread::get_id();
};

// A citizen that counts its mesh updates, and those made off the thread that made it.
class MeshThreadCitizen : public Human {
public:
    explicit MeshThreadCitizen(const HumanConfig* config) : Human(true, 20, config) {}
    void updateMesh() override {
        ++calls;
        if (std::this_thread::get_id() != maker)
            ++elsewhere;
        Human::updateMesh();
    }
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};
    const std::thread::id maker = std::this_thread::get_id();
};

class MapSimulationStepTest : public LiveWorldTest {
protected:
    // The builder tasks of the step may show a site's status icons.
    MapSimulationStepTest() : savedIcons(buildingIconsConfig) {
        initBuildingStatusIcons();
        map().stepObserver = [this](const char* name) { steps.emplace_back(name); };
    }
    ~MapSimulationStepTest() override {
        map().stepObserver = nullptr;
        buildingIconsConfig = savedIcons;
    }

    const IconsConfig savedIcons;

    GameMap& map() { return *GameMap::getInstance(); }

    std::vector<std::string> names(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
        std::vector<std::string> out;
        for (const auto& job : jobs)
            out.push_back(job->getName());
        return out;
    }

    std::vector<std::shared_ptr<AsyncJob>> dependenciesOf(const std::shared_ptr<AsyncJob>& job) {
        auto* waiting = dynamic_cast<AsyncJobWaitDepedencies*>(job.get());
        return waiting ? waiting->dependencies() : std::vector<std::shared_ptr<AsyncJob>>{};
    }

    unsigned workers() const { return TaskManager::getInstance()->workerCount; }

    std::vector<std::string> steps;
    AnimalConfig deer = makeKind("deer", "Grazer", true);
};

TEST_F(MapSimulationStepTest, aSliceRunsItsStepsInTheirOrderPausedOrNot) {
    map().update(100, 16, false);
    EXPECT_EQ(steps, simulationStepSlice);
    steps.clear();
    map().update(0, 16, true);
    EXPECT_EQ(steps, simulationStepSlice) << "a paused slice keeps every step";
}

TEST_F(MapSimulationStepTest, aFrameRunsItsSlicesBetweenTheOncePerFrameSteps) {
    const std::vector<std::string> head{"refreshProfessionalCounts", "scripts update"};
    const std::vector<std::string> tail{"updateFallingObjects", "checkHumansReachability", "bld_prerender",
                                        "visual batch", "updateEmitter"};
    for (const auto& [step, slices] : std::vector<std::pair<uint64_t, int>>{{1200, 3}, {0, 1}, {501, 2}}) {
        steps.clear();
        gameUpdate(step, step == 0 ? 16 : 40);
        std::vector<std::string> want = head;
        for (int i = 0; i < slices; ++i)
            want.insert(want.end(), simulationStepSlice.begin(), simulationStepSlice.end());
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(steps, want) << step;
    }
    steps.clear();
    gameUpdate(0, 0);
    std::vector<std::string> noSlice = head;
    noSlice.insert(noSlice.end(), tail.begin(), tail.end());
    EXPECT_EQ(steps, noSlice) << "no slice, but the once-per-frame steps";
}

TEST_F(MapSimulationStepTest, onlyTheLaterSlicesOfAFrameRefreshTheAgentGrid) {
    // The grid finds an agent only once a refresh filed it.
    const auto filed = [this] {
        std::vector<LiveObject*> found;
        map().findAgentsInRadius(D3DXVECTOR3(20.0f, 0.0f, 20.0f), 2.0f, found, nullptr);
        return !found.empty();
    };
    auto first = makeCitizen(nullptr, 20.0f, 20.0f);
    gameUpdate(400, 16);
    gameUpdate(0, 16);
    EXPECT_FALSE(filed()) << "a frame of one slice leaves it to the frame driver";
    gameUpdate(1200, 40);
    EXPECT_TRUE(filed());
}

TEST_F(MapSimulationStepTest, aSliceOfZeroMsStartsOnlyTheFourTasksThatNeedNoTime) {
    const auto started = [] {
        std::vector<int> marks;
        for (const PathTaskInfo& record : pathsTaskRecords)
            marks.push_back(record.started ? 1 : 0);
        return marks;
    };
    // Records: builder, labourer, profession building, profession citizen, transport, mining,
    // fire, repair.
    DebugInfo::resetPathTaskInfo();
    gameUpdate(0, 16);
    EXPECT_EQ(started(), (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 0}));
    DebugInfo::resetPathTaskInfo();
    gameUpdate(1200, 40);
    EXPECT_EQ(started(), (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 1}));
    for (GameMapTask* task : std::initializer_list<GameMapTask*>{
             &map().mineResourceTask, &map().transportResourceTask, &map().laborerBuildTask, &map().extinguishingTask,
             &map().findProfessionBldTask, &map().findBuilderTask, &map().repairTask})
        EXPECT_TRUE(task->getPaths().empty()) << task->getName();
}

TEST_F(MapSimulationStepTest, theStepPrunesTheQueueAppliesWorkAndCountsTheTransportTimerInTheFirstSliceOnly) {
    // A site that waits for its logs stays in construction.
    BuildingConfig siteKind;
    siteKind.buildTime = 100;
    siteKind.buildResources = {{"logs", 5}};
    auto site = std::make_shared<StepWorkBuilding>(&siteKind);
    site->setCurrentState(BUILDING_CONSTRUCTION);
    map().addBuilding(site);
    auto done = std::make_shared<Building>();
    map().addBuilding(done);
    map().queueConstruction(done->getUID(), false);
    map().queueConstruction(site->getUID(), false);
    map().addBuildWork(site->getUID(), 6);
    gameUpdate(1200, 40);
    EXPECT_EQ(map().getConstructionQueue(), std::deque<uint32_t>{site->getUID()});
    EXPECT_EQ(site->works, std::vector<int32_t>{6});
    EXPECT_EQ(map().getTransportWaysTimer(), 2000u) << "reached 0 at once, set to 2000";
    gameUpdate(1200, 40);
    EXPECT_EQ(map().getTransportWaysTimer(), 1960u) << "the frame time once per frame";
}

TEST_F(MapSimulationStepTest, theFrameRunsThePreRenderBatchOverEveryBuildingOnce) {
    std::vector<std::shared_ptr<SimulationStepBuilding>> buildings;
    for (int i = 0; i < 5; ++i) {
        buildings.push_back(std::make_shared<SimulationStepBuilding>());
        map().addBuilding(buildings.back());
    }
    gameUpdate(1200, 40);
    for (const auto& b : buildings)
        EXPECT_EQ(b->calls, 1);
}

TEST_F(MapSimulationStepTest, preRenderJobsAreAppendedOnePerGrainOfBuildingsAndNoneWithoutBuildings) {
    std::vector<std::shared_ptr<AsyncJob>> jobs{std::make_shared<AsycJobJustWaitTasks>("kept")};
    map().prepareBuildingPreRenderJobs(jobs, 10, 20);
    EXPECT_EQ(names(jobs), std::vector<std::string>{"kept"});
    // One building is one job; two grains of them are two jobs (on two workers or more).
    map().addBuilding(std::make_shared<Building>());
    map().prepareBuildingPreRenderJobs(jobs, 10, 20);
    EXPECT_EQ(names(jobs), (std::vector<std::string>{"kept", "bld_prerender"}));
    while (map().getBuildings().size() < 2 * BatchWork::preRenderGrain)
        map().addBuilding(std::make_shared<Building>());
    jobs.resize(1);
    map().prepareBuildingPreRenderJobs(jobs, 10, 20);
    std::vector<std::string> want{"kept"};
    want.insert(want.end(), std::min(2u, workers()), "bld_prerender");
    EXPECT_EQ(names(jobs), want);
}

// With one worker taking jobs a posted batch runs on that worker. The pre-render batch of less
// than two grains of buildings, and the visual batch of fewer living objects than a grain (its
// fish job is about a grain more), run on the step's thread; one more object hands them over.
TEST_F(MapSimulationStepTest, theFramesPreRenderAndVisualBatchesAreHandedOverFromTwoGrainsOn) {
    struct OneTakingWorker {
        OneTakingWorker() { TaskManager::getInstance()->limitWorkers(1); }
        ~OneTakingWorker() { TaskManager::getInstance()->limitWorkers(0); }
    } oneWorker;
    std::vector<std::shared_ptr<SimulationStepBuilding>> buildings;
    std::vector<std::shared_ptr<MeshThreadCitizen>> citizens;
    const auto grow = [&](size_t buildingCount, size_t citizenCount) {
        while (buildings.size() < buildingCount) {
            buildings.push_back(std::make_shared<SimulationStepBuilding>());
            map().addBuilding(buildings.back());
        }
        while (citizens.size() < citizenCount) {
            const float at = static_cast<float>(citizens.size());
            citizens.push_back(std::make_shared<MeshThreadCitizen>(&walker));
            ASSERT_TRUE(citizens.back()->initFromConfig(
                D3DXVECTOR3(4.0f + std::fmod(at, 50.0f), 0.0f, 4.0f + std::floor(at / 50.0f))));
            map().insertHuman(citizens.back());
        }
    };
    const auto counts = [](const auto& objects) {
        std::pair<int, int> out{0, 0};
        for (const auto& object : objects) {
            out.first += object->calls;
            out.second += object->elsewhere;
            object->calls = 0;
            object->elsewhere = 0;
        }
        return out;
    };
    struct Case {
        size_t buildings;
        size_t citizens;
        bool handedOver;
    };
    for (const Case& c : {Case{2 * BatchWork::preRenderGrain - 1, BatchWork::visualGrain - 1, false},
                          Case{2 * BatchWork::preRenderGrain, BatchWork::visualGrain, true}}) {
        SCOPED_TRACE(std::to_string(c.buildings) + " buildings, " + std::to_string(c.citizens) + " citizens");
        grow(c.buildings, c.citizens);
        ASSERT_EQ(map().getCitizens().size(), c.citizens);
        counts(buildings);
        counts(citizens);
        gameUpdate(100, 16);
        const int b = static_cast<int>(c.buildings), n = static_cast<int>(c.citizens);
        EXPECT_EQ(counts(buildings), std::make_pair(b, c.handedOver ? b : 0));
        EXPECT_EQ(counts(citizens), std::make_pair(n, c.handedOver ? n : 0));
    }
}

TEST_F(MapSimulationStepTest, theWildAnimalChainHasItsShapeForEachCase) {
    // One animal is less than a grain of each phase: one job each.
    const unsigned w = 1;
    ASSERT_GT(workers(), 0u);
    std::vector<std::shared_ptr<AsyncJob>> jobs{std::make_shared<AsycJobJustWaitTasks>("stale")};

    // No wild animals.
    map().prepareWildAnimalJobs(jobs, 0, 0);
    EXPECT_EQ(names(jobs), std::vector<std::string>{"wild animals: wait1"}) << "emptied first";
    EXPECT_EQ(&map().prepareWildAnimalJobs(jobs, 100, 100), &jobs);
    EXPECT_EQ(names(jobs), (std::vector<std::string>{"wild animals: wait1", "wild animals: wait2"}));

    auto animal = makeAnimal(deer, 5.0f, 5.0f);
    map().insertAnimal(animal);
    map().prepareWildAnimalJobs(jobs, 0, 16);
    std::vector<std::string> updateOnly(w, "wild animals");
    updateOnly.push_back("wild animals: wait1");
    EXPECT_EQ(names(jobs), updateOnly) << "a step of 0: the update and the first barrier";

    map().prepareWildAnimalJobs(jobs, 100, 16);
    std::vector<std::string> chain(w, "wild animals");
    chain.push_back("wild animals: wait1");
    chain.insert(chain.end(), w, "wild animals tasks exec");
    chain.push_back("wild animals: wait2");
    // Job names keep 23 characters.
    chain.insert(chain.end(), w, "wild animals tasks plan");
    ASSERT_EQ(names(jobs), chain);
    const auto at = [&jobs](size_t i) { return jobs[i]; };
    const std::shared_ptr<AsyncJob> wait1 = at(w);
    const std::shared_ptr<AsyncJob> wait2 = at(2 * w + 1);
    EXPECT_EQ(dependenciesOf(wait1), std::vector<std::shared_ptr<AsyncJob>>(jobs.begin(), jobs.begin() + w));
    EXPECT_EQ(dependenciesOf(wait2),
              std::vector<std::shared_ptr<AsyncJob>>(jobs.begin() + w + 1, jobs.begin() + 2 * w + 1));
    for (unsigned i = 0; i < w; ++i) {
        EXPECT_EQ(dependenciesOf(at(w + 1 + i)), std::vector<std::shared_ptr<AsyncJob>>{wait1});
        EXPECT_EQ(dependenciesOf(at(2 * w + 2 + i)), std::vector<std::shared_ptr<AsyncJob>>{wait2});
    }

    // Posted, the chain updates, executes and plans the animal.
    runJobsAndWait(jobs);
    EXPECT_GT(animal->getTasksCount(), 0u);
}

} // namespace

TEST_F(MapSimulationStepTest, aCameraPlaybackStepIsHandedToTheMapScriptOnceByTheNextSlice) {
    runScript(R"(
        cameraCalls = ''
        function GameMap:cameraAnimationTransform(position, time)
            cameraCalls = cameraCalls .. position.x .. ',' .. position.y .. ',' .. position.z .. ':' .. time .. ';'
        end)");
    CameraManager& cameras = *CameraManager::getInstance();
    cameras.animationClear();
    cameras.animationAddPoint(0.0f, 0, 4, 0, 0, 0, 0);
    cameras.animationAddPoint(1000.0f, 20, 4, 0, 0, 0, 0);
    cameras.animationPrepare();
    cameras.animationStart();
    cameras.animationUpdate(500);
    const D3DXVECTOR3 placed = cameras.getCamera()->getPos();
    map().update(100, 16, false);
    map().update(100, 16, false);
    const auto text = [](float v) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_pushnumber(L, v);
        const std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    };
    const std::string expected = text(placed.x) + "," + text(placed.y) + "," + text(placed.z) + ":500;";
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "cameraCalls");
        const std::string calls = lua_tostring(L, -1);
        lua_pop(L, 1);
        EXPECT_EQ(calls, expected);
    }
    EXPECT_FALSE(cameras.animationMoved);
    cameras.reset();
    Game::instance().setGameMode(GAME_MODE_CITY);
}
