// The map's world operations for scripts and the step: profession counts, house comfort and
// caches, supply notices, user maps, technologies, child relocation, loot and piles, the
// transport hand-over, shared pivots and the threat and resource searches.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/CraftConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/ui/WindowLogs.h>
#include <game/world/ResourceOut.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>

using namespace QNL;
using namespace QNL::livetest;

namespace {

BuildingConfig worldApiKind(const std::string& name, int32_t type) {
    BuildingConfig config;
    config.name = name;
    config.setType(type);
    return config;
}

// The dying task's saved reason of a living object; empty when it is not dying.
std::string dyingReason(LiveObject& object) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("w");
    object.save(node);
    const pugi::xml_node task =
        document.find_node([](const pugi::xml_node& n) { return !n.attribute("log").empty(); });
    return task ? task.attribute("log").as_string() : std::string();
}

class MapWorldQueriesTest : public LiveWorldTest {
protected:
    MapWorldQueriesTest() {
        GameConfig* config = GameConfig::getInstance();
        for (const char* name : {"meat", "hide", "bread"}) {
            ResourceConfig resource;
            resource.name = name;
            resources[name] = resource;
        }
        resources["bread"].food = 3000000;
        config->resourceCfgs = &resources;
        AnimalConfig boar = makeKind("boar", "WildAnimal", true);
        boar.resourceOut = {{"hide", 3}, {"meat", 2}};
        boar.hunterPriority = 5;
        animals["boar"] = boar;
        config->animalCfgs = &animals;
        child = walkerKind();
        child.teenAge = 12;
        humans["Walker"] = child;
        config->humanCfgs = &humans;
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 5.0f);
        hut.haveDoor = true;
        std::srand(11);
    }

    ~MapWorldQueriesTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->resourceCfgs = nullptr;
        config->animalCfgs = nullptr;
        config->humanCfgs = nullptr;
        config->technologyCfgs = nullptr;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    std::shared_ptr<Human> addCitizen(float x, float y, uint8_t age = 20) {
        auto citizen = makeCitizen(&humans["Walker"], x, y, age);
        map().insertHuman(citizen);
        return citizen;
    }

    // A built building of the kind over the cells x0..x1, y0..y1, with places for inhabitants.
    std::shared_ptr<LiveTestBuilding> addBuilding(const BuildingConfig* kind, int x0, int y0, int x1, int y1,
                                                  uint32_t places = 0) {
        auto building = makeHouse((x0 + x1 + 1) * 0.5f, (y0 + y1 + 1) * 0.5f, kind);
        building->setCellArea(x0, y0, x1, y1);
        building->maxWorkerCount = places;
        return building;
    }

    ResourceCfgs resources;
    AnimalCfgs animals;
    HumanCfgs humans;
    HumanConfig child;
    BuildingConfig hut = worldApiKind("Hut", House);
    // A house without a door: a child moved there is refused.
    BuildingConfig shed = worldApiKind("Shed", House);
    BuildingConfig lodge = worldApiKind("Lodge", Work);
};

// --- profession counts and script flags ---

TEST_F(MapWorldQueriesTest, professionCountsTakeGrownCitizensOnlyAndKeepTheirEntries) {
    auto carpenter = addCitizen(5, 5);
    auto jobless = addCitizen(6, 5);
    auto young = addCitizen(7, 5, 8);
    carpenter->setWorkRole("carpenter");
    young->setWorkRole("carpenter");
    map().refreshProfessionalCounts();
    EXPECT_EQ(map().getProfessionalCount("carpenter"), 1);
    EXPECT_EQ(map().getUnemployedCount(), 1);
    carpenter->setWorkRole("");
    map().refreshProfessionalCounts();
    EXPECT_EQ(map().getProfessionalCount("carpenter"), 0);
    EXPECT_EQ(map().getProfessionalCount("smith"), 0);
    EXPECT_EQ(map().getUnemployedCount(), 2);
    (void)jobless;
}

TEST_F(MapWorldQueriesTest, activeQuestsAreTrueOnlyForABooleanTrue) {
    const struct {
        const char* answer;
        bool expected;
    } cases[] = {{"true", true}, {"false", false}, {"1", false}, {"nil", false}, {"'yes'", false}};
    for (const auto& c : cases) {
        runScript(std::string("function GameMap:hasActiveQuests() return ") + c.answer + " end");
        EXPECT_EQ(map().hasActiveQuests(), c.expected) << c.answer;
    }
}

