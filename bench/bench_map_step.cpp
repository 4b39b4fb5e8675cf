// The whole simulation step of a settlement: GameMap::update of one slice, as the game's tick
// runs it, on all the task manager's workers. 1,000 citizens live in 200 houses south of a
// river with three fords; 1,000 livestock graze in ten pens beside them. North of the river
// stand barns, work buildings of a profession, construction sites, trees marked for felling and
// resource piles, among rocks that the ways must go round. Two workshops burn near the houses
// and a few buildings are damaged, so that all seven map tasks (transport, mining, labourer
// build, builder, profession, fire, repair) collect candidates and search paths in every step.
// The citizens' script answers the tasks' calls at once. Between the steps, outside the
// timing, the frame's share runs (events, agent grid, occupied points, agents' way searches) and
// the work that the step handed out is taken back, so that every step finds the same demand.
// The step observer times each named part of the step; the mean per part is printed at the end,
// with the workers' jobs of a few more steps by name (jobs a poster ran itself are not among
// them). After each timed step, outside the timing, one more step runs with the task manager
// limited to one worker (the posters then only wait), so that each part's time on all workers
// can be set against its time on one thread, and the process CPU of a step against its CPU there.
// Each map task also runs alone (start, then perform) on the settlement as the steps before
// left it, with its searches counted. The seven starts run on threads of the bench's own, one
// at a time and all at once, with each start's thread CPU time, sleeps and preemptions, so
// that what the starts cost each other shows apart from what the machine's load costs them.
// --step_workers=N lets only N of the task manager's workers take jobs (the posters then only
// wait), so that the step can be measured on fewer threads than the machine has.
// The machine probe runs a fixed amount of work without shared data in one job alone and in one
// job per worker at once, so that what the machine itself costs a job on many workers shows
// apart from what the step's data costs it; the handed lines give the price of a line that
// another worker wrote just before against one the job wrote itself.
// --step_timeline prints the last timed step and the last untimed step of the run as they went:
// the step's parts as the tick's thread reached them and every worker's jobs with their start
// and end.
#include "bench/BenchWorldSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <Navigation/AStar.h>
#include <Navigation/PathAgentManager.h>
#include <Navigation/QuadTreeMapQueryManager.h>
#include <engine/core/Log.h>
#include <engine/jobs/CpuRelax.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/jobs/SpreadSharedMutex.h>
#include <game/app/SoundEngine.h>
#include <plat/win.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/map/GameMap.h>
#include <game/map/GameMapTask.h>
#include <game/terrain/HeightMap.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Animal.h>
#include <game/world/DebugInfo.h>
#include <game/world/Game.h>
#include <game/world/GameResource.h>
#include <game/world/GameTime.h>
#include <game/world/ResourceOut.h>
#include <game/world/StatusIcons.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t stepLandSamples = 256;
constexpr int stepCitizenCount = 1000;
constexpr int stepCitizensPerHouse = 5;
constexpr int stepAnimalCount = 1000;
constexpr int stepAnimalsPerPen = 100;
constexpr uint64_t stepSliceMs = 100;
constexpr uint64_t stepFrameMs = 16;
constexpr int stepWarmUpSteps = 50;
// The river's cells and its fords.
constexpr int stepRiverY = 122;
constexpr int stepFordWidth = 4;
constexpr int stepFords[] = {30, 120, 210};

// The citizens answer the tasks' calls at once (each answer counted) and hold no tools; the
// sites' "updateBuild" (bit 11) answers at once too. The map's pavement queries: none.
const char* const stepScript = R"(
    benchAnswers = 0
    function Walker:mineSource(source) benchAnswers = benchAnswers + 1 return true end
    function Walker:transferResourceOut(pile) benchAnswers = benchAnswers + 1 return true end
    function Walker:repair(building) benchAnswers = benchAnswers + 1 return true end
    function Walker:fireFight(building) benchAnswers = benchAnswers + 1 return true end
    function Walker:getCertainTool(category) return '' end
    local site = regMeta('BenchSite', Building)
    function site:getFuncBitMask() return 2048 end
    function site:updateBuild(citizen, builder) benchAnswers = benchAnswers + 1 return 0 end
    function GameMap:hasPavement(x, y) return false end
    function GameMap:refreshPavementCellTypes(x0, y0, x1, y1) end
)";

// A building whose footprint and durability the set-up chooses.
class StepBuilding : public QNL::Building {
public:
    using Building::Building;
    // The footprint of the cells x0..x1, y0..y1.
    void setCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        area = QNL::BuildingArea::fromCells(x0, y0, x1, y1);
    }
    void setDurability(uint32_t value) { durability = value; }
};

QNL::BuildingConfig stepKind(const std::string& name, int32_t type, uint32_t durability) {
    QNL::BuildingConfig kind;
    kind.name = name;
    kind.setType(type);
    kind.durability = durability;
    return kind;
}

QNL::ResourceConfig stepResource(const std::string& name) {
    QNL::ResourceConfig resource;
    resource.name = name;
    resource.weight = 1;
    resource.storageClass = QNL::storageClassResource;
    return resource;
}

