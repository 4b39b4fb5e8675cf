// The living-object tests' world: a real script session whose main script defines the
// script classes of the test kinds, a fresh map with a landscape whose navigation is built
// (every cell passable, so the path agents stand anywhere on it), the game clock at a known
// time, and helpers that make animals and citizens on it.
#pragma once

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/support/AnimFixtures.h"
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/GameParamsTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/SkeletalCharacter.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/map/GameMap.h>
#include <game/map/UpdateAgentsJob.h>
#include <game/terrain/PathfinderInfo.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Animal.h>
#include <game/world/Game.h>
#include <game/world/GameResource.h>
#include <game/world/GameTime.h>
#include <game/world/LiveObject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace QNL::livetest {

// A built building whose animal places and worker count the test sets (a worker count
// below 0 counts the real workers).
class LiveTestBuilding : public Building {
public:
    explicit LiveTestBuilding(const BuildingConfig* config = nullptr) : Building(config) {}
    uint32_t getMaxAnimalCount() const override { return maxAnimals; }
    uint32_t getWorkerCount() const override {
        return workerCount < 0 ? Building::getWorkerCount() : static_cast<uint32_t>(workerCount);
    }
    // A building made again under a chosen id.
    void setUID(ObjectUID value) { uid = value; }
    // The footprint of the cells x0..x1, y0..y1.
    void setCellArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { area = BuildingArea::fromCells(x0, y0, x1, y1); }
    // Never reachable while reachable is false; with access islands set, from an agent on one
    // of them; else as a building is.
    bool canReach(const LiveObject* object) const override {
        if (!reachable)
            return false;
        const PathAgent* agent = object ? object->getPathAgent() : nullptr;
        if (!accessIslands.empty())
            return agent && std::find(accessIslands.begin(), accessIslands.end(), agent->islandId) != accessIslands.end();
        return Building::canReach(object);
    }
    // The no-passage mark: no access island among the citizens' islands; an empty set clears it.
    void checkPassability(const std::set<uint16_t>& islands) override {
        if (islands.empty()) {
            noPassage = false;
            return;
        }
        noPassage = !accessIslands.empty() &&
                    std::none_of(accessIslands.begin(), accessIslands.end(),
                                 [&islands](uint16_t island) { return islands.count(island) != 0; });
    }
    // Counted, and the real operation run.
    void startFire() override {
        fireStarts.fetch_add(1);
        Building::startFire();
    }
    void updateModel() override {
        modelUpdates.fetch_add(1);
        Building::updateModel();
    }
    void showWindow(bool changed) override {
        ++showWindowCalls;
        lastShowWindowChanged = changed;
    }
    bool isConsume(const std::string& name) override { return consumedResources.count(name) != 0; }
    void updateDoorPoint() override {
        ++doorPointUpdates;
        Building::updateDoorPoint();
    }
    void updatePivots() override {
        ++pivotUpdates;
        Building::updatePivots();
    }
    void onEnterHook(LiveObject*) override { ++enterHooks; }
    uint32_t enterHooks = 0;
    uint32_t doorPointUpdates = 0;
    uint32_t pivotUpdates = 0;
    std::atomic<uint32_t> fireStarts{0};
    std::atomic<uint32_t> modelUpdates{0};
    int showWindowCalls = 0;
    bool lastShowWindowChanged = false;
    std::set<std::string> consumedResources;
    uint32_t maxAnimals = 0;
    int32_t workerCount = -1;
    bool reachable = true;
    std::vector<uint16_t> accessIslands;
    bool noPassage = false;
};

// Every class counts its script calls in the global table "calls" (class:callback).
inline const char* liveWorldScript = R"(
    calls = {}
    local function count(key) calls[key] = (calls[key] or 0) + 1 end
    actionAnswer = false
    local function define(name, base, mask)
        local class = regMeta(name, base)
        class.getFuncBitMask = function(self) count(name .. ':getFuncBitMask') return mask end
        class.init = function(self, data) count(name .. ':init') lastInit = data end
        class.onNewAge = function(self) count(name .. ':onNewAge') end
        class.update = function(self) count(name .. ':update') end
        class.action = function(self) count(name .. ':action') return actionAnswer end
        return class
    end
    define('Grazer', Animal, 0)
    define('Planner', Animal, 1)
    define('Actor', Animal, 2)
    define('Livestock', Animal, 0)
    define('WildAnimal', Animal, 0)
    define('Predator', Animal, 0)
    define('Walker', Human, 0)
    define('Citizen', Human, 0)
)";