TEST_F(MapWorldQueriesTest, bridgesHandTheirValuesToTheMapScript) {
    runScript(R"(
        function GameMap:updateGUI(s) bridged = 'gui ' .. string.format('%.3f', s) end
        function GameMap:onActionProcess(t) bridged = 'action ' .. t end
        function GameMap:onCreateLevel(created) bridged = 'level ' .. tostring(created) end
    )");
    const auto bridged = [] {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "bridged");
        const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    };
    map().updateGUI(16);
    EXPECT_EQ(bridged(), "gui 0.016");
    map().onActionProcess(7);
    EXPECT_EQ(bridged(), "action 7");
    map().onCreateLevel(true);
    EXPECT_EQ(bridged(), "level true");
}

TEST_F(MapWorldQueriesTest, scriptsReachTheQueriesThroughTheMapClass) {
    auto shed = addBuilding(&lodge, 20, 20, 21, 21);
    addCitizen(5, 5)->setWorkRole("carpenter");
    map().refreshProfessionalCounts();
    runScript(R"(
        local m = getGameMap()
        m:addSharedPivot('Work_1', D3DXVECTOR3(12, 0, 10), D3DXVECTOR3(0, 0, 0))
        answer = table.concat({
            m:getProfessionalCount('carpenter'), m:getUnemployedCount(),
            tostring(m:isTechnologyLearned('axes')), tostring(m:getStorageByUID(999999) == nil),
            #m:getBuildings(), #m:getWorkers(), #m:getAnimals(),
            #m:findBuildings(D3DXVECTOR2(20, 20), 5), #m:getPivotsInRadius(D3DXVECTOR3(10, 0, 10), 3, 'Work_'),
            tostring(m:removeSharedPivot('Work_1', D3DXVECTOR3(12, 0, 10)))}, ',')
    )");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    lua_getglobal(L, "answer");
    ASSERT_TRUE(lua_isstring(L, -1));
    EXPECT_STREQ(lua_tostring(L, -1), "1,0,false,true,1,1,0,1,1,true");
    lua_pop(L, 1);
    (void)shed;
}

TEST_F(MapWorldQueriesTest, theHeatMapStaysOnWhileARegistrationIsLeft) {
    map().regConsumptionHeatMap(true);
    map().regConsumptionHeatMap(true);
    map().regConsumptionHeatMap(false);
    EXPECT_TRUE(map().isConsumptionHeatMapEnabled());
    map().regConsumptionHeatMap(false);
    EXPECT_FALSE(map().isConsumptionHeatMapEnabled());
}

// --- house comfort and caches ---

TEST_F(MapWorldQueriesTest, aHouseGetsTheHappinessOfTheDecorationsWhoseReachTouchesItsEdges) {
    BuildingConfig statue = worldApiKind("Statue", Decorate);
    statue.actionRadius = 3.0f;
    statue.happiness = 4;
    BuildingConfig fountain = worldApiKind("Fountain", Decorate);
    fountain.actionRadius = 2.0f;
    fountain.happiness = 7;
    auto near = addBuilding(&hut, 10, 10, 11, 11);
    auto big = addBuilding(&hut, 30, 30, 49, 49);
    auto far = addBuilding(&hut, 2, 40, 3, 41);
    far->mapHappiness = 9;
    addBuilding(&statue, 14, 10, 14, 10);   // 2.5 from the near hut's edge x = 12
    addBuilding(&fountain, 10, 14, 10, 14); // 2.5 from its edge y = 12: beyond its reach 2
    addBuilding(&fountain, 39, 39, 39, 39); // inside the big hut, no edge line within 2
    EXPECT_FALSE(map().housesHappinessFlag);
    map().onBuildingStateChanged(map().getBuildings().back().get(), BUILDING_BUILT, BUILDING_BUILT);
    EXPECT_TRUE(map().housesHappinessFlag) << "built to built still asks for the refresh";
    for (const GameEvent& e : EventSystem::getInstance()->takeAll())
        EXPECT_NE(e.id, 43u) << "no state change, no event";
    map().updateHousesHappiness(0);
    EXPECT_EQ(near->mapHappiness, 4);
    EXPECT_EQ(big->mapHappiness, 0);
    EXPECT_EQ(far->mapHappiness, 0) << "a bonus no decoration gives any more";
    EXPECT_FALSE(map().housesHappinessFlag);
}

