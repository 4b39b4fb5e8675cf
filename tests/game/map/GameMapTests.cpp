// The map with the real script host: its UID-sorted lists and lookups, the slices of a
// frame's simulation step, the queued creations and births and their merge, the death pass,
// and bad requests from scripts.
#include "tests/support/StopChecks.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/BuffConfig.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/DiscoveryConfig.h>
#include <game/map/UpdateLuaObjectsJob.h>
#include <game/ui/WindowLogs.h>
#include <game/world/Ability.h>

#include <atomic>
#include <initializer_list>
#include <tuple>

using namespace QNL;
using namespace QNL::livetest;

namespace {

using MapSlice = std::tuple<uint64_t, uint64_t, bool>;

// A building that records the arguments of its updates.
class MapRecordingBuilding : public Building {
public:
    void update(uint64_t simulationMs, uint64_t frameMs) override {
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace_back(simulationMs, frameMs);
    }
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> calls;
};

// A building whose first update places others, as a script's createBuilding does.
class MapPlacingBuilding : public MapRecordingBuilding {
public:
    void update(uint64_t simulationMs, uint64_t frameMs) override {
        MapRecordingBuilding::update(simulationMs, frameMs);
        if (placed.exchange(true))
            return;
        for (int i = 0; i < 40; ++i) {
            auto building = std::make_shared<MapRecordingBuilding>();
            GameMap::getInstance()->addBuilding(building);
            std::lock_guard<std::mutex> lock(mutex);
            made.push_back(building);
        }
    }
    std::atomic<bool> placed{false};
    std::vector<std::shared_ptr<MapRecordingBuilding>> made;
};

class GameMapTest : public LiveWorldTest {
protected:
    GameMapTest() {
        runScript("function GameMap:onLiveObjectDie(o)\n"
                  "  calls.onLiveObjectDie = (calls.onLiveObjectDie or 0) + 1\n"
                  "  if self == getGameMap() and o ~= nil then calls.dieArgs = 1 end\n"
                  "end");
        stranger.name = "Traveller";
        stranger.luaClass = "Walker";
        stranger.isCitizen = false;
        walker.isCitizen = true;
        humans["Walker"] = walker;
        humans["Traveller"] = stranger;
        animals["grazer"] = grazer;
        animals["deer"] = deer;
        BuffConfig birth;
        birth.name = "citizen_birth";
        birth.timeout = 1000;
        buffs["citizen_birth"] = birth;
        GameConfig* config = GameConfig::getInstance();
        config->humanCfgs = &humans;
        config->animalCfgs = &animals;
        config->buffCfgs = &buffs;
        hut.name = "hut";
        hut.type = House;
        hut.haveDoor = true;
    }

    // The map's objects use the fixture's kinds: the map goes first.
    ~GameMapTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->humanCfgs = nullptr;
        config->animalCfgs = nullptr;
        config->buffCfgs = nullptr;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    std::vector<std::pair<int, uint32_t>> takeEvents() {
        std::vector<std::pair<int, uint32_t>> out;
        for (const GameEvent& e : EventSystem::getInstance()->takeAll())
            out.emplace_back(e.id, e.uid);
        return out;
    }

    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    AnimalConfig deer = makeKind("deer", "Grazer", true);
    HumanConfig stranger = walkerKind();
    HumanCfgs humans;
    AnimalCfgs animals;
    BuffCfgs buffs;
    // A house with a door: it may be entered.
    BuildingConfig hut;
};

TEST(GameMapSlices, aFrameStepIsCutIntoSlicesOfAtMost500Ms) {
    struct Case {
        uint64_t step;
        uint64_t frame;
        std::vector<MapSlice> slices;
    };
    const Case cases[] = {
        {1200, 40, {{500, 40, false}, {500, 0, true}, {200, 0, true}}},
        {500, 16, {{500, 16, false}}},
        {501, 16, {{500, 16, false}, {1, 0, true}}},
        {0, 16, {{0, 16, false}}},  // paused: one slice of 0 ms with the frame time
        {0, 0, {}},                 // nothing at all
        {30, 0, {{30, 0, false}}},  // a stalled frame still advances the game
        {5000, 500, std::vector<MapSlice>(10, MapSlice{500, 0, true})},
    };
    for (const Case& c : cases) {
        std::vector<MapSlice> got;
        forEachSimulationSlice(c.step, c.frame, [&got](uint64_t s, uint64_t f, bool later) {
            got.emplace_back(s, f, later);
        });
        std::vector<MapSlice> want = c.slices;
        if (c.step == 5000)
            want.front() = MapSlice{500, 500, false};
        EXPECT_EQ(got, want) << c.step << " " << c.frame;
    }
}

TEST_F(GameMapTest, theSimulationStepUpdatesBuildingsOncePerSlice) {
    auto building = std::make_shared<MapRecordingBuilding>();
    map().addBuilding(building);
    gameUpdate(1200, 40);
    const std::vector<std::pair<uint64_t, uint64_t>> frame{{500, 40}, {500, 0}, {200, 0}};
    EXPECT_EQ(building->calls, frame);
    building->calls.clear();
    gameUpdate(0, 16);
    EXPECT_EQ(building->calls, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 16}}));
    building->calls.clear();
    gameUpdate(0, 0);
    EXPECT_TRUE(building->calls.empty());
}