// A short silent mono WAV file (16-bit, 22,050 Hz) of the given name.
void stepWriteSilentSound(const std::string& name) {
    constexpr uint32_t frames = 2205;
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    put(36 + 2 * frames, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(2 * 22050, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(2 * frames, 4);
    bytes.append(2 * frames, '\0');
    QNL::test::writeFile(name, bytes);
}

double stepProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double stepScriptAnswers() {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    lua_getglobal(L, "benchAnswers");
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
    lua_pop(L, 1);
    return value;
}

// The time between consecutive step names, summed per name in the order they first came.
class StepPartClock {
public:
    using Clock = std::chrono::steady_clock;

    void mark(const char* name) {
        const Clock::time_point now = Clock::now();
        close(now);
        auto found = index_.find(name);
        if (found == index_.end()) {
            found = index_.emplace(name, parts.size()).first;
            parts.emplace_back(name, 0.0);
        }
        current_ = found->second;
        since_ = now;
    }

    // The last part ends with the step.
    void finish() {
        close(Clock::now());
        current_ = noPart;
    }

    double seconds(const std::string& name) const {
        const auto found = index_.find(name);
        return found == index_.end() ? 0.0 : parts[found->second].second;
    }

    // Adds another clock's sums, name by name.
    void add(const StepPartClock& other) {
        for (const auto& part : other.parts) {
            auto found = index_.find(part.first);
            if (found == index_.end()) {
                found = index_.emplace(part.first, parts.size()).first;
                parts.emplace_back(part.first, 0.0);
            }
            parts[found->second].second += part.second;
        }
    }

    std::vector<std::pair<std::string, double>> parts;

private:
    static constexpr size_t noPart = static_cast<size_t>(-1);

    void close(Clock::time_point now) {
        if (current_ != noPart)
            parts[current_].second += std::chrono::duration<double>(now - since_).count();
    }

    std::map<std::string, size_t> index_;
    size_t current_ = noPart;
    Clock::time_point since_;
};

// The kinds of the settlement and the game tables with the bench's resources in them. They
// outlive the map, whose objects point at them; the shipped tables come back after it.
class StepKinds {
public:
    void install() {
        // The shipped tables, with the bench's carried resources and tree kind in them.
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        if (config->resourceCfgs)
            resources = *config->resourceCfgs;
        for (const char* name : {"logs", "water", "planks"})
            resources[name] = stepResource(name);
        savedResources = config->resourceCfgs;
        config->resourceCfgs = &resources;
        config->peasantCarryingCapacity = 10;
        if (config->resourceSourceCfgs)
            sources = *config->resourceSourceCfgs;
        savedSources = config->resourceSourceCfgs;
        QNL::ResourceSourceConfig& tree = sources["benchTree"];
        tree.name = "benchTree";
        tree.resourceClass = QNL::RES_CLASS_LOGS;
        tree.destroyAnimation = QNL::RES_SOURCE_DESTROY_FALL_SIDE;
        tree.prefabs.push_back({2.0f, 2.0f, L"models/benchTree0.prefab"});
        QNL::test::writeFile("models/benchTree0.prefab", "<model res=\"models/benchTree.msh\"/>");
        config->resourceSourceCfgs = &sources;
        benchworld::setGameParam("extinguishingRadius", 30.0f);
        benchworld::setGameParam("repairRadius", 60.0f);
        benchworld::setGameParam("findResourcesRadius", 60.0f);
        benchworld::setGameParam("findBuildResourcesRadius", 150.0f);
        benchworld::setGameParam("fireDamage", 0.001f);

        house = stepKind("BenchHouse", QNL::House, 100);
        barn = stepKind("BenchBarn", QNL::Storage, 100);
        barn.storageClass = QNL::storageClassResource;
        lodge = stepKind("BenchLodge", QNL::Work, 100);
        lodge.profession = "woodcutter";
        lodge.workersMax = 5;
        workshop = stepKind("BenchWorkshop", QNL::Work, 100000);
        // It burns until the bench puts it out, and spreads nothing.
        workshop.extinguishCount = 100000000;
        site = stepKind("BenchSite", QNL::Work, 100);
        site.luaClass = "BenchSite";
        site.buildersMax = 4;
        site.buildResources = {{"logs", 100}};
        installed_ = true;
    }

    // Only what install() changed: a run that made no settlement (one that lists the
    // benchmarks) reads no game tables.
    void restore() {
        if (!installed_)
            return;
        installed_ = false;
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        config->resourceCfgs = savedResources;
        config->resourceSourceCfgs = savedSources;
    }

    QNL::ResourceCfgs resources;
    QNL::ResourceSourceCfgs sources;
    QNL::HumanConfig citizenKind = benchworld::citizenKind();
    QNL::AnimalConfig goat = benchworld::animalKind("benchGoat", false);
    QNL::BuildingConfig house, barn, lodge, workshop, site;

private:
    QNL::ResourceCfgs* savedResources = nullptr;
    QNL::ResourceSourceCfgs* savedSources = nullptr;
    bool installed_ = false;
};

StepKinds& stepKinds() {
    static StepKinds kinds;
    return kinds;
}

// The settlement, made once for the whole run.
class StepWorld {
    // Box models made in code stand for the model files.
    testsupport::CodeMadePrefabs prefabs_;

public:
    StepWorld() {
        benchworld::startSession("bench_map_step");
        benchworld::runScript("bench_map_step", stepScript);
        stepKinds().install();
        // As the game's start-up does, before any job plays a sound (the fires do). The sounds
        // of the fires and of the citizens' home repairs are there, as in the game: each is
        // loaded once, not looked for on every play.
        for (const char* sound : {"sounds/building_fire.ogg", "sounds/hammer-2.ogg"})
            stepWriteSilentSound(sound);
        QNL::SoundEngine::getInstance();
        QNL::initBuildingStatusIcons();
        // A quiet season: no raid, tornado, earthquake or lightning changes the settlement.
        QNL::Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(stepLandSamples, 0, 0);
        // Ground above the sea everywhere, where piles keep what they hold.
        std::vector<float>& heights = map->getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        testsupport::buildOpenNavigation();
        blockLand();
        map->getPathfinder()->update();

        placeHomes();
        placeLivestock();
        placeWorkArea();
        QNL::EventSystem::getInstance()->takeAll();
        map->findtOccupiedPoints();
        restoreDemand();
        // The citizens start in step with each other; some steps untimed let their walks and
        // waits drift apart.
        for (int i = 0; i < stepWarmUpSteps; ++i) {
            frameShare();
            map->update(stepSliceMs, stepFrameMs, false);
            restoreDemand();
            QNL::GameTime::getInstance()->time += stepSliceMs;
        }
    }

    // The frame's share before its simulation job: the agent grid, the builders' occupied
    // points, the agents' asked way searches, and the events of the last step taken.
    static void frameShare() {
        QNL::EventSystem::getInstance()->takeAll();
        QNL::GameMap* map = QNL::GameMap::getInstance();
        QNL::PathAgentManager* agents = map->getPathAgentManager();
        agents->updateGrid();
        map->findtOccupiedPoints();
        QNL::runAgentsPathsJobs(*agents, *map->getQuadTree());
    }

    // Takes back what the last step handed out: jobs, pile reservations, felled trees; the fires
    // burn on and the damage stays.
    void restoreDemand() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        for (const std::shared_ptr<QNL::Human>& citizen : roleHolders)
            if (citizen->getWorkHouse())
                citizen->setWorkHouse(nullptr);
        std::vector<QNL::ObjectUID> holders;
        {
            std::lock_guard<QNL::SpreadSharedMutex> lock(map->holdersMutex);
            for (const auto& entry : map->holderReservations)
                holders.push_back(entry.second);
        }
        for (const QNL::ObjectUID holder : holders)
            map->unreserveHolderTransportStorage(holder);
        for (const std::shared_ptr<QNL::ResourceOut>& pile : piles)
            map->pushFreeResourceOut(pile->getUID(), false);
        for (const QNL::ObjectUID tree : trees)
            map->addResourceToRemove(tree, false);
        for (const std::shared_ptr<StepBuilding>& building : burning) {
            building->setWorkStatus(QNL::BURNING);
            building->setExtinguishWater(0);
            building->setDurability(building->getDurabilityMax() - 1);
        }
        for (const std::shared_ptr<StepBuilding>& building : damaged)
            building->setDurability(building->getDurabilityMax() - 1);
    }

    std::vector<std::shared_ptr<QNL::Human>> roleHolders;
    std::vector<std::shared_ptr<QNL::ResourceOut>> piles;
    std::vector<QNL::ObjectUID> trees;
    std::vector<std::shared_ptr<StepBuilding>> burning;
    std::vector<std::shared_ptr<StepBuilding>> damaged;

private:
    // The river with its fords, and 3 x 3 rocks every 16 cells north of it.
    static void blockLand() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        const int cells = static_cast<int>(stepLandSamples) - 1;
        for (int y = stepRiverY; y < stepRiverY + 2; ++y)
            for (int x = 0; x < cells; ++x)
                if (std::none_of(std::begin(stepFords), std::end(stepFords),
                                 [x](int ford) { return x >= ford && x < ford + stepFordWidth; }))
                    map->setCellPassability(x, y, false);
        for (int y0 = 140; y0 + 3 < cells; y0 += 16)
            for (int x0 = 12; x0 + 3 < cells; x0 += 16)
                for (int y = y0; y < y0 + 3; ++y)
                    for (int x = x0; x < x0 + 3; ++x)
                        map->setCellPassability(x, y, false);
    }

    std::shared_ptr<StepBuilding> addBuilding(const QNL::BuildingConfig* kind, float x, float y, int cells,
                                              unsigned int state = QNL::BUILDING_BUILT) {
        auto building = std::make_shared<StepBuilding>(kind);
        building->setPos(D3DXVECTOR2(x, y));
        const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
        building->setCells(x0, y0, x0 + cells - 1, y0 + cells - 1);
        building->setCurrentState(state);
        if (kind)
            building->setDurability(building->getDurabilityMax());
        QNL::GameMap::getInstance()->addBuilding(building);
        buildings.push_back(building);
        return building;
    }

    static void addBuildPivot(QNL::Building& building, float x, float y) {
        building.addPivot("Build_" + std::to_string(building.pivots.size()), D3DXVECTOR3(x, 0.0f, y),
                          D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
    }

    // South of the river: the citizens in rows, five to a house; every tenth a builder, every
    // twentieth a woodcutter without work, the rest free for carrying. Two workshops burn by
    // the houses beside a barn of water, and five houses are damaged.
    void placeHomes() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        std::shared_ptr<StepBuilding> home;
        for (int i = 0; i < stepCitizenCount; ++i) {
            const float x = 6.0f + static_cast<float>(i % 40) * 2.8f;
            const float y = 6.0f + static_cast<float>(i / 40) * 4.4f;
            if (i % stepCitizensPerHouse == 0) {
                home = addBuilding(&kinds.house, x, y + 2.0f, 1);
                if (i % 200 == 100) {
                    addBuildPivot(*home, x + 1.0f, y + 2.5f);
                    damaged.push_back(home);
                }
            }
            auto citizen = std::make_shared<QNL::Human>(i % 2 == 0, 20, &kinds.citizenKind, "born");
            citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            citizen->setHouse(home.get());
            if (i % 10 == 0)
                citizen->setWorkRole("builder");
            else if (i % 20 == 5)
                citizen->setWorkRole("woodcutter");
            if (i % 10 == 0 || i % 20 == 5)
                roleHolders.push_back(citizen);
            map->insertHuman(citizen);
        }
        for (const float x : {40.0f, 90.0f}) {
            auto fire = addBuilding(&kinds.workshop, x, 116.0f, 2);
            addBuildPivot(*fire, x + 2.5f, 116.5f);
            addBuildPivot(*fire, x - 0.5f, 116.5f);
            burning.push_back(fire);
        }
        auto water = addBuilding(&kinds.barn, 65.0f, 116.0f, 2);
        water->setCapacity(100000);
        water->deposit({{"water", 1000}});
    }

    // East of the houses: the livestock in rows, a pen to a hundred.
    void placeLivestock() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        for (int i = 0; i < stepAnimalCount; ++i) {
            const float x = 140.0f + static_cast<float>(i % 50) * 2.2f;
            const float y = 8.0f + static_cast<float>(i / 50) * 2.4f;
            if (i % stepAnimalsPerPen == 0) {
                pens.push_back(std::make_shared<QNL::Building>(nullptr));
                pens.back()->setPos(D3DXVECTOR2(x, y));
                map->addBuilding(pens.back());
            }
            auto animal = std::make_shared<QNL::Animal>(i % 2 == 0, 5, &kinds.goat, "");
            animal->initSkeleton("bench");
            animal->initFromConfig(D3DXVECTOR3(x, 0.0f, y));
            animal->setHouse(pens.back().get());
            map->insertAnimal(animal);
        }
    }

    // North of the river: barns with logs, twenty lodges of woodcutters (four damaged), four
    // construction sites (two waiting for logs, two for builders at their pivots), thirty
    // trees marked for felling and ten piles of logs.
    void placeWorkArea() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        for (int k = 0; k < 10; ++k) {
            const float x = 6.0f + 32.0f * static_cast<float>(k % 5) + 16.0f * static_cast<float>(k / 5);
            const float y = k < 5 ? 134.0f : 226.0f;
            auto store = addBuilding(&kinds.barn, x, y, 2);
            store->setCapacity(100000);
            store->deposit({{"logs", 1000}, {"planks", 200}});
        }
        for (int k = 0; k < 20; ++k) {
            const float x = 6.0f + 16.0f * static_cast<float>(k % 10);
            const float y = 150.0f + 16.0f * static_cast<float>(k / 10);
            auto building = addBuilding(&kinds.lodge, x, y, 2);
            building->maxWorkerCount = kinds.lodge.workersMax;
            if (k % 5 == 0) {
                addBuildPivot(*building, x + 2.5f, y + 0.5f);
                damaged.push_back(building);
            }
        }
        for (int k = 0; k < 4; ++k) {
            const float x = 22.0f + 32.0f * static_cast<float>(k);
            auto building = addBuilding(&kinds.site, x, 182.0f, 2, QNL::BUILDING_CONSTRUCTION);
            building->maxWorkerCount = kinds.site.buildersMax;
            if (k % 2 == 1) {
                building->setFlag(QNL::COMPLETE);
                addBuildPivot(*building, x + 2.5f, 182.5f);
                addBuildPivot(*building, x - 0.5f, 182.5f);
            }
            map->queueConstruction(building->getUID(), false);
        }
        for (int k = 0; k < 30; ++k) {
            QNL::GameResourceSource tree(kinds.sources.at("benchTree"), 0);
            tree.setPos(8.5f + 8.0f * static_cast<float>(k), 205.5f + 10.0f * static_cast<float>(k % 4));
            map->bigResourceGrid->addResource(tree);
            trees.push_back(tree.getUID());
        }
        for (int k = 0; k < 10; ++k) {
            auto pile = QNL::ResourceOut::create(
                D3DXVECTOR2(15.5f + 24.0f * static_cast<float>(k), 236.5f), {{"logs", 5}});
            map->insertResourceOut(pile);
            piles.push_back(pile);
        }
    }

    StepKinds& kinds = stepKinds();
    std::vector<std::shared_ptr<StepBuilding>> buildings;
    std::vector<std::shared_ptr<QNL::Building>> pens;
};