TEST_F(MapWorldQueriesTest, aHouseKeepsOneCacheUntilItIsGoneAndThenGetsANewOne) {
    auto house = addBuilding(&hut, 10, 10, 11, 11);
    const ObjectUID uid = house->getUID();
    HouseDataCache* first = map().getHouseDataCache(house.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(map().getHouseDataCache(house.get()), first);
    map().removeBuilding(house.get());
    house.reset();
    map().refreshHouseDataCaches();
    EXPECT_EQ(map().getHouseDataCacheCount(), 0u);
    auto again = std::make_shared<LiveTestBuilding>(&hut);
    again->setUID(uid);
    HouseDataCache* second = map().getHouseDataCache(again.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getHouse(), again);
}

// --- supply notices ---

TEST_F(MapWorldQueriesTest, lowFoodIsToldOncePerFallAndALoadedStateTellsNothing) {
    WindowLogs logs;
    const BuildingConfig store = worldApiKind("Barn", Storage);
    auto barn = addBuilding(&store, 10, 10, 11, 11);
    addCitizen(5, 5);
    const auto foodNotices = [] {
        int count = 0;
        for (const GameEvent& e : EventSystem::getInstance()->takeAll())
            count += e.id == 20 && e.text == "food";
        return count;
    };
    map().updateNotifier(1000);
    EXPECT_EQ(foodNotices(), 1);
    ASSERT_EQ(logs.entries().size(), 2u) << "food and tools";
    EXPECT_EQ(logs.entries()[0].kind, 4);
    EXPECT_EQ(logs.entries()[0].colour, 2);
    map().updateNotifier(1000);
    EXPECT_EQ(foodNotices(), 0) << "still low";
    ASSERT_TRUE(barn->deposit({{"bread", 30}}));
    map().updateNotifier(1000);
    ASSERT_TRUE(barn->retrieveResource("bread", 30));
    map().updateNotifier(1000);
    EXPECT_EQ(foodNotices(), 1) << "fell again";
    pugi::xml_document document;
    pugi::xml_node level = document.append_child("level");
    map().saveNotifiers(level);
    map().getNotifierFood().set(false);
    map().loadNotifiers(level);
    map().updateNotifier(1000);
    EXPECT_EQ(foodNotices(), 0) << "the saved state was low already";
}

// --- user maps ---

TEST_F(MapWorldQueriesTest, userMapsAreSharedByNameAndAnEleventhIsNilWithOneWarning) {
    std::vector<uint8_t>* grass = map().createUserMap("grassHeight");
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->size(), 64u * 64u);
    (*grass)[5] = 9;
    EXPECT_EQ(map().createUserMap("grassHeight"), grass);
    EXPECT_EQ((*map().getUserMap("grassHeight"))[5], 9);
    EXPECT_EQ(map().getUserMap("never"), nullptr);
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(map().createUserMap("script" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(map().createUserMap("script9"), nullptr);
    EXPECT_EQ(map().createUserMap("script0"), map().getUserMap("script0")) << "a known name still answers";
    const auto messages = testsupport::logMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "ERROR! Too map user maps [10], max 10 (script9)"), 1);
    EXPECT_EQ(map().getUserMap("script9"), nullptr);
}

TEST_F(MapWorldQueriesTest, withoutALandscapeThereIsNoUserMap) {
    map().releaseLandscape();
    EXPECT_EQ(map().createUserMap("grassHeight"), nullptr);
    EXPECT_EQ(map().getUserMap("grassHeight"), nullptr);
    EXPECT_TRUE(map().getGrassHeightMap().empty());
}

// --- technologies ---

TEST_F(MapWorldQueriesTest, technologyBonusesAreTheProductsOfTheLearnedConfiguredOnes) {
    TechnologyCfgs technologies;
    technologies["axes"].bonuses = {1.0f, 1.0f, 1.5f, 1.0f, 1.0f, 1.0f};
    technologies["saws"].bonuses = {1.0f, 1.2f, 2.0f, 1.0f, 1.0f, 1.0f};
    GameConfig::getInstance()->technologyCfgs = &technologies;
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(map().getTechnologiesBonus(i), 1.0f);
    map().setTechnologyLearned("axes");
    map().setTechnologyLearned("saws");
    map().setTechnologyLearned("axes");
    map().setTechnologyLearned("magic");
    EXPECT_FLOAT_EQ(map().getTechnologiesBonus(2), 3.0f);
    EXPECT_FLOAT_EQ(map().getTechnologiesBonus(1), 1.2f);
    EXPECT_TRUE(map().isTechnologyLearned("magic"));
    map().resetTechnologiesBonuses();
    EXPECT_FLOAT_EQ(map().getTechnologiesBonus(2), 1.0f);
    EXPECT_TRUE(map().isTechnologyLearned("axes"));
    map().updateTechnologiesBonuses();
    EXPECT_FLOAT_EQ(map().getTechnologiesBonus(2), 3.0f);
}