TEST_F(GameMapTest, buildingsPlacedByAnUpdateJoinTheNextSlice) {
    std::vector<std::shared_ptr<MapPlacingBuilding>> placing;
    for (int i = 0; i < 3; ++i) {
        placing.push_back(std::make_shared<MapPlacingBuilding>());
        map().addBuilding(placing.back());
    }
    gameUpdate(700, 10);
    ASSERT_EQ(map().getBuildings().size(), 3u + 3u * 40u);
    for (const auto& building : placing) {
        EXPECT_EQ(building->calls.size(), 2u) << "one update per slice";
        for (const auto& made : building->made)
            EXPECT_EQ(made->calls, (std::vector<std::pair<uint64_t, uint64_t>>{{200, 0}}))
                << "placed in the first slice, updated from the second";
    }
}

TEST_F(GameMapTest, everySliceAdvancesTheAbilitiesCooldown) {
    map().addAbility(std::make_unique<AbilityScript>(AbilityConfig{"rain", "", "", "", 1100, 5.0f}));
    AbilityScript* ability = map().getAbility(0);
    ability->restore(false, 0);
    gameUpdate(1000, 40);
    EXPECT_FALSE(ability->getState());
    EXPECT_EQ(ability->getElapsed(), 1000u);
    gameUpdate(0, 16);
    EXPECT_EQ(ability->getElapsed(), 1000u) << "a paused slice is 0 ms";
    gameUpdate(100, 16);
    EXPECT_TRUE(ability->getState());
    map().clearAbilities();
}

TEST_F(GameMapTest, aPausedSliceUpdatesButNeitherExecutesNorPlans) {
    auto stable = makeHouse(10.0f, 10.0f);
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    animal->setHouse(stable.get());
    map().insertAnimal(animal);
    ASSERT_EQ(animal->getTasksCount(), 0u);
    map().update(0, 16, false);
    EXPECT_EQ(animal->getTasksCount(), 0u) << "no plan in a 0 ms slice";
    map().update(100, 16, false);
    EXPECT_GT(animal->getTasksCount(), 0u);
}