// Writes the character description (with its skeleton and clips) that the test kinds load.
inline void writeLiveWorldSkeleton() {
    testsupport::writeCharacter("beast", "animals/test.prefab", {{"root"}, {"head", 0, 0, 1, 0}},
                                testsupport::namedClips({{"walk", 1.0f}, {"idle", 1.0f}, {"eat", 0.5f},
                                                         {"sleep", 2.0f}, {"die", 1.0f}, {"forward", 1.0f},
                                                         {"beat", 1.0f}, {"sitdown", 0.5f}, {"standup", 0.5f},
                                                         {"stay", 1.0f}, {"skip", 1.0f}}));
}

// A kind with every animation list filled.
inline AnimalConfig makeKind(const std::string& name, const std::string& luaClass, bool wild) {
    AnimalConfig kind;
    kind.name = name;
    kind.wideName = std::wstring(name.begin(), name.end());
    kind.luaClass = luaClass;
    kind.wild = wild;
    kind.speed = 2.0f;
    kind.collisionRadius = 0.5f;
    kind.sphereRadius = 0.7f;
    kind.ageDieFrom = 9;
    kind.ageDieTo = 12;
    kind.satietyMax = 100000;
    kind.satietyCritical = 30000;
    kind.foodSatiety = 1000;
    kind.waterSatietyMax = 100000;
    kind.waterSatietyCritical = 30000;
    kind.waterSatietyPerWater = 1000;
    kind.walkAnimations = {"walk"};
    kind.stayAnimation = {"idle"};
    kind.eatAnimations = {"eat"};
    kind.sleepAnimation = {"sleep"};
    kind.dieAnimations = {"die"};
    kind.saddleManHeight = D3DXVECTOR3(0.0f, 1.2f, 0.1f);
    kind.saddleWomanHeight = D3DXVECTOR3(0.0f, 1.1f, 0.2f);
    return kind;
}

class LiveWorldTest : public ::testing::Test {
protected:
    // Models for the prefabs the tests name; they outlive the map.
    testsupport::CodeMadePrefabs scenePrefabs;
    static constexpr uint64_t startTime = 40 * LiveObject::seasonMs;
    // Script thread states of the session; a fixture whose scripts run on every worker at
    // once sets it to the workers' count in its SetUpTestSuite.
    static inline unsigned luaThreadStates = 1;

    LiveWorldTest() : LiveWorldTest(liveWorldScript, luaThreadStates) {}

    // The world on a fixture's own main script, which keeps the global table "calls".
    LiveWorldTest(const char* mainScript, unsigned threadStates) {
        // A map that an earlier case left goes first: the world starts on a new one. The
        // shared generator starts as at the program's start (the map's simulation stream is
        // seeded from it): a case draws the same numbers whichever cases ran before it.
        releaseWorld();
        std::srand(1);
        openLogFile();
        // The map's pavement answers come first: a fixture's own script may replace them.
        test::writeFile("scripts/main.lua", std::string(testsupport::noPavementScript) + mainScript);
        writeLiveWorldSkeleton();
        GameLuaMachine::processorCountOverride = threadStates;
        test::startSession(*GameLuaMachine::getInstance());
        GameTime* clock = GameTime::getInstance();
        clock->time = startTime;
        clock->speedStage = 1;
        clock->scriptWeather = true;
        clock->scriptTemperature = 20.0f;
        clock->scriptRainFall = 0;
        clock->pause = false;
        testsupport::setLandHeights(64, {});
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
        // As at the game's start: a building's icon refresh (at a random first time) needs it.
        initBuildingStatusIcons();
    }

    ~LiveWorldTest() override { releaseWorld(); }

    // The map goes with everything on it. A fixture whose members the map's objects still use
    // calls it before those members go; a second call finds no map.
    void releaseWorld() { worldtest::releaseMap(); }