// --- child relocation ---

TEST_F(MapWorldQueriesTest, aChildIsQueuedOnceAndOnlyAChild) {
    auto young = addCitizen(5, 5, 6);
    auto teen = addCitizen(6, 5, 12);
    EXPECT_TRUE(map().relocateChild(young.get(), nullptr));
    EXPECT_FALSE(map().relocateChild(young.get(), nullptr));
    EXPECT_FALSE(map().relocateChild(teen.get(), nullptr));
    EXPECT_FALSE(map().relocateChild(nullptr, nullptr));
    EXPECT_EQ(map().getChildRelocationCount(), 1u);
}

TEST_F(MapWorldQueriesTest, aChildMovesToTheLeastCrowdedHouseWithRoomOrDies) {
    const struct {
        const char* name;
        uint32_t placesA, placesB;
        bool avoidB;
        int home; // 0 none (dies), 1 house A, 2 house B
    } cases[] = {
        {"the emptier house", 3, 3, false, 2},
        {"every house full", 1, 0, false, 0},
        {"the avoided house was the only one with room", 1, 3, true, 0},
        {"the fuller house when the emptier has no places", 3, 0, false, 1},
    };
    for (const auto& c : cases) {
        auto a = addBuilding(&hut, 10, 10, 11, 11, c.placesA);
        auto b = addBuilding(&hut, 20, 10, 21, 11, c.placesB);
        auto lodger = addCitizen(10, 12);
        lodger->setHouse(a.get());
        auto young = addCitizen(30, 30, 5);
        ASSERT_TRUE(map().relocateChild(young.get(), c.avoidB ? b.get() : nullptr)) << c.name;
        map().realRelocateChild();
        EXPECT_EQ(map().getChildRelocationCount(), 0u);
        const Building* expected = c.home == 1 ? a.get() : c.home == 2 ? b.get() : nullptr;
        if (expected) {
            EXPECT_EQ(young->getHouse(), expected) << c.name;
            EXPECT_FALSE(young->isDieingTask()) << c.name;
        } else {
            EXPECT_TRUE(young->isDieingTask()) << c.name;
            EXPECT_EQ(dyingReason(*young), "@log_die_reloc@") << c.name;
            EXPECT_FALSE(young->isVisible()) << c.name;
        }
        young->clearAllTasks();
        young->dropHouse();
        lodger->dropHouse();
        map().removeBuilding(a.get());
        map().removeBuilding(b.get());
    }
}

// A house that refuses the child still moves it there before the next is tried: it leaves its
// home on the way, and when no house takes it in it keeps the last door and home. The first,
// doorless house is the emptiest; every case ends in the second.
TEST_F(MapWorldQueriesTest, aRefusedChildGoesOnToTheNextHouseOrDiesAtTheLastOne) {
    const struct {
        const char* name;
        bool secondHasDoor;
        bool childLivesInSecond; // with one lodger, in a house of two places
        bool dies;
    } cases[] = {
        {"the next house takes it", true, false, false},
        {"no house takes it", false, false, true},
        {"its full home takes it back once it left", true, true, false},
    };
    for (const auto& c : cases) {
        auto first = addBuilding(&shed, 10, 10, 11, 11, 3);
        auto second =
            addBuilding(c.secondHasDoor ? &hut : &shed, 20, 10, 21, 11, c.childLivesInSecond ? 2 : 3);
        auto lodger = addCitizen(20, 12);
        lodger->setHouse(second.get());
        auto young = addCitizen(30, 30, 5);
        if (c.childLivesInSecond)
            young->setHouse(second.get());
        ASSERT_TRUE(map().relocateChild(young.get(), nullptr)) << c.name;
        map().realRelocateChild();
        EXPECT_EQ(young->getHouse(), second.get()) << c.name;
        EXPECT_EQ(young->isDieingTask(), c.dies) << c.name;
        EXPECT_EQ(first->getWorkerCount(), 0u) << c.name;
        EXPECT_EQ(second->getWorkerCount(), 2u) << c.name;
        D3DXVECTOR3 door;
        ASSERT_TRUE(second->getDoorPosition(second->getPos(), door)) << c.name;
        EXPECT_NEAR(young->getPos().x, door.x, 1e-3f) << c.name;
        EXPECT_NEAR(young->getPos().y, door.z, 1e-3f) << c.name;
        young->clearAllTasks();
        young->dropHouse();
        lodger->dropHouse();
        map().removeBuilding(first.get());
        map().removeBuilding(second.get());
    }
}