TEST_F(GameMapTest, listsAreSortedByUidAndLookupsSearchInTheirOrder) {
    auto a = makeCitizen(&walker, 5.0f, 5.0f);
    auto b = makeCitizen(&stranger, 6.0f, 5.0f);
    auto c = makeAnimal(grazer, 7.0f, 5.0f);
    auto d = makeAnimal(deer, 8.0f, 5.0f);
    map().insertAnimal(d);
    map().insertAnimal(c);
    map().insertHuman(b);
    map().insertHuman(a);
    ASSERT_EQ(map().getCitizens().size(), 1u);
    ASSERT_EQ(map().getStrangers().size(), 1u);
    EXPECT_EQ(map().getHuman(b->getUID()), b.get());
    EXPECT_EQ(map().getWorker(b->getUID()), nullptr) << "the worker lookup stays with the citizens";
    EXPECT_EQ(map().getWorker(a->getUID()), a.get());
    EXPECT_EQ(map().getAnimal(d->getUID()), d.get());
    EXPECT_EQ(map().getDomesticAnimals().front(), c);
    EXPECT_EQ(map().findLiveObject(c->getUID()), c.get());
    EXPECT_EQ(map().findLiveObject(a->getUID()), a.get());
    EXPECT_EQ(map().findLiveObject(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(map().getBuilding(0xFFFFFFF0u), nullptr);

    // An equal UID goes after the one already there.
    auto twin = makeAnimal(grazer, 9.0f, 5.0f);
    auto later = makeAnimal(grazer, 9.0f, 6.0f);
    map().insertAnimal(later);
    map().insertAnimal(twin);
    const auto& list = map().getDomesticAnimals();
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list[i - 1]->getUID(), list[i]->getUID());
    auto house = makeHouse(3.0f, 3.0f);
    EXPECT_EQ(map().getBuilding(house->getUID()), house.get());
}

TEST_F(GameMapTest, aBirthInAHouseMakesACitizenInsideWithTheBuffAndEvent31) {
    auto house = makeHouse(10.0f, 10.0f, &hut);
    house->maxWorkerCount = 3;
    struct Case {
        const char* name;
        uint32_t kind;
        const char* config;
        uint32_t age;
        bool home;
        int event;
        bool buff;
    };
    const Case cases[] = {
        {"newborn", 0, "Walker", 0, true, 31, true},
        {"child of five", 2, "Walker", 5, true, 31, false},
        {"newborn without a home", 0, "Walker", 0, false, 31, false},
        {"stranger", 7, "Traveller", 20, false, 41, false},
        {"domestic animal", 1, "grazer", 0, false, 32, false},
        {"wild animal", 1, "deer", 2, false, 33, false},
    };
    WindowLogs logs;
    size_t logLines = 0;
    uint32_t housed = 0;
    for (const Case& c : cases) {
        house->update(100000);
        ASSERT_FALSE(house->haveBuff("citizen_birth"));
        map().createLiveObjectOnUpdate(c.kind, c.config, true, c.age, D3DXVECTOR3(12.0f, 0.0f, 12.0f),
                                       c.home ? house->getUID() : 0, false);
        EXPECT_TRUE(takeEvents().empty()) << c.name << ": nothing before the merge";
        map().addNewLiveObjects();
        const auto events = takeEvents();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].first, c.event) << c.name;
        LiveObject* object = map().findLiveObject(events[0].second);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->getAge(), c.age) << c.name;
        EXPECT_EQ(house->haveBuff("citizen_birth"), c.buff) << c.name;
        const auto lines = logs.entries();
        ASSERT_EQ(lines.size(), logLines += c.buff ? 1 : 0) << c.name << ": a birth in a house only";
        if (c.buff) {
            // The newborn's own line, its name in place of the text's placeholder.
            EXPECT_EQ(lines.back().uid, object->getUID()) << c.name;
            EXPECT_EQ(lines.back().text.find(u"%NAME%"), std::u16string::npos) << c.name;
            EXPECT_EQ(lines.back().colour, LOG_COLOR_NORMAL);
        }
        EXPECT_EQ(object->getHouse(), c.home ? house.get() : nullptr) << c.name;
        if (c.home) {
            EXPECT_EQ(object->getInsideBuilding(), house.get()) << c.name;
            ++housed;
        }
        // Entered through the door: listed inside and announced to the building.
        EXPECT_EQ(house->getInsideCount(), housed) << c.name;
        EXPECT_EQ(house->enterHooks, housed) << c.name;
    }
    EXPECT_EQ(map().getCitizens().size(), 3u);
    EXPECT_EQ(map().getStrangers().size(), 1u);
    EXPECT_EQ(map().getDomesticAnimals().size(), 1u);
    EXPECT_EQ(map().getWildAnimals().size(), 1u);
}