    // The map goes as at a level change, the script session with it (the map's release ends
    // it), and a new session runs the same main script, as a load sets up its scripts anew.
    // fixtureScripts: what the fixture ran on top of the main script, run again.
    void changeLevel(const std::string& fixtureScripts = "") {
        releaseWorld();
        test::startSession(*GameLuaMachine::getInstance());
        if (!fixtureScripts.empty())
            runScript(fixtureScripts);
    }

    // The session linked the shipped "cfg" folder here: a fixture whose program has later tests
    // that write into "cfg" takes the link away, so they cannot reach the source tree through it.
    static void unlinkShippedConfig() {
        std::error_code ignored;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status("cfg", ignored)))
            std::filesystem::remove("cfg", ignored);
    }

    int calls(const std::string& key) {
        return test::scriptCallCount(key);
    }

    void runScript(const std::string& chunk) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }

    // An animal placed at (x, y), its skeleton loaded when asked.
    std::shared_ptr<Animal> makeAnimal(const AnimalConfig& kind, float x, float y, uint8_t age = 5,
                                       bool skeleton = false, bool male = false) {
        auto animal = std::make_shared<Animal>(male, age, &kind, "born");
        if (skeleton)
            animal->initSkeleton("beast");
        EXPECT_TRUE(animal->initFromConfig(D3DXVECTOR3(x, 0.0f, y)));
        return animal;
    }

    // A citizen of the given kind, of the kind "Walker" without one.
    std::shared_ptr<Human> makeCitizen(const HumanConfig* config, float x, float y, uint8_t age = 20) {
        auto citizen = std::make_shared<Human>(true, age, config ? config : &walker);
        EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y)));
        return citizen;
    }

    std::shared_ptr<LiveTestBuilding> makeHouse(float x, float y, const BuildingConfig* config = nullptr) {
        auto house = std::make_shared<LiveTestBuilding>(config);
        house->setPos(D3DXVECTOR2(x, y));
        house->setCellArea(static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)),
                           static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)));
        house->setCurrentState(BUILDING_BUILT);
        GameMap::getInstance()->addBuilding(house);
        return house;
    }

    // A citizen kind of the script class of its name.
    HumanConfig walkerKind(const std::string& name = "Walker") {
        HumanConfig config;
        config.name = name;
        config.luaClass = name;
        config.isCitizen = true;
        config.adultAge = 16;
        config.resTransformBone = "head";
        return config;
    }

    const GameParams& params() { return GameConfig::getInstance()->params; }

    HumanConfig walker = walkerKind();
};

// The path agents' share of one frame of ms with one slice, as the frame and the map run it:
// the grid refreshed, the asked ways searched ("agents paths"), every agent moved.
inline void runAgentsSlice(uint64_t ms) {
    GameMap* map = GameMap::getInstance();
    PathAgentManager* agents = map->getPathAgentManager();
    agents->updateGrid();
    runAgentsPathsJobs(*agents, *map->getQuadTree());
    NeighboursBuffer buffer;
    for (PathAgent* agent : agents->getAgents())
        UpdateAgentsJob::moveAgent(*agent, *agents, &buffer, ms);
}

// Sets a game parameter by its configuration name, float or unsigned.
inline void setGameParam(const std::string& name, float value) {
    ASSERT_TRUE(testsupport::setGameParamByName(GameConfig::getInstance()->params, name, value)) << name;
}

// The type names of the object's queued tasks, front first.
inline std::vector<std::string> queuedTaskTypes(const LiveObject& object) {
    std::istringstream lines(object.getTasksDescription());
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> types;
    while (std::getline(lines, line)) {
        line.erase(0, line.find_first_not_of('\t'));
        types.push_back(line.substr(0, line.find(' ')));
    }
    return types;
}

// A grown source of the configured kind on the map's resource grid of its class (the small
// one for plants and herbs, else the big one); its UID.
inline ObjectUID addGrownSource(const std::string& kindName, float x, float y) {
    const ResourceSourceConfig& kind = GameConfig::getInstance()->getResourceSourceCfg(kindName);
    GameResourceSource source(kind, kind.growTime);
    source.setPos(x, y);
    GameMap& map = *GameMap::getInstance();
    if (isSmallResourceType(kind.getResourceClass()))
        map.smallResourceGrid->addResource(source);
    else
        map.bigResourceGrid->addResource(source);
    return source.getUID();
}

} // namespace QNL::livetest
