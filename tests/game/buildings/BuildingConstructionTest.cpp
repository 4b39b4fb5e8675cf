// Construction work and completion, the check of the delivered build resources, instant
// completion, the occupants sent out, and the upgrade, demolition, damage and repair paths of
// a building with a script class that counts its callbacks.
#include "game/buildings/Building.h"
#include "game/buildings/BuildingGround.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/HumanConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/script/MapQueries.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowLogs.h"

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace {

const char* constructScript = R"(
    calls = {}
    progress = {}
    local function count(key) calls[key] = (calls[key] or 0) + 1 end
    local probe = regMeta('ConstructProbe', Building)
    -- onStateChange (2) and onBuildProgress (3)
    function probe:getFuncBitMask() return 4 + 8 end
    function probe:onStateChange() count('onStateChange') end
    function probe:onBuildProgress(p) count('onBuildProgress') progress[#progress + 1] = p end
)";

// Counts the model rebuilds that construction work asks for.
class ConstructModelProbe : public Building {
public:
    using Building::Building;
    void updateModel() override { ++modelUpdates; }
    int modelUpdates = 0;
};

class BuildingConstructionTest : public livetest::LiveWorldTest {
protected:
    BuildingConstructionTest() : LiveWorldTest(constructScript, 1) {
        kind.name = "Hut";
        kind.visibleName = "@hut@";
        kind.luaClass = "ConstructProbe";
        kind.type = Work;
        kind.buildTime = 100;
        kind.durability = 100;
        kind.capacity = 40;
        kind.buildResources = {{"A", 5}};
        child.teenAge = 10;
    }

    // The map's buildings use the test's kind: the map goes first.
    ~BuildingConstructionTest() override {
        releaseWorld();
        unlinkShippedConfig();
    }

    GameMap& map() { return *GameMap::getInstance(); }

    // A building of the kind in a state, filed in the map.
    std::shared_ptr<Building> constructPlace(unsigned int state, uint32_t flags = 0) {
        auto building = std::make_shared<Building>(&kind, D3DXVECTOR2(10.0f, 10.0f), 0, 1, 1, 0.0f);
        building->initBuilding();
        building->setState(state);
        if (flags)
            building->setFlag(flags);
        map().addBuilding(building);
        resetCalls();
        EventSystem::getInstance()->takeAll();
        return building;
    }

    float lastProgress() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        EXPECT_EQ(luaL_dostring(L, "return progress[#progress]"), 0);
        const float value = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return value;
    }

    void resetCalls() { runScript("calls = {} progress = {}"); }

    // The ids of the building events (10 to 15) posted since the last call.
    std::vector<int> constructEvents(std::vector<std::string>* texts = nullptr) {
        std::vector<int> ids;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            if (event.id >= 10 && event.id <= 15) {
                ids.push_back(event.id);
                if (texts)
                    texts->push_back(event.text);
            }
        return ids;
    }

    std::vector<std::u16string> logTexts() {
        std::vector<std::u16string> texts;
        for (const WindowLogs::Entry& entry : logs.entries())
            texts.push_back(entry.text);
        return texts;
    }

    static std::u16string constructU16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

    bool queuedForRemoval(const std::shared_ptr<Building>& building) {
        map().realRemoveBuildings();
        const auto& list = map().getBuildings();
        return std::find(list.begin(), list.end(), building) == list.end();
    }

    std::shared_ptr<Human> constructCitizen(uint8_t age) {
        auto citizen = std::make_shared<Human>(true, age, &child);
        return citizen;
    }

    BuildingConfig kind;
    HumanConfig child;
    WindowLogs logs;
};

TEST_F(BuildingConstructionTest, positiveWorkIsRefusedOutsideAnAcceptingConstruction) {
    const struct {
        unsigned int state;
        uint32_t flags;
    } cases[] = {{BUILDING_CONSTRUCTION, 0}, {BUILDING_BUILT, COMPLETE}, {BUILDING_DEMOLITION, COMPLETE},
                 {BUILDING_PLACED, COMPLETE}};
    for (const auto& c : cases) {
        auto building = constructPlace(c.state, c.flags);
        EXPECT_TRUE(building->build(5)) << c.state;
        EXPECT_EQ(building->buildWork, 0u) << c.state;
        EXPECT_EQ(calls("onBuildProgress"), 0) << c.state;
    }
}