// The step's jobs ask for births in any order; the merge makes them in the order of the
// objects that asked, and a request of no source keeps its place.
TEST_F(GameMapTest, theStepsRequestsAreMergedInTheOrderOfTheirSources) {
    struct Request {
        uint32_t kind;
        const char* config;
        float x;
        uint32_t source;
    };
    const Request asked[] = {{1, "grazer", 11.0f, 30}, {0, "Walker", 12.0f, 0}, {1, "grazer", 13.0f, 10},
                             {1, "grazer", 14.0f, 20}};
    for (const Request& r : asked)
        map().createLiveObjectOnUpdate(r.kind, r.config, true, 2, D3DXVECTOR3(r.x, 0.0f, 12.0f), 0, false, r.source);
    map().addNewLiveObjects();
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 4u);
    const float made[] = {13.0f, 12.0f, 14.0f, 11.0f};
    for (size_t i = 0; i < events.size(); ++i) {
        const LiveObject* object = map().findLiveObject(events[i].second);
        ASSERT_NE(object, nullptr) << i;
        EXPECT_FLOAT_EQ(object->getPos().x, made[i]) << i;
        if (i > 0)
            EXPECT_GT(events[i].second, events[i - 1].second) << i << ": ids in the order made";
    }
}

TEST_F(GameMapTest, requestsThatCannotBeCarriedOutAreConsumedSilently) {
    auto house = makeHouse(10.0f, 10.0f);
    house->maxWorkerCount = 1;
    house->workerCount = 1;
    auto stable = makeHouse(20.0f, 10.0f);
    stable->maxAnimals = 0;
    // Nothing can stand beyond the land: the navigation ends with it.
    const D3DXVECTOR3 at(12.0f, 0.0f, 12.0f);
    map().createLiveObjectOnUpdate(0, "Walker", true, 0, at, house->getUID(), false);      // full house
    map().createLiveObjectOnUpdate(1, "grazer", true, 0, at, stable->getUID(), false);     // full stable
    map().createLiveObjectOnUpdate(0, "Walker", true, 0, at, 0xFFFFFFF0u, false);          // no such building
    map().createLiveObjectOnUpdate(0, "Walker", true, 0, D3DXVECTOR3(900.0f, 0.0f, 900.0f), 0, false); // off map
    EXPECT_EQ(map().pendingLiveObjectCount(), 4u);
    map().addNewLiveObjects();
    EXPECT_EQ(map().pendingLiveObjectCount(), 0u);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(map().getCitizens().empty());
    EXPECT_TRUE(map().getDomesticAnimals().empty());
    EXPECT_FALSE(house->haveBuff("citizen_birth"));
}

// Scripts and mods name kinds: one the configuration lacks is refused when asked for, instead
// of stopping the game at the merge.
TEST_F(GameMapTest, aRequestForAKindTheConfigurationLacksIsRefusedWithALogLine) {
    struct Case {
        uint32_t kind;
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {0, "Nobody", "WARNING! human not found [Nobody]: not created"},
        {1, "unicorn", "WARNING! animal not found [unicorn]: not created"},
        {1, "Walker", "WARNING! animal not found [Walker]: not created"},  // a human's kind
        {7, "grazer", "WARNING! human not found [grazer]: not created"},   // an animal's kind
        {0, "", "WARNING! human not found []: not created"},
    };
    const D3DXVECTOR3 at(12.0f, 0.0f, 12.0f);
    for (const Case& c : cases) {
        EXPECT_EQ(map().createLiveObjectOnUpdate(c.kind, c.name, true, 0, at, 0, false), c.name);
        EXPECT_TRUE(testsupport::logHas(c.line)) << c.name;
    }
    EXPECT_EQ(map().pendingLiveObjectCount(), 0u);
    map().addNewLiveObjects();
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(map().getCitizens().empty());
    EXPECT_TRUE(map().getStrangers().empty());
    EXPECT_TRUE(map().getDomesticAnimals().empty());
    EXPECT_TRUE(map().getWildAnimals().empty());
    // A kind it has is still queued.
    map().createLiveObjectOnUpdate(1, "grazer", true, 0, at, 0, false);
    EXPECT_EQ(map().pendingLiveObjectCount(), 1u);
}