std::unique_ptr<StepWorld> stepWorldInstance;

StepWorld& stepWorld() {
    if (!stepWorldInstance)
        stepWorldInstance = std::make_unique<StepWorld>();
    return *stepWorldInstance;
}

// Every part's time over every timed step of the run, for the table at the end, on all
// workers and on one.
StepPartClock stepRunParts;
StepPartClock stepRunPartsOneWorker;
int64_t stepRunCount = 0;

// The workers' jobs of a few steps by name, from the task manager's job histories: how many
// ran, their summed run time and the time from the first start to the last end. A batch whose
// summed time is far above its span ran in parallel; a job whose run time is most of its
// batch's span bounds that batch on any number of workers.
struct StepJobTimes {
    int64_t jobs = 0;
    double busySeconds = 0.0;
    uint64_t firstStart = ~0ull;
    uint64_t lastEnd = 0;
    double spanSeconds = 0.0;
};
std::map<std::string, StepJobTimes> stepJobTimes;
int stepJobSteps = 0;
// The same for the steps on one worker, where no poster runs a job: a name's summed run time
// there is its batch's time on one thread.
std::map<std::string, StepJobTimes> stepJobTimesOneWorker;
int stepJobStepsOneWorker = 0;

// The workers that take jobs in the steps on all workers (0: every worker).
unsigned stepWorkerLimit = 0;