TEST_F(BuildingConstructionTest, workCompletesOnceAtTheMaximumWithItsEventAndLogLine) {
    auto building = constructPlace(BUILDING_CONSTRUCTION, COMPLETE);
    EXPECT_FALSE(building->build(95));
    EXPECT_FLOAT_EQ(lastProgress(), 0.95f);
    EXPECT_EQ(building->getState(), BUILDING_CONSTRUCTION);
    EXPECT_TRUE(constructEvents().empty());

    EXPECT_TRUE(building->build(10));
    EXPECT_EQ(building->buildWork, 100u);
    EXPECT_EQ(building->durability, 100u);
    EXPECT_EQ(building->getState(), BUILDING_BUILT);
    EXPECT_EQ(building->getCapacity(), 40u);
    EXPECT_EQ(calls("onStateChange"), 1);
    std::vector<std::string> texts;
    EXPECT_EQ(constructEvents(&texts), std::vector<int>{10});
    EXPECT_EQ(texts, std::vector<std::string>{"Hut"});
    EXPECT_EQ(logTexts(), std::vector<std::u16string>{constructU16(localize("@hut@") + localize("@log_bld_build@"))});

    // Built: further work is refused without a second completion.
    EXPECT_TRUE(building->build(10));
    EXPECT_EQ(calls("onStateChange"), 1);
    EXPECT_TRUE(constructEvents().empty());
}

TEST_F(BuildingConstructionTest, theBuildPercentOfAScriptsWorkIsHeldToTheUnsignedRange) {
    const struct {
        uint32_t work;
        uint32_t percent;
    } cases[] = {{0, 0}, {50, 50}, {100, 100}, {1000, 1000}, {UINT32_MAX, UINT32_MAX}};
    auto building = constructPlace(BUILDING_CONSTRUCTION, COMPLETE);
    for (const auto& c : cases) {
        building->setBuildTime(c.work);
        EXPECT_EQ(building->getBuildPercent(), c.percent) << c.work;
    }
}

TEST_F(BuildingConstructionTest, aFinishedRoadIsHandedToTheMapWithItsOwnEvent) {
    kind.type = Road;
    const struct {
        uint32_t flags;
        int event;
        const char* key;
    } cases[] = {{COMPLETE, 14, "@log_road_build@"}, {COMPLETE | REMOVED, 15, "@log_road_dstr@"}};
    for (const auto& c : cases) {
        auto road = constructPlace(BUILDING_CONSTRUCTION, c.flags);
        EXPECT_TRUE(road->build(100));
        EXPECT_EQ(constructEvents(), std::vector<int>{c.event});
        EXPECT_EQ(logTexts().back(), constructU16(localize(c.key)));
        EXPECT_EQ(road->getCapacity(), ResourceStorage::defaultCapacity);
        EXPECT_TRUE(queuedForRemoval(road));
    }
}

TEST_F(BuildingConstructionTest, theModelIsRebuiltOnlyWhenTheWorkCrossesAPrefabStep) {
    kind.prefabSteps = {L"a", L"b", L"c"};
    auto building = std::make_shared<ConstructModelProbe>(&kind, D3DXVECTOR2(10.0f, 10.0f), 0, 1, 1, 0.0f);
    building->initBuilding();
    building->setState(BUILDING_DEMOLITION);
    building->buildWork = 100;
    // Steps of 50: 100 -> 70 crosses one boundary, 70 -> 55 none, 55 -> 45 one.
    const struct {
        int32_t work;
        int updates;
    } steps[] = {{-30, 1}, {-15, 1}, {-10, 2}};
    for (const auto& s : steps) {
        building->build(s.work);
        EXPECT_EQ(building->modelUpdates, s.updates) << s.work;
    }
}