// An ability's configuration names its script function: one the map's script lacks is
// reported and the use comes to nothing, instead of stopping the game.
TEST_F(GameMapTest, anAbilityWhoseFunctionTheScriptLacksIsReportedAndNotCalled) {
    runScript("function GameMap:onTestAbility(worker, target, value, ability)\n"
              "  if worker == nil and ability == nil and value == 2.5 then\n"
              "    calls.ability = (calls.ability or 0) + 1\n"
              "  end\n"
              "end\n"
              "GameMap.notAFunction = 3");
    struct Case {
        const char* name;
        int calls;
        bool reported;
    };
    const Case cases[] = {
        {"onTestAbility", 1, false},
        {"noSuchAbility", 1, true},
        {"notAFunction", 1, true},
        {"", 1, true},
    };
    for (const Case& c : cases) {
        map().useAbility(c.name, nullptr, D3DXVECTOR3(1.0f, 2.0f, 3.0f), 2.5f, nullptr);
        EXPECT_EQ(calls("ability"), c.calls) << c.name;
        EXPECT_EQ(testsupport::logHas("ERROR! GameMap.useAbility: no " + std::string(c.name) + " function"),
                  c.reported)
            << c.name;
    }
}

TEST_F(GameMapTest, spawnedObjectsAreMergedAsTheyAreAndSurvivalIsSetOnlyByRequests) {
    auto spawned = makeAnimal(grazer, 5.0f, 5.0f);
    auto walkerSpawn = makeCitizen(&walker, 6.0f, 6.0f);
    map().queueNewAnimal(spawned);
    map().queueNewHuman(walkerSpawn);
    map().createLiveObjectOnUpdate(0, "Walker", false, 20, D3DXVECTOR3(7.0f, 0.0f, 7.0f), 0, true);
    EXPECT_TRUE(map().getDomesticAnimals().empty());
    map().addNewLiveObjects();
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 3u);
    // Requests first, then the spawned humans, then the spawned animals.
    EXPECT_EQ(events[1], std::make_pair(31, walkerSpawn->getUID()));
    EXPECT_EQ(events[2], std::make_pair(32, spawned->getUID()));
    EXPECT_TRUE(map().getHuman(events[0].second)->getSurvivalMode());
    EXPECT_FALSE(walkerSpawn->getSurvivalMode());
    EXPECT_EQ(spawned->getHouse(), nullptr);
}

TEST_F(GameMapTest, aCreatedObjectHandsItsExtraTextToItsScriptsInit) {
    const D3DXVECTOR3 at(12.0f, 0.0f, 12.0f);
    runScript("lastInit = nil");
    auto human = createHuman(at, true, 20, "saved-human", "Walker");
    ASSERT_NE(human, nullptr);
    runScript("calls.humanInit = lastInit == 'saved-human' and 1 or 0");
    auto animal = createAnimal(at, false, 2, "saved-animal", "grazer");
    ASSERT_NE(animal, nullptr);
    runScript("calls.animalInit = lastInit == 'saved-animal' and 1 or 0");
    EXPECT_EQ(calls("humanInit"), 1);
    EXPECT_EQ(calls("animalInit"), 1);
}

// The creation itself (the merge's and the loader's) still stops on a kind it cannot make; a
// request is refused before it gets there (above).
TEST_F(GameMapTest, anUnknownConfigurationNameStopsWithItsName) {
    EXPECT_STOPS_LOGGING(
        QNL::createHuman(D3DXVECTOR3(5.0f, 0.0f, 5.0f), true, 3, std::string(), "NoSuchKind"),
        "human not found [NoSuchKind]");
}