// Steps as they went, when asked for: microseconds from their start.
bool stepTimeline = false;
struct StepTimelineJob {
    double start;
    double end;
    unsigned worker;
    std::string name;
};
struct StepTimelineRecord {
    std::vector<std::pair<double, std::string>> marks;
    std::vector<StepTimelineJob> jobs;
};
// The last timed step, and the last untimed one of the steps after the timing.
StepTimelineRecord stepTimelineTimed;
StepTimelineRecord stepTimelineUntimed;

// The workers that take jobs in the steps on all workers.
unsigned stepActiveWorkers() {
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    return stepWorkerLimit == 0 ? tasks->workerCount : std::min(stepWorkerLimit, tasks->workerCount);
}

// The time-stamp ticks per second, measured over a short sleep.
double stepTicksPerSecond() {
    static const double rate = [] {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t first = plat::win::readTimeStampCounter();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
        }
        const uint64_t last = plat::win::readTimeStampCounter();
        return static_cast<double>(last - first) /
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return rate;
}

// Adds the jobs that the workers started since the given ticks to the sums by name.
void stepCollectJobs(uint64_t since, std::map<std::string, StepJobTimes>& sums, int& steps) {
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    uint64_t now = 0;
    unsigned workers = 0, records = 0;
    const auto* history =
        reinterpret_cast<const QNL::TaskManager::HistoryRecord*>(tasks->copyTasks(now, workers, records));
    std::map<std::string, StepJobTimes> step;
    for (unsigned i = 0; i < workers * records; ++i) {
        const QNL::TaskManager::HistoryRecord& record = history[i];
        if (record.startTicks < since || record.endTicks < record.startTicks)
            continue;
        StepJobTimes& times = step[std::string(record.name, strnlen(record.name, sizeof record.name))];
        ++times.jobs;
        times.busySeconds += static_cast<double>(record.endTicks - record.startTicks) / stepTicksPerSecond();
        times.firstStart = std::min(times.firstStart, record.startTicks);
        times.lastEnd = std::max(times.lastEnd, record.endTicks);
    }
    for (const auto& [name, times] : step) {
        StepJobTimes& sum = sums[name];
        sum.jobs += times.jobs;
        sum.busySeconds += times.busySeconds;
        sum.spanSeconds += static_cast<double>(times.lastEnd - times.firstStart) / stepTicksPerSecond();
    }
    ++steps;
}

// A part of the step the tick's thread reached, in microseconds from the given ticks.
void stepMarkTimeline(StepTimelineRecord& record, uint64_t since, const char* name) {
    record.marks.emplace_back(
        static_cast<double>(plat::win::readTimeStampCounter() - since) * 1e6 / stepTicksPerSecond(), name);
}

// The jobs that the workers started since the given ticks, in the order they started.
void stepRecordTimeline(uint64_t since, std::vector<StepTimelineJob>& jobs) {
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    uint64_t now = 0;
    unsigned workers = 0, records = 0;
    const auto* history =
        reinterpret_cast<const QNL::TaskManager::HistoryRecord*>(tasks->copyTasks(now, workers, records));
    const double perTick = 1e6 / stepTicksPerSecond();
    jobs.clear();
    for (unsigned i = 0; i < workers * records; ++i) {
        const QNL::TaskManager::HistoryRecord& record = history[i];
        if (record.startTicks < since || record.endTicks < record.startTicks)
            continue;
        jobs.push_back({static_cast<double>(record.startTicks - since) * perTick,
                        static_cast<double>(record.endTicks - since) * perTick, i / records,
                        std::string(record.name, strnlen(record.name, sizeof record.name))});
    }
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const StepTimelineJob& a, const StepTimelineJob& b) { return a.start < b.start; });
}

void stepPrintTimeline(const StepTimelineRecord& record, const char* title) {
    if (!stepTimeline || (record.marks.empty() && record.jobs.empty()))
        return;
    std::printf("\nThe last %s step (us from its start): parts on the tick's thread, then jobs by worker:\n", title);
    for (const auto& [at, name] : record.marks)
        std::printf("  tick %10.1f %s\n", at, name.c_str());
    for (const StepTimelineJob& job : record.jobs)
        std::printf("  w%-3u %10.1f %10.1f %8.1f %s\n", job.worker, job.start, job.end, job.end - job.start,
                    job.name.c_str());
}