TEST_F(MapWorldQueriesTest, theSecondChildOfAStepSeesTheHousesTheFirstLeftAndJoined) {
    auto a = addBuilding(&hut, 10, 10, 11, 11, 3);
    auto b = addBuilding(&hut, 20, 10, 21, 11, 3);
    auto lodgerA = addCitizen(10, 12);
    auto lodgerB = addCitizen(20, 12);
    lodgerA->setHouse(a.get());
    lodgerB->setHouse(b.get());
    auto first = addCitizen(30, 30, 5);
    auto second = addCitizen(31, 30, 5);
    first->setHouse(b.get());
    ASSERT_TRUE(map().relocateChild(first.get(), nullptr));
    ASSERT_TRUE(map().relocateChild(second.get(), nullptr));
    map().realRelocateChild();
    // The first left B (two inhabitants) for A (one); then B is the emptier.
    EXPECT_EQ(first->getHouse(), a.get());
    EXPECT_EQ(second->getHouse(), b.get());
    EXPECT_EQ(a->getWorkerCount(), 2u);
    EXPECT_EQ(b->getWorkerCount(), 2u);
    for (const auto& citizen : {first, second, lodgerA, lodgerB})
        citizen->dropHouse();
}

// --- loot and piles ---

TEST_F(MapWorldQueriesTest, lootMakesAPilePerEntryAndOnlyTheFirstGoesToTheHunter) {
    auto workplace = addBuilding(&lodge, 20, 20, 21, 21);
    workplace->maxWorkerCount = 2;
    auto hunter = addCitizen(10, 10);
    hunter->setWorkHouse(workplace.get());
    hunter->setWorkRole("hunter");
    ASSERT_EQ(hunter->getWorkHouse(), workplace.get());
    ASSERT_TRUE(workplace->deposit({{"meat", 4}}));
    map().createLoot(D3DXVECTOR2(12.0f, 12.0f), "boar", hunter->getUID(), workplace->getUID(), 0.2f);
    map().addQueuedResourceOuts();
    const auto& piles = map().getResourceOuts();
    ASSERT_EQ(piles.size(), 2u);
    EXPECT_EQ(piles[0]->getResourceCount("hide"), 1u) << "3 x 0.2 is still 1";
    EXPECT_EQ(piles[1]->getResourceCount("meat"), 1u);
    for (const auto& pile : piles)
        EXPECT_EQ(pile->holderUID, workplace->getUID());
    EXPECT_EQ(map().getHolderTransportStorage(hunter->getUID()), piles[0]);
    EXPECT_EQ(workplace->getResourceCount("meat"), 4u) << "the lodge keeps its goods";
    workplace->retrieveResource("meat", 4);
    map().createLoot(D3DXVECTOR2(12.0f, 12.0f), "boar", 999999, 0, 2.0f);
    map().addQueuedResourceOuts();
    ASSERT_EQ(piles.size(), 4u);
    EXPECT_EQ(piles[2]->getResourceCount("hide"), 6u);
    EXPECT_EQ(map().freeResourceOuts, (std::vector<ObjectUID>{piles[2]->getUID(), piles[3]->getUID()}))
        << "no hunter among the citizens: every pile is free";
    EXPECT_TRUE(workplace->isStorageEmpty());
}

TEST_F(MapWorldQueriesTest, lootAmountsAreAtLeastOneAndAtMostTheLargestCount) {
    constexpr unsigned most = std::numeric_limits<uint32_t>::max();
    const struct {
        float factor;
        unsigned hide, meat;
    } cases[] = {
        {std::nanf(""), 1, 1},
        {-std::numeric_limits<float>::infinity(), 1, 1},
        {0.0f, 1, 1},
        {1e9f, 3000000000u, 2000000000u},
        {2e9f, most, 4000000000u},
        {1e20f, most, most},
        {std::numeric_limits<float>::infinity(), most, most},
    };
    for (const auto& c : cases) {
        const size_t before = map().getResourceOuts().size();
        map().createLoot(D3DXVECTOR2(12.0f, 12.0f), "boar", 999999, 0, c.factor);
        map().addQueuedResourceOuts();
        const auto& piles = map().getResourceOuts();
        ASSERT_EQ(piles.size(), before + 2) << c.factor;
        EXPECT_EQ(piles[before]->getResourceCount("hide"), c.hide) << c.factor;
        EXPECT_EQ(piles[before + 1]->getResourceCount("meat"), c.meat) << c.factor;
    }
    auto pen = addBuilding(&lodge, 20, 20, 21, 21);
    map().createLootInBuilding("boar", pen->getUID(), std::nanf(""));
    EXPECT_EQ(pen->getResourceCount("hide"), 1u);
    EXPECT_EQ(pen->getResourceCount("meat"), 1u);
}