TEST_F(GameMapTest, theDeathPassStartsDyingForItsCausesAndRemovesTheDeadOnce) {
    auto house = makeHouse(10.0f, 10.0f);
    house->maxAnimals = 5;
    auto homeless = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    auto housed = makeAnimal(grazer, 6.0f, 5.0f, 5, true);
    housed->setHouse(house.get());
    auto wild = makeAnimal(deer, 7.0f, 5.0f, 5, true);
    auto citizen = makeCitizen(&walker, 8.0f, 5.0f);
    auto old = makeAnimal(grazer, 9.0f, 5.0f, 5, true);
    old->setHouse(house.get());
    old->setAge(old->getDeadAge());
    for (const auto& a : {homeless, housed, wild, old})
        map().insertAnimal(a);
    map().insertHuman(citizen);

    map().removeLiveObjects();
    EXPECT_TRUE(homeless->isDieingTask()) << "a domestic animal without a home";
    EXPECT_FALSE(housed->isDieingTask());
    EXPECT_FALSE(wild->isDieingTask()) << "wild animals have no home to lose";
    EXPECT_FALSE(citizen->isDieingTask());
    EXPECT_TRUE(old->isDieingTask()) << "exactly at its dead age";

    // Dead without the die status: dying again (a no-op while it dies), not removed.
    citizen->setHealth(0);
    map().removeLiveObjects();
    EXPECT_TRUE(citizen->isDieingTask());
    EXPECT_EQ(map().getCitizens().size(), 1u);
    EXPECT_EQ(calls("onLiveObjectDie"), 0);
    citizen->initDieStatus();
    map().removeLiveObjects();
    map().removeLiveObjects();
    EXPECT_TRUE(map().getCitizens().empty());
    EXPECT_EQ(calls("onLiveObjectDie"), 1);
    EXPECT_EQ(calls("dieArgs"), 1) << "the map's method gets the map and the dead object";
    EXPECT_EQ(map().getHuman(citizen->getUID()), nullptr) << "a removed object is no longer found";
}

TEST_F(GameMapTest, aDyingObjectStaysOnTheMapUntilItsDyingTaskIsOver) {
    auto stable = makeHouse(10.0f, 10.0f);
    auto goat = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    goat->setHouse(stable.get());
    map().insertAnimal(goat);
    goat->setHealth(0);
    map().removeLiveObjects();
    ASSERT_TRUE(goat->isDieingTask());
    // The die animation (one second) has begun.
    goat->execCurrTask(100);
    ASSERT_TRUE(goat->hasDyingTaskRun());
    for (int pass = 0; pass < 3; ++pass) {
        map().removeLiveObjects();
        EXPECT_EQ(map().getDomesticAnimals().size(), 1u) << pass;
    }
    EXPECT_EQ(calls("onLiveObjectDie"), 0);
    goat->getSkeleton()->update(1.1f);
    goat->execCurrTask(100);
    ASSERT_TRUE(goat->isDieStatus());
    map().removeLiveObjects();
    EXPECT_TRUE(map().getDomesticAnimals().empty());
    EXPECT_EQ(calls("onLiveObjectDie"), 1);
}

TEST_F(GameMapTest, theDieScriptMaySpawnAndPickWhileTheDeadAreTakenOut) {
    // Each callback takes a list's mutex: the pass holds none of them while it calls out.
    runScript("function GameMap:onLiveObjectDie(o)\n"
              "  local m = getGameMap()\n"
              "  m:spawnAnimal('grazer', D3DXVECTOR3(6, 0, 6), 2)\n"
              "  m:spawnHuman('Walker', D3DXVECTOR3(7, 0, 6), true, 20)\n"
              "  m:hitTest(D3DXVECTOR3(0, 1, 40), D3DXVECTOR3(60, 1, 40), true, false)\n"
              "  calls.onLiveObjectDie = (calls.onLiveObjectDie or 0) + 1\n"
              "end");
    auto stable = makeHouse(10.0f, 10.0f);
    auto goat = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    goat->setHouse(stable.get());
    auto citizen = makeCitizen(&walker, 8.0f, 5.0f);
    map().insertAnimal(goat);
    map().insertHuman(citizen);
    for (LiveObject* dead : std::initializer_list<LiveObject*>{goat.get(), citizen.get()}) {
        dead->setHealth(0);
        dead->initDieStatus();
    }
    map().removeLiveObjects();
    EXPECT_EQ(calls("onLiveObjectDie"), 2);
    EXPECT_TRUE(map().getDomesticAnimals().empty());
    EXPECT_TRUE(map().getCitizens().empty());
    map().addNewLiveObjects();
    EXPECT_EQ(map().getDomesticAnimals().size(), 2u) << "one spawned by each callback";
    EXPECT_EQ(map().getCitizens().size(), 2u);
}

} // namespace