// The step parts shown as counters (mean ms per step); the rest are in the table.
const char* const stepCounterParts[] = {"agents move", "map jobs", "updateConstructBuildings", "map tasks",
                                        "extinguishing perform", "buildings batch", "task performs",
                                        "live objects batch", "jobBuildingsWaysTask"};

// The untimed step after each timed one: the same step on one worker, its parts on their own
// clock.
// The work of all threads in the steps on one worker.
double stepCpuSecondsOneWorker = 0.0;

void stepOnOneWorker(StepWorld& world, StepPartClock*& clock, StepPartClock& oneWorkerParts) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    StepWorld::frameShare();
    StepPartClock* const allWorkers = clock;
    clock = &oneWorkerParts;
    tasks->limitWorkers(1);
    const uint64_t since = plat::win::readTimeStampCounter();
    const double cpuBefore = stepProcessCpuSeconds();
    map->update(stepSliceMs, stepFrameMs, false);
    oneWorkerParts.finish();
    stepCpuSecondsOneWorker += stepProcessCpuSeconds() - cpuBefore;
    tasks->limitWorkers(stepWorkerLimit);
    stepCollectJobs(since, stepJobTimesOneWorker, stepJobStepsOneWorker);
    clock = allWorkers;
    world.restoreDemand();
    QNL::GameTime::getInstance()->time += stepSliceMs;
}

void BM_MapWholeStep(benchmark::State& state) {
    StepWorld& world = stepWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    StepPartClock parts;
    StepPartClock oneWorkerParts;
    StepPartClock* clock = &parts;
    // With the timeline asked for, every timed step's parts are kept too, from its start.
    uint64_t timedSince = 0;
    map->stepObserver = [&clock, &parts, &timedSince](const char* name) {
        clock->mark(name);
        if (stepTimeline && clock == &parts)
            stepMarkTimeline(stepTimelineTimed, timedSince, name);
    };
    std::array<double, QNL::PATH_TASK_COUNT> candidates{};
    double frameSeconds = 0.0;
    double cpuSeconds = 0.0;
    stepCpuSecondsOneWorker = 0.0;
    const double answersBefore = stepScriptAnswers();
    for (auto _ : state) {
        state.PauseTiming();
        const auto frameStart = std::chrono::steady_clock::now();
        StepWorld::frameShare();
        frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        QNL::DebugInfo::resetPathTaskInfo();
        if (stepTimeline) {
            stepTimelineTimed.marks.clear();
            stepTicksPerSecond(); // measured once, here, outside the timed step
            timedSince = plat::win::readTimeStampCounter();
        }
        state.ResumeTiming();

        const double cpuBefore = stepProcessCpuSeconds();
        map->update(stepSliceMs, stepFrameMs, false);
        parts.finish();
        cpuSeconds += stepProcessCpuSeconds() - cpuBefore;

        state.PauseTiming();
        if (stepTimeline)
            stepRecordTimeline(timedSince, stepTimelineTimed.jobs);
        for (int i = 0; i < QNL::PATH_TASK_COUNT; ++i)
            candidates[static_cast<size_t>(i)] += QNL::pathsTaskRecords[i].pathCount;
        world.restoreDemand();
        QNL::GameTime::getInstance()->time += stepSliceMs;
        stepOnOneWorker(world, clock, oneWorkerParts);
        state.ResumeTiming();
    }
    map->stepObserver = nullptr;

    // A few more steps, untimed, whose jobs are read back from the workers' histories.
    constexpr int extraSteps = 5;
    for (int i = 0; i < extraSteps; ++i) {
        StepWorld::frameShare();
        const bool traced = stepTimeline && i == extraSteps - 1;
        const uint64_t since = plat::win::readTimeStampCounter();
        if (traced) {
            stepTimelineUntimed.marks.clear();
            map->stepObserver = [since](const char* name) {
                stepMarkTimeline(stepTimelineUntimed, since, name);
            };
        }
        map->update(stepSliceMs, stepFrameMs, false);
        map->stepObserver = nullptr;
        if (traced)
            stepRecordTimeline(since, stepTimelineUntimed.jobs);
        stepCollectJobs(since, stepJobTimes, stepJobSteps);
        world.restoreDemand();
        QNL::GameTime::getInstance()->time += stepSliceMs;
    }

    const double steps = static_cast<double>(state.iterations());
    double total = 0.0;
    for (const auto& part : parts.parts)
        total += part.second;
    double oneWorkerTotal = 0.0;
    for (const auto& part : oneWorkerParts.parts)
        oneWorkerTotal += part.second;
    stepRunParts.add(parts);
    stepRunPartsOneWorker.add(oneWorkerParts);
    stepRunCount += state.iterations();

    for (const char* name : stepCounterParts) {
        state.counters[std::string(name) + " ms"] = 1000.0 * parts.seconds(name) / steps;
        state.counters[std::string(name) + " 1w ms"] = 1000.0 * oneWorkerParts.seconds(name) / steps;
    }
    state.counters["observed ms"] = 1000.0 * total / steps;
    state.counters["observed 1w ms"] = 1000.0 * oneWorkerTotal / steps;
    state.counters["frame share ms"] = 1000.0 * frameSeconds / steps;
    // The work of all threads in the step, whatever else the machine runs meanwhile.
    state.counters["process cpu ms"] = 1000.0 * cpuSeconds / steps;
    state.counters["process cpu 1w ms"] = 1000.0 * stepCpuSecondsOneWorker / steps;
    static const std::pair<int, const char*> taskNames[] = {
        {QNL::PATH_TASK_TRANSPORT_RESOURCE, "transport"}, {QNL::PATH_TASK_MINE_RESOURCE, "mining"},
        {QNL::PATH_TASK_LABORER_BUILD, "laborer"},         {QNL::PATH_TASK_FIND_BUILDER, "builder"},
        {QNL::PATH_TASK_FIND_PROFESSION_BLD, "profession"}, {QNL::PATH_TASK_EXTINGUISHING, "fire"},
        {QNL::PATH_TASK_REPAIR, "repair"}};
    for (const auto& [index, name] : taskNames)
        state.counters[std::string("cand ") + name] = candidates[static_cast<size_t>(index)] / steps;
    state.counters["answers"] = (stepScriptAnswers() - answersBefore) / steps;
    state.counters["citizens"] = static_cast<double>(map->getCitizens().size());
    state.counters["livestock"] = static_cast<double>(map->getDomesticAnimals().size());
    state.counters["workers"] = stepActiveWorkers();
}