TEST_F(BuildingConstructionTest, anUpgradeOfAHarbourCompletesWithoutTheLogLine) {
    auto building = constructPlace(BUILDING_CONSTRUCTION, COMPLETE);
    building->setFlag(UPGRADE_PENDING);
    EXPECT_TRUE(building->build(100));
    EXPECT_EQ(constructEvents(), std::vector<int>{10});
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(BuildingConstructionTest, negativeWorkEmptiesTheWorkAndRemovesTheBuildingOnce) {
    const int32_t works[] = {-10, 0, INT32_MIN};
    for (const int32_t work : works) {
        auto building = constructPlace(BUILDING_CONSTRUCTION);
        building->buildWork = work == 0 ? 0 : 3;
        EXPECT_TRUE(building->build(work)) << work;
        EXPECT_EQ(building->buildWork, 0u) << work;
        EXPECT_TRUE(building->hasFlag(WORKED)) << work;
        EXPECT_EQ(calls("onBuildProgress"), 1) << work;
        EXPECT_EQ(constructEvents(), std::vector<int>{12}) << work;
        EXPECT_TRUE(queuedForRemoval(building)) << work;
        // Handed over already: more negative work outside a demolition is dropped.
        EXPECT_TRUE(building->build(-1)) << work;
        EXPECT_EQ(calls("onBuildProgress"), 1) << work;
        EXPECT_TRUE(constructEvents().empty()) << work;
    }
    EXPECT_EQ(logTexts().size(), 3u);
    EXPECT_EQ(logTexts().front(), constructU16(localize("@log_bld_destr@")));

    // A building that no shared reference holds (a tool's preview) is on no list to leave.
    Building loose(&kind, D3DXVECTOR2(4.0f, 4.0f), 0, 1, 1, 0.0f);
    loose.initBuilding();
    loose.setState(BUILDING_CONSTRUCTION);
    EXPECT_TRUE(loose.build(-1));
    EXPECT_TRUE(loose.hasFlag(WORKED));
}

TEST_F(BuildingConstructionTest, demolitionWorkAboveZeroGoesOnAndAPausedBuildingTakesNothing) {
    auto building = constructPlace(BUILDING_DEMOLITION, COMPLETE);
    building->buildWork = 50;
    EXPECT_FALSE(building->build(-20));
    EXPECT_EQ(building->buildWork, 30u);
    EXPECT_FLOAT_EQ(lastProgress(), 0.3f);
    building->setPause(true);
    EXPECT_TRUE(building->isPaused());
    EXPECT_FALSE(building->build(-40));
    EXPECT_EQ(building->buildWork, 30u);
    building->setPause(false);
    EXPECT_TRUE(building->build(-40));
    EXPECT_EQ(building->buildWork, 0u);
    EXPECT_EQ(constructEvents(), std::vector<int>{12});
}

TEST_F(BuildingConstructionTest, theMapHandsTheSummedWorkToTheBuildingOnce) {
    auto building = constructPlace(BUILDING_CONSTRUCTION, COMPLETE);
    EXPECT_TRUE(building->addBuildWork(5.9f));
    building->addBuildWork(7.0f);
    map().applyBuildWork();
    EXPECT_EQ(building->buildWork, 12u);
    EXPECT_EQ(calls("onBuildProgress"), 1);
    map().applyBuildWork();
    EXPECT_EQ(calls("onBuildProgress"), 1);
    // A script's huge or invalid number stays in range: the work is clamped at the maximum.
    building->addBuildWork(1e12f);
    building->addBuildWork(std::nanf(""));
    map().applyBuildWork();
    EXPECT_EQ(building->getState(), BUILDING_BUILT);
    EXPECT_EQ(building->buildWork, 100u);
}

TEST_F(BuildingConstructionTest, constructionStartsOnlyWithExactlyTheRequiredResources) {
    const struct {
        ResourceList stored;
        bool starts;
    } cases[] = {
        {{{"A", 5}, {"B", 0}}, true},
        {{{"A", 5}, {"B", 1}}, false},
        {{{"A", 4}}, false},
        {{{"A", 6}}, false},
    };
    for (const auto& c : cases) {
        auto building = constructPlace(BUILDING_CONSTRUCTION);
        building->createResourceBuildArea(D3DXVECTOR3(0.0f, 0.0f, -2.0f), 2, 1, 1, 5, true, 0.0f, 0.0f);
        for (const auto& entry : c.stored)
            building->setResourceCount(entry.first, entry.second);
        building->checkBuildResources();
        EXPECT_EQ(building->hasFlag(COMPLETE), c.starts);
        // The materials' piles go with the delivered materials.
        EXPECT_EQ(building->getMaterialsGroup() == nullptr, c.starts);
        EXPECT_EQ(building->buildWork, c.starts ? 1u : 0u);
        EXPECT_EQ(building->isStorageEmpty(), c.starts);
    }
    auto reserved = constructPlace(BUILDING_CONSTRUCTION);
    reserved->setResourceCount("A", 5);
    reserved->appendPutReservation("A", 1);
    reserved->checkBuildResources();
    EXPECT_FALSE(reserved->hasFlag(COMPLETE));
    reserved->appendPutReservation("A", -1);
    reserved->appendPickReservation("A", -1);
    reserved->checkBuildResources();
    EXPECT_FALSE(reserved->hasFlag(COMPLETE));
}

TEST_F(BuildingConstructionTest, instantCompletionLeavesABuiltBuildingWithoutEventsOrLogLines) {
    auto building = constructPlace(BUILDING_CONSTRUCTION);
    const int32_t groundCells[4] = {0, 0, 1, 1};
    building->ground = new BuildingGround(0.0f, L"ground.dds", groundCells);
    building->createResourceBuildArea(D3DXVECTOR3(0.0f, 0.0f, -2.0f), 2, 1, 1, 5, true, 0.0f, 0.0f);
    building->setResourceCount("A", 3);
    EXPECT_TRUE(building->instantlyBuild());
    EXPECT_EQ(building->getMaterialsGroup(), nullptr);
    EXPECT_EQ(building->getState(), BUILDING_BUILT);
    EXPECT_EQ(building->buildWork, 100u);
    EXPECT_EQ(building->durability, 100u);
    EXPECT_EQ(building->ground, nullptr);
    EXPECT_TRUE(building->isStorageEmpty());
    EXPECT_TRUE(building->hasFlag(COMPLETE));
    EXPECT_EQ(calls("onStateChange"), 1);
    EXPECT_TRUE(constructEvents().empty());
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(BuildingConstructionTest, sendingOutWorkersClearsTheirReferencesAndRelocatesChildren) {
    kind.type = House;
    auto house = constructPlace(BUILDING_BUILT);
    auto adult = constructCitizen(30);
    auto young = constructCitizen(5);
    adult->setHouse(house.get());
    young->setHouse(house.get());
    young->setInsideBuilding(house.get());
    ASSERT_EQ(house->getWorkerCount(), 2u);
    house->removeAllWorkers();
    EXPECT_EQ(house->getWorkerCount(), 0u);
    EXPECT_EQ(adult->getHouse(), nullptr);
    EXPECT_EQ(young->getHouse(), nullptr);
    EXPECT_EQ(adult->getTasksCount(), 0u);
    EXPECT_EQ(young->getTasksCount(), 1u);
    // The queued task takes the child out of the building.
    young->execCurrTask(0);
    EXPECT_FALSE(young->isInside());
    EXPECT_EQ(young->getTasksCount(), 0u);
    ASSERT_EQ(map().childRelocations.size(), 1u);
    EXPECT_EQ(map().childRelocations.front().first, young->getUID());

    kind.type = Work;
    auto workshop = constructPlace(BUILDING_BUILT);
    workshop->maxWorkerCount = 1;
    adult->setWorkHouse(workshop.get());
    auto visitor = constructCitizen(30);
    workshop->addVisitor(visitor.get());
    workshop->addAnimal(visitor.get());
    ASSERT_EQ(workshop->getWorkerCount(), 1u);
    workshop->setPause(true);
    EXPECT_EQ(adult->getWorkHouse(), nullptr);
    EXPECT_EQ(workshop->getWorkerCount(), 0u);
    workshop->removeAllVisitors();
    workshop->removeAllAnimals();
    EXPECT_EQ(workshop->getVisitorCount(), 0u);
    EXPECT_EQ(workshop->getAnimalCount(), 0u);
}

TEST_F(BuildingConstructionTest, sendingOutVisitorsEndsTheirVisits) {
    kind.visitorsMax = 2;
    auto inn = constructPlace(BUILDING_BUILT, COMPLETE);
    auto first = constructCitizen(30);
    auto second = constructCitizen(30);
    ASSERT_TRUE(first->setVisitHouse(inn.get()));
    ASSERT_TRUE(second->setVisitHouse(inn.get()));
    inn->removeAllVisitors();
    EXPECT_EQ(inn->getVisitorCount(), 0u);
    EXPECT_EQ(first->getVisitHouse(), nullptr);
    EXPECT_EQ(second->getVisitHouse(), nullptr);
    EXPECT_EQ(first->getTasksCount(), 0u) << "visitors get no exit task";
}

// The ways a building leaves the map or stops taking deliveries.
TEST_F(BuildingConstructionTest, pilesWaitingForABuildingAreFreedWhenItIsRemovedRuinedDemolishedOrUpgraded) {
    kind.upgrade = "Hall";
    const struct {
        const char* name;
        unsigned int state;
        uint32_t flags;
        void (*act)(Building&);
    } cases[] = {
        {"work down to nothing", BUILDING_CONSTRUCTION, 0, [](Building& b) { b.build(-1); }},
        {"unbuilt site removed", BUILDING_CONSTRUCTION, 0, [](Building& b) { b.startDestroy(); }},
        {"demolition started", BUILDING_BUILT, COMPLETE, [](Building& b) { b.startDestroy(); }},
        {"ruined", BUILDING_BUILT, COMPLETE, [](Building& b) { b.applyDamage(1000); }},
        {"upgrade started", BUILDING_BUILT, COMPLETE, [](Building& b) { b.StartUpgrade(); }},
    };
    ObjectUID pile = 500;
    for (const auto& c : cases) {
        auto building = constructPlace(c.state, c.flags);
        building->buildWork = c.state == BUILDING_BUILT ? 100 : 0;
        building->durability = 100;
        building->addWaitingStorage(++pile);
        map().freeResourceOuts.clear();
        c.act(*building);
        EXPECT_TRUE(building->getWaitingStorages().empty()) << c.name;
        EXPECT_EQ(map().freeResourceOuts, std::vector<ObjectUID>{pile}) << c.name;
    }
}

TEST_F(BuildingConstructionTest,
       theConstructionGroundFadesOutWhenTheBuildingIsFinishedOrItsDemolitionStarts) {
    const struct {
        const char* name;
        int32_t type;
        unsigned int state;
        void (*act)(Building&);
    } cases[] = {
        {"finished", Work, BUILDING_CONSTRUCTION, [](Building& b) { b.build(100); }},
        {"finished road", Road, BUILDING_CONSTRUCTION, [](Building& b) { b.build(100); }},
        {"demolition", Work, BUILDING_BUILT, [](Building& b) { b.startDestroy(); }},
    };
    const int32_t groundCells[4] = {9, 9, 11, 11};
    for (const auto& c : cases) {
        kind.type = c.type;
        auto building = constructPlace(c.state, COMPLETE);
        building->buildWork = c.state == BUILDING_BUILT ? 100 : 0;
        building->ground = new BuildingGround(0.0f, L"ground.dds", groundCells);
        c.act(*building);
        ASSERT_NE(building->ground, nullptr) << c.name;
        EXPECT_EQ(building->ground->getFadeSpeed(), -BuildingGround::fadeInSpeed) << c.name;
    }
}

TEST_F(BuildingConstructionTest, everyWayToBuiltPaintsTheKindsGroundTextureUnderTheArea) {
    kind.buildingNumTexture = 3;
    kind.upgrade = "Hall";
    kind.buildResources.clear();
    const struct {
        const char* name;
        unsigned int state;
        uint32_t flags;
        void (*act)(Building&);
    } cases[] = {
        {"work completed", BUILDING_CONSTRUCTION, COMPLETE, [](Building& b) { b.build(100); }},
        {"instantly built", BUILDING_CONSTRUCTION, 0, [](Building& b) { b.instantlyBuild(); }},
        {"a script's build percent", BUILDING_CONSTRUCTION, 0, [](Building& b) { b.setBuildPercent(100); }},
        {"upgrade cancelled", BUILDING_BUILT, COMPLETE,
         [](Building& b) {
             b.StartUpgrade();
             b.startDestroy();
         }},
    };
    const int32_t land = 64;
    for (const auto& c : cases) {
        map().setGroundLayer(0, 0, land - 1, land - 1, 0);
        auto building = constructPlace(c.state, c.flags);
        building->area = BuildingArea::fromCells(8, 8, 11, 11);
        c.act(*building);
        ASSERT_EQ(building->getState(), BUILDING_BUILT) << c.name;
        // The area's first row and column keep their texture.
        int painted = 0;
        for (int z = 0; z < land; ++z)
            for (int x = 0; x < land; ++x)
                if (map().getGroundLayer(x, z) == 3) {
                    ++painted;
                    EXPECT_TRUE(x >= 9 && x <= 11 && z >= 9 && z <= 11) << c.name << " " << x << "," << z;
                }
        EXPECT_EQ(painted, 9) << c.name;
    }
}

TEST_F(BuildingConstructionTest, anUpgradeCarriesTheStoredResourcesAndStartsAsAConstruction) {
    kind.upgrade = "Hall";
    // Nothing is required while an upgrade is taken down.
    kind.buildResources.clear();
    auto building = constructPlace(BUILDING_BUILT, COMPLETE);
    building->setResourceCount("A", 12);
    building->setResourceCount("B", 0);
    building->setResourceCount("C", 3);
    building->StartUpgrade();
    EXPECT_EQ(building->getWorkMode("upgrade_inv"), "A|12,C|3");
    EXPECT_TRUE(building->isStorageEmpty());
    EXPECT_EQ(building->getState(), BUILDING_CONSTRUCTION);
    EXPECT_TRUE(building->hasFlag(UPGRADING));
    EXPECT_FALSE(building->hasFlag(COMPLETE));
    EXPECT_EQ(map().getConstructionQueue().back(), building->getUID());
    EXPECT_EQ(calls("onStateChange"), 1);
    EXPECT_EQ(constructEvents(), std::vector<int>{13});
    EXPECT_EQ(logTexts(), std::vector<std::u16string>{constructU16(localize("@hut@") + localize("@log_bld_start_upgrd@"))});

    // Cancelled: the building is built again with its old inventory once its storage is empty.
    EXPECT_FALSE(building->startDestroy());
    EXPECT_FALSE(building->hasFlag(UPGRADING));
    EXPECT_EQ(building->getState(), BUILDING_BUILT);
    EXPECT_FALSE(building->hasFlag(REVERTING));
    EXPECT_EQ(building->getResourceCount("A"), 12u);
    EXPECT_EQ(building->getResourceCount("C"), 3u);
    EXPECT_EQ(building->getWorkMode("upgrade_inv"), "");
}

TEST_F(BuildingConstructionTest, anUpgradeIsRefusedWithAnimalsAndWithoutAnUpgrade) {
    kind.upgrade = "Hall";
    kind.typeFlags = BUILDING_FLAG_HARBOR;
    auto building = constructPlace(BUILDING_BUILT, COMPLETE);
    auto animal = constructCitizen(3);
    building->addAnimal(animal.get());
    building->StartUpgrade();
    EXPECT_EQ(building->getState(), BUILDING_BUILT);
    EXPECT_FALSE(building->hasFlag(UPGRADING));
    EXPECT_TRUE(building->hasFlag(UPGRADE_PENDING));
    EXPECT_EQ(logTexts(), std::vector<std::u16string>{constructU16(localize("@log_upgrade_with_animal@"))});

    kind.upgrade.clear();
    kind.typeFlags = 0;
    auto plain = constructPlace(BUILDING_BUILT, COMPLETE);
    plain->StartUpgrade();
    EXPECT_EQ(plain->getState(), BUILDING_BUILT);
    EXPECT_FALSE(plain->hasFlag(UPGRADING));
    plain->setWorkMode("upgrade_name", "Hall");
    plain->StartUpgrade();
    EXPECT_TRUE(plain->hasFlag(UPGRADING));
}

TEST_F(BuildingConstructionTest, theCarriedInventoryIsDepositedOnceAndAMalformedOneStops) {
    auto building = constructPlace(BUILDING_BUILT, COMPLETE);
    building->depositUpgradeInventory();
    EXPECT_TRUE(building->isStorageEmpty());
    building->setWorkMode("upgrade_inv", "A|12,C|3,A|2");
    building->depositUpgradeInventory();
    EXPECT_EQ(building->getResourceCount("A"), 2u);
    EXPECT_EQ(building->getResourceCount("C"), 3u);
    EXPECT_EQ(building->getWorkMode("upgrade_inv"), "");
    // Only a value no script could store reaches the stop.
    building->workModes["upgrade_inv"] = "A|1,B7";
    EXPECT_STOPS_LOGGING(building->depositUpgradeInventory(), "Error upgrd resorces in building: A|1,B7");
}

TEST_F(BuildingConstructionTest, aScriptsUnreadableCarriedInventoryIsRefusedAndTheUpgradeEndsWithTheOldOne) {
    openLogFile();
    const struct {
        const char* value;
        bool kept;
    } cases[] = {
        {"A|4", true}, {"", true}, {"A|1,B7", false}, {"junk", false}, {"A|x", false}, {"A|99999999999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto building = constructPlace(BUILDING_CONSTRUCTION, COMPLETE);
        building->setWorkMode("upgrade_inv", "C|3");
        building->setWorkMode("upgrade_inv", c.value);
        EXPECT_EQ(building->getWorkMode("upgrade_inv"), c.kept ? c.value : "C|3");
        if (!c.kept)
            EXPECT_TRUE(testsupport::logHas(std::string("ERROR! Building.setWorkMode [upgrade_inv] bad upgrade "
                                                        "inventory [") +
                                            c.value + "] for building [Hut]"));
        EXPECT_TRUE(building->build(100));
        EXPECT_EQ(building->getState(), BUILDING_BUILT);
        EXPECT_EQ(building->getResourceCount("A"), std::string(c.value) == "A|4" ? 4u : 0u);
        EXPECT_EQ(building->getResourceCount("C"), c.kept ? 0u : 3u);
    }
}

TEST_F(BuildingConstructionTest, aSiteWithNothingBuiltIsRemovedAtOnceOtherwiseDemolished) {
    auto empty = constructPlace(BUILDING_CONSTRUCTION);
    EXPECT_TRUE(empty->startDestroy());
    EXPECT_TRUE(empty->hasFlag(WORKED));
    EXPECT_EQ(constructEvents(), std::vector<int>{12});
    EXPECT_TRUE(queuedForRemoval(empty));
    EXPECT_EQ(logTexts().back(), constructU16(localize("@log_bld_destr@")));

    auto delivered = constructPlace(BUILDING_CONSTRUCTION);
    delivered->setResourceCount("A", 2);
    EXPECT_TRUE(delivered->startDestroy());
    EXPECT_EQ(delivered->getState(), BUILDING_DEMOLITION);
    EXPECT_FALSE(delivered->hasFlag(WORKED));
    EXPECT_EQ(constructEvents(), std::vector<int>{11});
    EXPECT_EQ(map().getConstructionQueue().back(), delivered->getUID());
    EXPECT_FALSE(delivered->startDestroy());
    // The last resource taken out finishes the demolition.
    EXPECT_TRUE(delivered->retrieve({{"A", 2}}));
    EXPECT_TRUE(delivered->hasFlag(WORKED));
    EXPECT_EQ(constructEvents(), std::vector<int>{12});

    auto built = constructPlace(BUILDING_BUILT, COMPLETE);
    built->buildWork = 100;
    EXPECT_TRUE(built->startDestroy());
    EXPECT_TRUE(built->hasFlag(DEMOLISH_ORDERED));
    EXPECT_EQ(built->getState(), BUILDING_DEMOLITION);
    EXPECT_EQ(constructEvents(), std::vector<int>{11});
}

TEST_F(BuildingConstructionTest, aBuiltPastureWithAnimalsOrABurningBuildingIsNotDemolished) {
    kind.profession = "pasture";
    auto pasture = constructPlace(BUILDING_BUILT, COMPLETE);
    auto animal = constructCitizen(3);
    pasture->addAnimal(animal.get());
    EXPECT_FALSE(pasture->startDestroy());
    EXPECT_EQ(pasture->getState(), BUILDING_BUILT);
    EXPECT_EQ(logTexts(), std::vector<std::u16string>{constructU16(localize("@log_destroy_with_animal@"))});

    kind.profession = "smith";
    auto smithy = constructPlace(BUILDING_BUILT, COMPLETE);
    smithy->buildWork = 100;
    smithy->addAnimal(animal.get());
    EXPECT_TRUE(smithy->startDestroy());
    EXPECT_EQ(smithy->getAnimalCount(), 0u);

    auto burning = constructPlace(BUILDING_BUILT, COMPLETE | BURNING);
    EXPECT_FALSE(burning->startDestroy());
    EXPECT_EQ(burning->getState(), BUILDING_BUILT);
}

TEST_F(BuildingConstructionTest, damageLowersTheDurabilityToARuinAndRepairRaisesItToTheMaximum) {
    auto building = constructPlace(BUILDING_BUILT, COMPLETE);
    building->durability = 100;
    const struct {
        uint32_t amount;
        uint32_t durability;
        int stateChanges;
    } steps[] = {{30, 70, 1}, {30, 40, 1}, {0, 40, 1}, {50, 0, 2}};
    for (const auto& s : steps) {
        building->applyDamage(s.amount);
        EXPECT_EQ(building->durability, s.durability) << s.amount;
        EXPECT_EQ(calls("onStateChange"), s.stateChanges) << s.amount;
    }
    EXPECT_EQ(building->getState(), BUILDING_RUIN);
    EXPECT_TRUE(building->hasFlag(RUINED));
    EXPECT_FALSE(building->isDamaged());

    auto burning = constructPlace(BUILDING_BUILT, COMPLETE | BURNING);
    burning->durability = 10;
    burning->applyDamage(20);
    EXPECT_TRUE(burning->hasFlag(BURNT));
    EXPECT_FALSE(burning->hasFlag(BURNING));
    EXPECT_FALSE(burning->hasFlag(RUINED));
    burning->repair(5);
    EXPECT_EQ(burning->durability, 0u);

    auto worn = constructPlace(BUILDING_BUILT, COMPLETE);
    worn->durability = 70;
    EXPECT_TRUE(worn->isDamaged());
    worn->repair(50);
    EXPECT_EQ(worn->durability, 100u);
    EXPECT_EQ(calls("onStateChange"), 1);
    worn->repair(5);
    EXPECT_EQ(calls("onStateChange"), 1);
    worn->repair(-5.0f);
    EXPECT_EQ(worn->durability, 100u);
    worn->durability = 70;
    worn->setFlag(BURNING);
    worn->repair(10);
    EXPECT_EQ(worn->durability, 70u);
}

TEST_F(BuildingConstructionTest, damageIsQueuedForTheMapUnlessTheKindIgnoresIt) {
    kind.damageIgnore = true;
    auto building = constructPlace(BUILDING_BUILT, COMPLETE);
    building->durability = 100;
    building->damage(10.0f, false);
    map().applyBuildingDamage();
    EXPECT_EQ(building->durability, 100u);
    building->damage(10.0f, true);
    building->damage(5.0f, true);
    map().applyBuildingDamage();
    EXPECT_EQ(building->durability, 85u);
    auto site = constructPlace(BUILDING_CONSTRUCTION);
    site->damage(10.0f, true);
    map().applyBuildingDamage();
    EXPECT_EQ(site->durability, 0u);
}

// The storage listener is a comparable member-function handler of the building itself.
TEST_F(BuildingConstructionTest, theStorageListenerIsTheBuildingsOwnHandler) {
    auto building = constructPlace(BUILDING_CONSTRUCTION);
    auto other = constructPlace(BUILDING_CONSTRUCTION);
    ASSERT_EQ(building->changeHandlers.size(), 1u);
    EXPECT_TRUE(building->changeHandlers[0]->equals(
        *makeResourceChangeHandler(building.get(), &Building::onStorageChanged)));
    EXPECT_FALSE(building->changeHandlers[0]->equals(*other->changeHandlers[0]));
    EXPECT_EQ(building->changeHandlers[0]->describe().rfind("FuncPtrClass(f=1, o=", 0), 0u);
}

// The constructor binds the building's own handlers to the post-exit and post-enter lists of
// its state machine; the enter and exit lists stay empty.
TEST_F(BuildingConstructionTest, theStateMachineCallsTheBuildingsOwnHandlers) {
    auto building = constructPlace(BUILDING_CONSTRUCTION);
    EXPECT_TRUE(building->globalExit[0].handlers.empty());
    EXPECT_TRUE(building->globalEnter[0].handlers.empty());
    ASSERT_EQ(building->globalExit[1].handlers.size(), 1u);
    // After the game object's own post-enter handler.
    ASSERT_EQ(building->globalEnter[1].handlers.size(), 2u);
    EXPECT_TRUE(
        building->globalExit[1].handlers[0]->equals(*makeFuncPtr(building.get(), &Building::onStateExit)));
    EXPECT_TRUE(
        building->globalEnter[1].handlers[1]->equals(*makeFuncPtr(building.get(), &Building::onStateEnter)));
}

// Work and repair whose callbacks repair the building and report work on it: each call
// returns, on a thread of its own so that a hang fails the test.
TEST_F(BuildingConstructionTest, callbacksThatRepairOrBuildTheirOwnBuildingReturn) {
    runScript("function ConstructProbe:onStateChange() calls.onStateChange = (calls.onStateChange or 0) + 1 "
              "self:repair(1) self:build(1) end "
              "function ConstructProbe:onBuildProgress(p) calls.onBuildProgress = (calls.onBuildProgress or 0) + 1 "
              "self:repair(1) self:build(1) end");
    const struct {
        const char* name;
        unsigned int state;
        int32_t work;  // 0: a repair of 50 instead
        unsigned int stateAfter;
        int stateChanges;
        int progressCalls;
    } cases[] = {
        {"finishing work", BUILDING_CONSTRUCTION, 100, BUILDING_BUILT, 1, 1},
        {"work under way", BUILDING_CONSTRUCTION, 40, BUILDING_CONSTRUCTION, 0, 1},
        {"a whole repair", BUILDING_BUILT, 0, BUILDING_BUILT, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto building = constructPlace(c.state, COMPLETE);
        building->durability = 70;
        std::future<void> done = std::async(std::launch::async, [&] {
            if (c.work != 0)
                building->build(c.work);
            else
                building->repair(50);
        });
        test::expectBothFinish(done, done);
        EXPECT_EQ(building->getState(), c.stateAfter);
        EXPECT_EQ(building->durability, c.stateAfter == BUILDING_BUILT ? 100u : 70u);
        EXPECT_EQ(calls("onStateChange"), c.stateChanges);
        EXPECT_EQ(calls("onBuildProgress"), c.progressCalls);
    }
}

// The map's work on a building whose progress script is running, and a script thread that
// holds the state lock over a call that repairs that building: both finish.
TEST_F(BuildingConstructionTest, workWhoseScriptRunsAndARepairUnderTheStateLockBothFinish) {
    auto building = constructPlace(BUILDING_CONSTRUCTION, COMPLETE);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        luaPush(L, static_cast<const ILuaClass*>(building.get()));
        lua_setglobal(L, "site");
        lua_register(L, "rendezvous", test::ScriptRendezvous::call);
    }
    runScript("function ConstructProbe:onBuildProgress(p) rendezvous() end");
    // The state lock for the whole repair, taken while the progress script runs a native.
    const std::string repaired =
        test::workAndChunkUnderStateLock([&] { building->build(40); }, "site:repair(1) return 'repaired'");
    EXPECT_EQ(repaired, "repaired");
    EXPECT_EQ(building->buildWork, 40u);
}

} // namespace