namespace {

TEST_F(GameMapTest, scriptsGetNilForUnknownOrRemovedObjectsAndOffMapRequestsComeToNothing) {
    auto stable = makeHouse(10.0f, 10.0f);
    auto goat = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    goat->setHouse(stable.get());
    map().insertAnimal(goat);
    const std::string uid = std::to_string(goat->getUID());
    runScript("local m = getGameMap()\n"
              "if m:getAnimal(" + uid + ") ~= nil then calls.found = 1 end\n"
              "if m:getHuman(" + uid + ") == nil and m:getWorker(2000000000) == nil then calls.noHuman = 1 end\n"
              "if m:getBuilding(0) == nil and m:getAnimal(0) == nil then calls.noBuilding = 1 end\n"
              "calls.queued = m:createLiveObjectOnUpdate(1, 'grazer', true, 2, D3DXVECTOR3(900, 0, -900), 0, false)"
              " == 'grazer' and 1 or 0\n");
    EXPECT_EQ(calls("found"), 1);
    EXPECT_EQ(calls("noHuman"), 1);
    EXPECT_EQ(calls("noBuilding"), 1);
    EXPECT_EQ(calls("queued"), 1);
    map().addNewLiveObjects();
    EXPECT_TRUE(takeEvents().empty()) << "nothing can stand off the map";
    EXPECT_EQ(map().getDomesticAnimals().size(), 1u);

    goat->setHealth(0);
    goat->initDieStatus();
    map().removeLiveObjects();
    runScript("if getGameMap():getAnimal(" + uid + ") == nil then calls.gone = 1 end");
    EXPECT_EQ(calls("gone"), 1);
    map().removeLiveObjects();
    EXPECT_EQ(calls("onLiveObjectDie"), 1) << "a removed object is not removed again";
}

} // namespace

TEST_F(GameMapTest, theEnemyStrangerIsTheNearestLivingFreeEnemyWithinTheRadius) {
    auto citizen = makeCitizen(&walker, 5.0f, 5.0f);
    map().insertHuman(citizen);
    EXPECT_EQ(map().findEnemyStranger(citizen.get(), citizen->getPos(), 50.0f), nullptr) << "no strangers";

    HumanConfig peaceful = stranger;
    peaceful.name = "Pilgrim";
    stranger.isEnemy = true;
    auto far = makeCitizen(&stranger, 9.0f, 5.0f);
    auto nearReserved = makeCitizen(&stranger, 6.0f, 5.0f);
    auto nearPeaceful = makeCitizen(&peaceful, 6.0f, 5.0f);
    auto nearDead = makeCitizen(&stranger, 6.0f, 5.0f);
    for (const auto& s : {far, nearReserved, nearPeaceful, nearDead})
        map().insertHuman(s);
    ASSERT_TRUE(nearReserved->reserve());
    nearDead->setHealth(0);
    EXPECT_EQ(map().findEnemyStranger(citizen.get(), citizen->getPos(), 5.0f), far.get());
    EXPECT_EQ(map().findEnemyStranger(citizen.get(), citizen->getPos(), 3.9f), nullptr) << "outside the radius";

    // On equal distance the later stranger in the list wins.
    auto twin = makeCitizen(&stranger, 9.0f, 5.0f);
    map().insertHuman(twin);
    ASSERT_EQ(map().getStrangers().back(), twin);
    EXPECT_EQ(map().findEnemyStranger(citizen.get(), citizen->getPos(), 5.0f), twin.get());
}

TEST_F(GameMapTest, aRandomNavmeshPointIsTheCentreWhenNothingIsFound) {
    const D3DXVECTOR3 point = map().findNavmeshRandomPoint(D3DXVECTOR2(-100.0f, -100.0f), 2.0f, 16);
    EXPECT_FLOAT_EQ(point.x, -100.0f);
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    EXPECT_FLOAT_EQ(point.z, -100.0f);
}