// One map task alone on the settlement: its start (candidates and path requests, timed on the
// calling thread) and its perform (the searches on all workers and the hand-out), with the
// frame's share and the demand restored between the rounds as in the whole step.
QNL::GameMapTask& stepTask(QNL::GameMap& map, int64_t index) {
    QNL::GameMapTask* const tasks[] = {&map.transportResourceTask, &map.mineResourceTask, &map.laborerBuildTask,
                                       &map.findBuilderTask,       &map.findProfessionBldTask,
                                       &map.extinguishingTask,     &map.repairTask};
    return *tasks[index];
}

// The nodes the task's searches close, searched once more on this thread with a query of the
// pool; adds the time of those searches to seconds.
double stepClosedNodes(const QNL::GameMapTask& task, double& seconds) {
    const auto started = std::chrono::steady_clock::now();
    QNL::QuadTreeMapQueryManager* pool = QNL::QuadTreeMapQueryManager::getInstance();
    QNL::QuadTreePathQuery* query = pool->getQuery();
    double closed = 0.0;
    std::vector<const QNL::QuadTreeOptimized*> way;
    for (const QNL::QuadTreePath* path : task.getPaths()) {
        QNL::QuadTreeAStar::findWay(*path->tree, *query, path->start, path->end, way);
        closed += query->closedCount;
        query->reset();
    }
    pool->freeQuery(query);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return closed;
}

void BM_MapTaskAlone(benchmark::State& state) {
    StepWorld& world = stepWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    QNL::GameMapTask& task = stepTask(*map, state.range(0));
    state.SetLabel(task.getName());
    double startSeconds = 0.0;
    double searches = 0.0;
    double closedNodes = 0.0;
    double serialSeconds = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        StepWorld::frameShare();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        task.start();
        startSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        searches += static_cast<double>(task.getPaths().size());
        state.PauseTiming();
        closedNodes += stepClosedNodes(task, serialSeconds);
        state.ResumeTiming();
        const double cpuBefore = stepProcessCpuSeconds();
        task.perform();
        cpuSeconds += stepProcessCpuSeconds() - cpuBefore;
        state.PauseTiming();
        world.restoreDemand();
        state.ResumeTiming();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["start ms"] = 1000.0 * startSeconds / rounds;
    state.counters["searches"] = searches / rounds;
    state.counters["closed per search"] = searches > 0.0 ? closedNodes / searches : 0.0;
    state.counters["serial search ms"] = 1000.0 * serialSeconds / rounds;
    // The work of all threads in the perform (searches and hand-out).
    state.counters["perform cpu ms"] = 1000.0 * cpuSeconds / rounds;
}

double stepThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Seven threads of the bench's own, one per map task, that run their task's start when told:
// one at a time, or all at once as the step's start jobs run. Each start's thread CPU time is
// kept, so that a start beside the others can be set against the same start alone whatever
// else the machine runs.
class StepStartCrew {
public:
    static constexpr size_t taskCount = 7;

    // With searching, each start posts its searches at once, as the step's start jobs do.
    explicit StepStartCrew(bool searching) : searching_(searching) {
        for (size_t i = 0; i < taskCount; ++i)
            threads_.emplace_back([this, i] { serve(i); });
    }

    ~StepStartCrew() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // Runs the starts of the tasks whose bits are set, all at once, and returns when all are done.
    void run(unsigned mask) {
        std::unique_lock<std::mutex> lock(mutex_);
        mask_ = mask;
        pending_ = 0;
        for (size_t i = 0; i < taskCount; ++i)
            pending_ += (mask >> i) & 1u;
        ++generation_;
        wake_.notify_all();
        done_.wait(lock, [this] { return pending_ == 0; });
    }

    // Per task over all rounds: thread CPU time, time from the start's begin to its end, and
    // the times its thread slept (a lock or a wait) or was put aside for another thread.
    std::array<double, taskCount> cpuSeconds{};
    std::array<double, taskCount> wallSeconds{};
    std::array<double, taskCount> waits{};
    std::array<double, taskCount> preemptions{};

private:
    void serve(size_t index) {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this, seen] { return closing_ || generation_ != seen; });
                if (closing_)
                    return;
                seen = generation_;
                if (((mask_ >> index) & 1u) == 0)
                    continue;
            }
            QNL::GameMapTask& task = stepTask(*QNL::GameMap::getInstance(), static_cast<int64_t>(index));
            rusage usageBefore{}, usageAfter{};
            getrusage(RUSAGE_THREAD, &usageBefore);
            const auto wallBefore = std::chrono::steady_clock::now();
            const double before = stepThreadCpuSeconds();
            task.start();
            cpuSeconds[index] += stepThreadCpuSeconds() - before;
            wallSeconds[index] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            getrusage(RUSAGE_THREAD, &usageAfter);
            waits[index] += static_cast<double>(usageAfter.ru_nvcsw - usageBefore.ru_nvcsw);
            preemptions[index] += static_cast<double>(usageAfter.ru_nivcsw - usageBefore.ru_nivcsw);
            if (searching_)
                task.startFind();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0)
                done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t generation_ = 0;
    unsigned mask_ = 0;
    unsigned pending_ = 0;
    bool closing_ = false;
    const bool searching_;
};

// The seven starts, each alone in turn (0), all at once (1), or all at once with the searches of
// the starts done posted at once to the task manager's workers (2), with their thread CPU time;
// the performs (searches and hand-out) follow untimed, and the demand is restored between rounds.
void BM_MapTaskStarts(benchmark::State& state) {
    StepWorld& world = stepWorld();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    const bool together = state.range(0) != 0;
    const bool searching = state.range(0) == 2;
    state.SetLabel(searching ? "together, searching" : together ? "together" : "alone");
    StepStartCrew crew(searching);
    for (auto _ : state) {
        state.PauseTiming();
        StepWorld::frameShare();
        state.ResumeTiming();
        if (together) {
            crew.run((1u << StepStartCrew::taskCount) - 1);
        } else {
            for (size_t i = 0; i < StepStartCrew::taskCount; ++i)
                crew.run(1u << i);
        }
        state.PauseTiming();
        for (size_t i = 0; i < StepStartCrew::taskCount; ++i)
            stepTask(*map, static_cast<int64_t>(i)).perform();
        world.restoreDemand();
        QNL::GameTime::getInstance()->time += stepSliceMs;
        state.ResumeTiming();
    }
    const double rounds = static_cast<double>(state.iterations());
    for (size_t i = 0; i < StepStartCrew::taskCount; ++i) {
        const std::string name = stepTask(*map, static_cast<int64_t>(i)).getName();
        state.counters[name + " cpu ms"] = 1000.0 * crew.cpuSeconds[i] / rounds;
        state.counters[name + " wall ms"] = 1000.0 * crew.wallSeconds[i] / rounds;
        state.counters[name + " sleeps"] = crew.waits[i] / rounds;
        state.counters[name + " preempted"] = crew.preemptions[i] / rounds;
    }
}