TEST_F(MapWorldQueriesTest, lootInABuildingIsScaledAndDeposited) {
    auto pen = addBuilding(&lodge, 20, 20, 21, 21);
    map().createLootInBuilding("boar", pen->getUID(), 2.6f);
    EXPECT_EQ(pen->getResourceCount("hide"), 7u);
    EXPECT_EQ(pen->getResourceCount("meat"), 5u);
    map().createLootInBuilding("boar", 999999, 1.0f);
}

TEST_F(MapWorldQueriesTest, pilesOfOneResourceAndTheStorageLookup) {
    map().createResourceOut(D3DXVECTOR2(12.0f, 12.0f), "hide", 0, 0);
    map().createResourceOut(D3DXVECTOR2(12.0f, 12.0f), "", 3, 0);
    map().addQueuedResourceOuts();
    EXPECT_TRUE(map().getResourceOuts().empty());
    map().createResourceOut(D3DXVECTOR2(12.0f, 12.0f), "hide", 3, 0);
    map().addQueuedResourceOuts();
    ASSERT_EQ(map().getResourceOuts().size(), 1u);
    const std::shared_ptr<ResourceOut> pile = map().getResourceOuts().front();
    auto shed = addBuilding(&lodge, 20, 20, 21, 21);
    EXPECT_EQ(map().getStorageByUID(pile->getUID()), pile.get());
    EXPECT_EQ(map().getStorageByUID(shed->getUID()), shed.get());
    EXPECT_EQ(map().getStorageByUID(999999), nullptr);
}

TEST_F(MapWorldQueriesTest, aScriptsWrongNameDoesNothingWithOneWarningInsteadOfStopping) {
    auto pen = addBuilding(&lodge, 20, 20, 21, 21);
    const struct {
        const char* name;
        std::function<void()> call;
        const char* warning;
    } cases[] = {
        {"pile", [&] { map().createResourceOut(D3DXVECTOR2(12.0f, 12.0f), "gold", 3, 0); },
         "resource not found [gold]"},
        {"loot", [&] { map().createLoot(D3DXVECTOR2(12.0f, 12.0f), "dragon", 0, 0, 1.0f); },
         "animal not found [dragon]"},
        {"loot in a building", [&] { map().createLootInBuilding("griffin", pen->getUID(), 1.0f); },
         "animal not found [griffin]"},
        {"barn with", [&] {
             EXPECT_EQ(map().getNearestBarnWithRes(nullptr, D3DXVECTOR2(5.0f, 5.0f), 50.0f, "silver", false), nullptr);
         },
         "resource not found [silver]"},
        {"barn to deposit", [&] {
             EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, D3DXVECTOR2(5.0f, 5.0f), "tin", 2, nullptr, false),
                       nullptr);
         },
         "resource not found [tin]"},
    };
    for (const auto& c : cases) {
        c.call();
        const auto messages = testsupport::logMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.warning), 1) << c.name;
    }
    map().addQueuedResourceOuts();
    EXPECT_TRUE(map().getResourceOuts().empty());
    EXPECT_TRUE(pen->isStorageEmpty());
}

TEST_F(MapWorldQueriesTest, takingAPileIsAllowedWhenQueuedOrUnreserved) {
    map().freeResourceOuts.clear();
    EXPECT_TRUE(map().pushFreeResourceOut(5, false));
    EXPECT_TRUE(map().pushFreeResourceOut(6, false));
    EXPECT_FALSE(map().pushFreeResourceOut(6, true)) << "queued: not moved";
    EXPECT_TRUE(map().pushFreeResourceOut(7, true));
    EXPECT_EQ(map().freeResourceOuts, (std::vector<ObjectUID>{7, 5, 6}));
    map().reserveHolderTransportStorage(5, 41);
    map().reserveHolderTransportStorage(8, 42);
    EXPECT_TRUE(map().takeFreeResourceOut(5)) << "queued and reserved";
    EXPECT_EQ(map().freeResourceOuts, (std::vector<ObjectUID>{7, 6}));
    EXPECT_FALSE(map().takeFreeResourceOut(8)) << "only reserved";
    EXPECT_TRUE(map().takeFreeResourceOut(9)) << "neither";
    EXPECT_EQ(map().freeResourceOuts, (std::vector<ObjectUID>{7, 6}));
}

// --- shared pivots ---