// A fixed amount of work with no shared data, about 0.1 ms long: register arithmetic (kind 0),
// a walk through a 256 KB table that stays in the core's own cache (kind 1), or through an
// 8 MB one that only the shared cache holds (kind 2). Returns its time in seconds on the
// calling thread.
double stepProbeWork(int kind) {
    const auto begin = std::chrono::steady_clock::now();
    uint64_t sink = 0;
    if (kind == 0) {
        uint64_t lanes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int k = 0; k < 20000; ++k)
            for (uint64_t& lane : lanes) {
                lane ^= lane << 13;
                lane ^= lane >> 7;
                lane ^= lane << 17;
            }
        for (uint64_t lane : lanes)
            sink += lane;
    } else {
        // A random cycle through the table: every step waits for the one before.
        const auto cycle = [](size_t size) {
            std::vector<uint32_t> next(size);
            uint64_t state = 88172645463325252ull;
            std::vector<uint32_t> order(size);
            for (size_t i = 0; i < size; ++i)
                order[i] = static_cast<uint32_t>(i);
            for (size_t i = size - 1; i > 0; --i) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::swap(order[i], order[state % (i + 1)]);
            }
            for (size_t i = 0; i < size; ++i)
                next[order[i]] = order[(i + 1) % size];
            return next;
        };
        thread_local const std::vector<uint32_t> own = cycle(64 * 1024);
        thread_local const std::vector<uint32_t> shared = cycle(2 * 1024 * 1024);
        // The large walk goes on where it stopped, so that it reads lines this core has not
        // read lately.
        thread_local uint32_t sharedAt = 0;
        const std::vector<uint32_t>& table = kind == 1 ? own : shared;
        uint32_t at = kind == 1 ? 0 : sharedAt;
        for (int k = 0, steps = kind == 1 ? 30000 : 1500; k < steps; ++k)
            at = table[at];
        if (kind != 1)
            sharedAt = at;
        sink = at;
    }
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// What the machine gives a worker's job when the other workers are busy too, the step's data
// and locks aside: each round runs the probe work (kind: first argument) in one job alone, then
// in one job on each worker taking jobs at once, with the poster working beside them when the
// second argument is 1 (the works start together). The mean time per work together over the
// time alone is the slowdown that every job of a step on all workers has before any sharing of
// its own; the step's ratio to one worker cannot pass the worker count over it.
void BM_MachineProbe(benchmark::State& state) {
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    const int kind = static_cast<int>(state.range(0));
    const bool withPoster = state.range(1) != 0;
    const unsigned workers = stepActiveWorkers();
    state.SetLabel(std::string(kind == 0 ? "registers" : kind == 1 ? "own cache" : "shared cache") + (withPoster ? ", poster too" : ""));
    std::atomic<unsigned> started{0};
    std::vector<double> seconds(workers + 1, 0.0);
    double alone = 0.0, together = 0.0;
    const auto probeJob = [&](unsigned slot, unsigned waitFor) {
        return std::make_shared<QNL::AsynJobRunFunc<unsigned, QNL::AsyncJob>>(
            "machine probe",
            [&, waitFor](unsigned index) {
                // Warm: the table is built and in cache before the timed work.
                stepProbeWork(kind);
                started.fetch_add(1);
                while (started.load() < waitFor)
                    QNL::cpuRelax();
                seconds[index] = stepProbeWork(kind);
            },
            slot);
    };
    for (auto _ : state) {
        started = 0;
        std::vector<std::shared_ptr<QNL::AsyncJob>> one{probeJob(0, 1)};
        tasks->addTasks(one);
        QNL::waitJobsReverse(one);
        alone += seconds[0];
        started = 0;
        std::vector<std::shared_ptr<QNL::AsyncJob>> all;
        // With the poster, which works beside the workers in the step too.
        const unsigned threads = workers + (withPoster ? 1 : 0);
        for (unsigned i = 0; i < workers; ++i)
            all.push_back(probeJob(i, threads));
        tasks->addTasks(all);
        if (withPoster) {
            stepProbeWork(kind);
            started.fetch_add(1);
            while (started.load() < threads)
                QNL::cpuRelax();
            seconds[workers] = stepProbeWork(kind);
        }
        QNL::waitJobsReverse(all);
        for (unsigned i = 0; i < threads; ++i)
            together += seconds[i] / threads;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["workers"] = workers;
    state.counters["alone us"] = 1e6 * alone / rounds;
    state.counters["together us"] = 1e6 * together / rounds;
    state.counters["together over alone"] = alone > 0.0 ? together / alone : 0.0;
}

// What a job pays for lines that another worker has just written, against lines it wrote
// itself: one job per worker taking jobs, all at once; each writes a 256 KB table of its own,
// then, once all have written, walks a random cycle through every line of a table, its
// neighbour's (argument 1) or its own (argument 0). The time per line handed over against the
// time per own line is what a job pays per line of data that a batch on other workers wrote
// just before (the step's single jobs read the citizens, their agents and the buildings so).
void BM_HandedLines(benchmark::State& state) {
    struct alignas(64) Line {
        uint32_t next;
        uint32_t rest[15];
    };
    constexpr uint32_t lineCount = 4096;
    const bool handed = state.range(0) != 0;
    const unsigned workers = stepActiveWorkers();
    state.SetLabel(handed ? "a neighbour's lines" : "own lines");
    std::vector<Line> pristine(lineCount);
    {
        std::vector<uint32_t> order(lineCount);
        for (uint32_t i = 0; i < lineCount; ++i)
            order[i] = i;
        uint64_t bits = 88172645463325252ull;
        for (uint32_t i = lineCount - 1; i > 0; --i) {
            bits ^= bits << 13;
            bits ^= bits >> 7;
            bits ^= bits << 17;
            std::swap(order[i], order[bits % (i + 1)]);
        }
        for (uint32_t i = 0; i < lineCount; ++i)
            pristine[order[i]].next = order[(i + 1) % lineCount];
    }
    std::vector<std::vector<Line>> tables(workers, std::vector<Line>(lineCount));
    std::vector<double> seconds(workers, 0.0);
    std::atomic<unsigned> written{0};
    double total = 0.0;
    for (auto _ : state) {
        written = 0;
        std::vector<std::shared_ptr<QNL::AsyncJob>> jobs;
        for (unsigned slot = 0; slot < workers; ++slot)
            jobs.push_back(std::make_shared<QNL::AsynJobRunFunc<unsigned, QNL::AsyncJob>>(
                "handed lines",
                [&](unsigned own) {
                    std::memcpy(tables[own].data(), pristine.data(), lineCount * sizeof(Line));
                    written.fetch_add(1);
                    while (written.load() < workers)
                        QNL::cpuRelax();
                    const std::vector<Line>& table = tables[handed ? (own + 1) % workers : own];
                    const auto begin = std::chrono::steady_clock::now();
                    uint32_t at = 0;
                    for (uint32_t k = 0; k < lineCount; ++k)
                        at = table[at].next;
                    benchmark::DoNotOptimize(at);
                    seconds[own] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                },
                slot));
        QNL::TaskManager::getInstance()->addTasks(jobs);
        QNL::waitJobsReverse(jobs);
        for (double s : seconds)
            total += s / workers;
    }
    state.counters["workers"] = workers;
    state.counters["ns per line"] = 1e9 * total / static_cast<double>(state.iterations()) / lineCount;
}

// The parts from the map tasks' start jobs to the last of their performs.
const char* const stepTaskSpanParts[] = {"map tasks", "extinguishing perform", "buildings batch", "task performs"};

void stepPrintParts() {
    if (stepRunCount == 0)
        return;
    std::vector<std::pair<std::string, double>> parts = stepRunParts.parts;
    double total = 0.0;
    for (const auto& part : parts)
        total += part.second;
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    const unsigned workers = stepActiveWorkers();
    std::printf("\nParts of the step over %lld steps (mean ms per step and share on %u workers, mean ms on one "
                "worker, one worker's time over all workers'):\n",
                static_cast<long long>(stepRunCount), workers);
    const auto ratio = [](double oneWorker, double allWorkers) {
        return allWorkers > 0.0 ? oneWorker / allWorkers : 0.0;
    };
    // On one worker the map tasks' start jobs and searches fall into other parts than on all
    // workers (the first part holds only the first start job, the buildings batch waits behind
    // the searches): those parts get no ratio of their own, only the span of the four below.
    const auto inTaskSpan = [](const std::string& name) {
        return std::any_of(std::begin(stepTaskSpanParts), std::end(stepTaskSpanParts),
                           [&name](const char* part) { return name == part; });
    };
    double oneWorkerTotal = 0.0;
    for (const auto& part : parts) {
        const double oneWorker = stepRunPartsOneWorker.seconds(part.first);
        oneWorkerTotal += oneWorker;
        std::printf("  %-28s %8.3f ms %6.1f %% %8.3f ms", part.first.c_str(),
                    1000.0 * part.second / static_cast<double>(stepRunCount),
                    total > 0.0 ? 100.0 * part.second / total : 0.0,
                    1000.0 * oneWorker / static_cast<double>(stepRunCount));
        if (inTaskSpan(part.first))
            std::printf("   (span)\n");
        else
            std::printf(" %6.2fx\n", ratio(oneWorker, part.second));
    }
    // The map tasks' searches run from their start jobs on, beside the buildings batch, until
    // the performs take them; on one worker the start jobs' part holds only the first start
    // job. The four parts together compare like with like.
    double taskSpan = 0.0, taskSpanOneWorker = 0.0;
    for (const char* name : stepTaskSpanParts) {
        taskSpan += stepRunParts.seconds(name);
        taskSpanOneWorker += stepRunPartsOneWorker.seconds(name);
    }
    std::printf("  %-28s %8.3f ms %8s %8.3f ms %6.2fx\n", "map tasks to their performs",
                1000.0 * taskSpan / static_cast<double>(stepRunCount), "",
                1000.0 * taskSpanOneWorker / static_cast<double>(stepRunCount), ratio(taskSpanOneWorker, taskSpan));
    std::printf("  %-28s %8.3f ms %8s %8.3f ms %6.2fx\n", "whole step",
                1000.0 * total / static_cast<double>(stepRunCount), "",
                1000.0 * oneWorkerTotal / static_cast<double>(stepRunCount), ratio(oneWorkerTotal, total));
    if (stepJobSteps == 0)
        return;
    std::vector<std::pair<std::string, StepJobTimes>> jobs(stepJobTimes.begin(), stepJobTimes.end());
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const auto& a, const auto& b) { return a.second.busySeconds > b.second.busySeconds; });
    const double perStep = 1000.0 / static_cast<double>(stepJobSteps);
    std::printf("\nWorkers' jobs over %d steps (per step: jobs, summed run ms, first start to last end ms; then "
                "over %d steps on one worker: summed run ms, and that over the span on all workers):\n",
                stepJobSteps, stepJobStepsOneWorker);
    for (const auto& [name, times] : jobs) {
        const auto found = stepJobTimesOneWorker.find(name);
        const double oneWorker = found == stepJobTimesOneWorker.end() || stepJobStepsOneWorker == 0
                                     ? 0.0
                                     : 1000.0 * found->second.busySeconds / static_cast<double>(stepJobStepsOneWorker);
        const double span = times.spanSeconds * perStep;
        std::printf("  %-24s %6.1f %8.3f ms %8.3f ms %8.3f ms %6.2fx\n", name.c_str(),
                    static_cast<double>(times.jobs) / static_cast<double>(stepJobSteps), times.busySeconds * perStep,
                    span, oneWorker, ratio(oneWorker, span));
    }
}

} // namespace

BENCHMARK(BM_MapWholeStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapTaskAlone)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapTaskStarts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MachineProbe)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandedLines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map goes before the program ends, while the pools of its navigation tree and the kinds
// of its objects still exist.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* const workersFlag = "--step_workers=";
    for (int i = 1; i < argc; ++i) {
        const bool workers = std::strncmp(argv[i], workersFlag, std::strlen(workersFlag)) == 0;
        const bool timeline = std::strcmp(argv[i], "--step_timeline") == 0;
        if (!workers && !timeline)
            continue;
        if (workers)
            stepWorkerLimit = static_cast<unsigned>(std::strtoul(argv[i] + std::strlen(workersFlag), nullptr, 10));
        stepTimeline = stepTimeline || timeline;
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        --i;
    }
    QNL::TaskManager::getInstance()->limitWorkers(stepWorkerLimit);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stepPrintParts();
    stepPrintTimeline(stepTimelineTimed, "timed");
    stepPrintTimeline(stepTimelineUntimed, "untimed");
    stepWorldInstance.reset();
    if (QNL::GameMap::hasInstance()) {
        QNL::GameMap::getInstance()->releaseObjectIcons();
        QNL::GameMap::destroyInstance();
    }
    QNL::SoundEngine::destroyInstance();
    stepKinds().restore();
    return 0;
}