TEST_F(MapWorldQueriesTest, sharedPivotsAreRemovedFirstMatchFirstWithinATenth) {
    const D3DXVECTOR3 at(10.0f, 1.0f, 10.0f);
    map().addSharedPivot("Fire_", at, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    map().addSharedPivot("Fire_", D3DXVECTOR3(10.02f, 1.0f, 10.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(map().removeSharedPivot("Fire_", D3DXVECTOR3(10.05f, 1.05f, 10.05f)));
    EXPECT_TRUE(map().removeSharedPivot("Fire_", D3DXVECTOR3(10.03f, 1.03f, 10.03f)));
    std::vector<Pivot> left = map().getPivotsInRadius(at, 1.0f, "");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].isDirection()) << "the second one stays";
    map().lockPivotsMutex();
    EXPECT_TRUE(map().removeSharedPivot("Fire_", D3DXVECTOR3(10.02f, 1.0f, 10.0f))) << "the lock is recursive";
    map().unlockPivotsMutex();
    EXPECT_TRUE(map().getPivotsInRadius(at, 1.0f, "").empty());
}

TEST_F(MapWorldQueriesTest, pivotSearchesMatchThePrefixWithinTheRadius) {
    const D3DXVECTOR3 at(10.0f, 0.0f, 10.0f);
    map().addSharedPivot("Work_1", D3DXVECTOR3(12.0f, 0.0f, 10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    map().addSharedPivot("Build_1", D3DXVECTOR3(11.0f, 0.0f, 10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    map().addSharedPivot("Work_2", D3DXVECTOR3(13.0f, 0.0f, 10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    const struct {
        const char* prefix;
        float radius;
        size_t found;
    } cases[] = {{"Work_", 2.0f, 1}, {"Work_", 3.0f, 2}, {"", 3.0f, 3}, {"Work_12", 5.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(map().getPivotsInRadius(at, c.radius, c.prefix).size(), c.found) << c.prefix << " " << c.radius;
}

// --- small queries ---

TEST_F(MapWorldQueriesTest, theFreeStableWithTheFewestAnimalsIsChosenAndAFullOneSkipped) {
    BuildingConfig stable = worldApiKind("Paddock", Stable);
    stable.profession = "stable";
    const AnimalConfig horse = makeKind("horse", "Livestock", false);
    const auto stableWith = [&](int x, uint32_t places, int animals) {
        auto building = addBuilding(&stable, x, 10, x + 1, 11);
        building->maxAnimals = places;
        for (int i = 0; i < animals; ++i) {
            auto animal = makeAnimal(horse, static_cast<float>(x), 14.0f);
            animal->setHouse(building.get());
            map().insertAnimal(animal);
        }
        return building;
    };
    auto full = stableWith(10, 1, 1);
    auto busy = stableWith(20, 4, 2);
    auto quiet = stableWith(30, 4, 1);
    ASSERT_EQ(full->getAnimalCount(), 1u);
    EXPECT_EQ(map().findFreeStable(), quiet.get());
    (void)busy;
}

TEST_F(MapWorldQueriesTest, aDepositOfNothingFindsNoBarn) {
    BuildingConfig store = worldApiKind("Barn", Storage);
    store.storageClass = resources["hide"].getStorageClass();
    addBuilding(&store, 10, 10, 11, 11);
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, D3DXVECTOR2(5.0f, 5.0f), "hide", 0, nullptr, false), nullptr);
    EXPECT_EQ(map().findBarnToDeposit(nullptr, D3DXVECTOR2(5.0f, 5.0f), {{"", 2}}, nullptr, false), nullptr);
}

// --- threats ---

TEST_F(MapWorldQueriesTest, theMostDangerousEnemyCountsItsKindAndTheHazardOfItsBlock) {
    HumanConfig raider = walkerKind();
    raider.isEnemy = true;
    raider.isCitizen = false;
    auto guard = addCitizen(32, 32);
    auto enemy = makeCitizen(&raider, 33.0f, 32.0f);
    map().insertHuman(enemy);
    auto boar = makeAnimal(animals["boar"], 20.0f, 32.0f);
    map().insertAnimal(boar);
    const AnimalConfig cow = makeKind("cow", "Livestock", false);
    auto tame = makeAnimal(cow, 32.0f, 33.0f);
    map().getPathAgentManager()->updateGrid();
    const D3DXVECTOR3 here(32.0f, 0.0f, 32.0f);
    EXPECT_EQ(map().findNearestDangerEnemy(here, 20.0f), enemy.get());
    EXPECT_EQ(map().findMostDangerEnemy(guard.get(), here, 20.0f), enemy.get()) << "10 against 5";
    map().initUpkeepGrids(64);
    map().getHazardMap()[static_cast<size_t>(32 / 4) * 16 + 20 / 4] = 20;
    EXPECT_EQ(map().findMostDangerEnemy(guard.get(), here, 20.0f), boar.get()) << "25 against 10";
    ASSERT_TRUE(boar->reserve());
    EXPECT_EQ(map().findMostDangerEnemy(guard.get(), here, 20.0f), enemy.get()) << "a reserved one is passed over";
    (void)tame;
}

// --- resource sources ---

// A tree kind of class 1 that ripens in 1,000 ms.
ResourceSourceConfig pineKind() {
    ResourceSourceConfig pine;
    pine.name = "pine";
    pine.resourceClass = 1;
    pine.growTime = 1000;
    pine.lifeTimeCoef = 1.0f;
    pine.prefabs.resize(1);
    pine.prefabs[0].prefab = L"models/tree/test.prefab";
    return pine;
}

TEST_F(MapWorldQueriesTest, resourceSourcesOfTheClassWithinTheRadiusThatNobodyRemoves) {
    ResourceSourceCfgs kinds;
    const ResourceSourceConfig pine = pineKind();
    ResourceSourceConfig grass = pine;
    grass.name = "grass";
    grass.resourceClass = 64;
    kinds["pine"] = pine;
    kinds["grass"] = grass;
    GameConfig::getInstance()->resourceSourceCfgs = &kinds;
    auto woodcutter = addCitizen(30, 30);
    const auto add = [](const ResourceSourceConfig& kind, float x, float y, uint32_t age) {
        GameResourceSource source(kind, age);
        source.setPos(x, y);
        GameMap::getInstance()->bigResourceGrid->addResource(source);
        return source.getUID();
    };
    const ObjectUID young = add(pine, 31.0f, 30.0f, 100);
    const ObjectUID edge = add(pine, 35.0f, 30.0f, 1000);
    add(grass, 30.0f, 31.0f, 1000);
    const ObjectUID worked = add(pine, 30.0f, 29.0f, 1000);
    ASSERT_TRUE(map().beginResourceRemove(worked));
    const auto uids = [](const std::vector<GameResourceSource*>& sources) {
        std::vector<ObjectUID> out;
        for (const GameResourceSource* source : sources)
            out.push_back(source->getUID());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(uids(map().findResourceSources(D3DXVECTOR2(30.0f, 30.0f), woodcutter.get(), 1, 5.0f)),
              (std::vector<ObjectUID>{young, edge}));
    GameResourceSource* nearest = map().findNearestResource(woodcutter.get(), 1, 5.0f, false);
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->getUID(), young);
    GameResourceSource* ripest = map().findNearestResource(woodcutter.get(), 1, 5.0f, true);
    ASSERT_NE(ripest, nullptr);
    EXPECT_EQ(ripest->getUID(), edge);
    map().endResourceRemove(worked, true);
    GameConfig::getInstance()->resourceSourceCfgs = nullptr;
}

TEST_F(MapWorldQueriesTest, aKindWithoutARipeAgeCountsAsJustRipeForTheRipestFirst) {
    ResourceSourceCfgs kinds;
    const ResourceSourceConfig pine = pineKind();
    // A coefficient below a sixteenth is stored as 0: its ripe age is 0.
    ResourceSourceConfig sedge = pine;
    sedge.name = "sedge";
    sedge.lifeTimeCoef = 0.03f;
    kinds["pine"] = pine;
    kinds["sedge"] = sedge;
    GameConfig::getInstance()->resourceSourceCfgs = &kinds;
    auto woodcutter = addCitizen(30, 30);
    ObjectUID ripest = 0;
    for (uint32_t k = 0; k < 20; ++k) {
        const bool zeroCoef = k % 2 == 0;
        // The pines' ratios are 0.1 to 0.9, and 1.5 for one; the sedges' life is 0 or more.
        const uint32_t age = zeroCoef ? (k % 4 == 0 ? 0u : 500u) : (k == 9 ? 1500u : 100u * (k / 2));
        GameResourceSource source(zeroCoef ? sedge : pine, age);
        source.setPos(28.0f + static_cast<float>(k % 5), 28.0f + static_cast<float>(k / 5));
        map().bigResourceGrid->addResource(source);
        if (k == 9)
            ripest = source.getUID();
    }
    GameResourceSource* found = map().findNearestResource(woodcutter.get(), 1, 5.0f, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getUID(), ripest);
    GameConfig::getInstance()->resourceSourceCfgs = nullptr;
}

} // namespace
