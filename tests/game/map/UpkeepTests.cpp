// The map's upkeep: the house caches and their pool, professions and relocation, the
// shortage notices, the hazard map, passability and islands, the building grids' rectangle
// update and the building paths (real ways over the map's built navigation).
#include "tests/game/world/LiveWorldTestSupport.h"

#include <Navigation/QuadTreeMapQueryManager.h>
#include <Navigation/QuadTreePath.h>

#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>
#include <game/map/HouseDataCachePool.h>
#include <game/terrain/BuildingPlaceGrid.h>
#include <game/terrain/BuildingWaysGrid.h>
#include <game/render/Landscape.h>

#include <pugixml.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Food units of one bread: 3000 satiety units at unitCalorySatiety 1000.
constexpr uint32_t upkeepBreadFood = 3000000;

void upkeepSetParam(const char* name, float value) {
    GameParams& params = GameConfig::getInstance()->params;
    const auto& names = GameParams::floatNames;
    const auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end()) << name;
    params.floatValues[static_cast<size_t>(it - names.begin())] = value;
}

// The length of the whole search's way between two points of the map's built navigation;
// -1 when there is none.
float upkeepWayLength(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    QuadTreePathQuery* query = pool->getQuery();
    QuadTreePath path(GameMap::getInstance()->getQuadTree(), from, to, nullptr);
    const bool found = path.findPath(query, false, 0.0f);
    pool->freeQuery(query);
    return found ? path.getLength() : -1.0f;
}

// The length of the whole search's way from the house's door to the other building's door,
// each door taken toward the other building; -1 when there is none.
float upkeepDoorWayLength(const Building& house, const Building& other) {
    D3DXVECTOR3 from, to;
    if (!house.getDoorPosition(other.getPos(), from) || !other.getDoorPosition(house.getPos(), to))
        return -1.0f;
    return upkeepWayLength(D3DXVECTOR2(from.x, from.z), D3DXVECTOR2(to.x, to.z));
}

// Builds the map's navigation over passable cells (the test landscape's own are not) with a
// wall of blocked cells along y = 20 from x = 0 to lastX (none for a negative lastX).
void upkeepBuildNavigation(int lastX) {
    GameMap* map = GameMap::getInstance();
    const int cells = static_cast<int>(map->getLandSize()) - 1;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            map->setCellPassability(x, y, !(y == 20 && x <= lastX));
    map->getPathfinder()->build();
}

BuildingConfig upkeepKind(const std::string& name, int32_t type, const std::string& profession = std::string()) {
    BuildingConfig config;
    config.name = name;
    config.profession = profession;
    config.setType(type);
    return config;
}

class UpkeepTest : public LiveWorldTest {
protected:
    UpkeepTest() {
        ResourceConfig bread;
        bread.name = "bread";
        bread.food = upkeepBreadFood;
        bread.warm = 0;
        ResourceConfig wood;
        wood.name = "wood";
        wood.fireTime = 20000;
        wood.warm = 7;
        ResourceConfig axe;
        axe.name = "axe";
        axe.workBonus = 0.5f;
        ResourceConfig pie;
        pie.name = "pie";
        pie.food = 1000;
        pie.fireTime = 3000;
        resources = {{"bread", bread}, {"wood", wood}, {"axe", axe}, {"pie", pie}};
        GameConfig::getInstance()->resourceCfgs = &resources;
        upkeepSetParam("unitCalorySatiety", 1000.0f);
        upkeepSetParam("workerRelocationWorkCoeff", 1.0f);
        upkeepSetParam("workerRelocationBarnCoeff", 1.0f);
        upkeepSetParam("pathBuildingsRadiusMax", 100.0f);
        upkeepSetParam("pathBarnsRadiusMax", 100.0f);
        barn.housesBarn = true;
        grown = walkerKind();
        grown.teenAge = 10;
        humans["Walker"] = grown;
        GameConfig::getInstance()->humanCfgs = &humans;
        std::srand(7);
        map().createLandscape(64, 0, 0);
        testsupport::buildOpenNavigation();
        // The build queued every way cell: none is left waiting, as on a settled map.
        D3DXVECTOR2 min, max;
        while (map().getBuildingWaysGrid()->hasUpdatingCells())
            map().getBuildingWaysGrid()->getUpdatingCell(min, max);
    }

    ~UpkeepTest() override {
        GameConfig::getInstance()->resourceCfgs = nullptr;
        GameConfig::getInstance()->humanCfgs = nullptr;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    std::shared_ptr<LiveTestBuilding> addBuilding(const BuildingConfig* config, float x, float y, size_t places = 0) {
        auto building = makeHouse(x, y, config);
        building->setUID(nextUid++);
        building->maxWorkerCount = static_cast<uint32_t>(places);
        map().removeBuilding(building.get());
        map().addBuilding(building);
        return building;
    }

    std::shared_ptr<Human> addCitizen(float x, float y, uint8_t age = 20) {
        auto citizen = makeCitizen(&grown, x, y, age);
        map().insertHuman(citizen);
        return citizen;
    }

    std::vector<std::string> events20() {
        std::vector<std::string> out;
        for (const GameEvent& e : EventSystem::getInstance()->takeAll())
            if (e.id == 20)
                out.push_back(e.text);
        return out;
    }

    ResourceCfgs resources;
    HumanConfig grown;
    HumanCfgs humans;
    uint32_t nextUid = 100;
    BuildingConfig house = upkeepKind("Hut", House);
    BuildingConfig barn = upkeepKind("Barn", Storage);
    BuildingConfig lodge = upkeepKind("Lodge", Work, "hunter");
};

// --- the cache pool ---

TEST(HouseDataCachePool, cellsComeInAddressOrderFromMiBBlocksAndTheLastReleasedComesBackFirst) {
    HouseDataCachePool pool;
    EXPECT_FALSE(pool.memoryHolder().hasBlocks());
    auto* first = static_cast<unsigned char*>(pool.acquire());
    EXPECT_EQ(pool.memoryHolder().total(), 1048576u + MemoryHolder::kBlockHeaderSize);
    auto* second = static_cast<unsigned char*>(pool.acquire());
    EXPECT_EQ(second, first + sizeof(HouseDataCache));
    EXPECT_EQ(pool.inUse(), 2u);
    pool.release(first);
    EXPECT_EQ(pool.acquire(), first);
    const size_t perBlock = 1048576u / sizeof(HouseDataCache);
    for (size_t i = 2; i < perBlock; ++i)
        pool.acquire();
    EXPECT_EQ(pool.memoryHolder().total(), 1048576u + MemoryHolder::kBlockHeaderSize) << "one block so far";
    pool.acquire();
    EXPECT_EQ(pool.memoryHolder().total(), 2u * (1048576u + MemoryHolder::kBlockHeaderSize));
}

// --- house caches ---

TEST_F(UpkeepTest, aHouseCacheSumsFoodAndWarmthOncePerStepAndReadsZeroOnceTheHouseIsGone) {
    auto hut = addBuilding(&house, 10, 10, 4);
    ASSERT_TRUE(hut->deposit({{"bread", 5}, {"wood", 3}}));
    hut->appendPickReservation("bread", -2);
    const uint32_t cellsBefore = HouseDataCachePool::instance.inUse();
    HouseDataCache* cache = map().getHouseDataCache(hut.get());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(map().getHouseDataCache(hut.get()), cache);
    EXPECT_EQ(cache->getFood(), 3u * upkeepBreadFood) << "count plus pick reservation";
    EXPECT_EQ(cache->getWarm(), 3u * 7u);
    ASSERT_TRUE(hut->deposit({{"bread", 10}}));
    EXPECT_EQ(cache->getFood(), 3u * upkeepBreadFood) << "valid until the next step";
    map().refreshHouseDataCaches();
    EXPECT_EQ(cache->getFood(), 13u * upkeepBreadFood);

    map().removeBuilding(hut.get());
    hut.reset();
    EXPECT_EQ(cache->getFood(), 13u * upkeepBreadFood);
    map().refreshHouseDataCaches();
    EXPECT_EQ(map().getHouseDataCacheCount(), 0u);
    EXPECT_EQ(HouseDataCachePool::instance.inUse(), cellsBefore) << "the cell went back";
}

TEST_F(UpkeepTest, theCacheOfARemovedHouseReadsZeroUntilTheStepDropsIt) {
    auto hut = addBuilding(&house, 10, 10, 4);
    ASSERT_TRUE(hut->deposit({{"bread", 5}}));
    HouseDataCache* cache = map().getHouseDataCache(hut.get());
    map().refreshHouseDataCaches();
    map().removeBuilding(hut.get());
    hut.reset();
    EXPECT_EQ(cache->getFood(), 0u);
    EXPECT_EQ(cache->getWarm(), 0u);
}

TEST_F(UpkeepTest, scriptsChangeProfessionsAndReadHouseTotals) {
    auto hut = addBuilding(&house, 10, 10, 4);
    ASSERT_TRUE(hut->deposit({{"bread", 2}}));
    auto worker = addCitizen(5, 5);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    tolua_pushusertype(L, hut.get(), "Building");
    lua_setglobal(L, "hut");
    ASSERT_EQ(luaL_dostring(L, "local m = getGameMap()\n"
                               "ok = m:changeProfession('hunter', 1.7, nil)\n"
                               "food = m:getHouseDataCache(hut):getFood()\n"),
              0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "food");
    EXPECT_EQ(lua_tonumber(L, -1), 2.0 * upkeepBreadFood);
    lua_getglobal(L, "ok");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 2);
    EXPECT_EQ(worker->getWorkRole(), "hunter");
}

// --- professions ---

TEST_F(UpkeepTest, raisingFillsTheEmptiestBuildingsThenGivesTheRoleToJoblessAdults) {
    auto a = addBuilding(&lodge, 10, 10, 2);
    auto b = addBuilding(&lodge, 30, 10, 2);
    auto c = addBuilding(&lodge, 50, 10, 2);
    c->paused = true;
    std::vector<std::shared_ptr<Human>> people;
    for (int i = 0; i < 6; ++i)
        people.push_back(addCitizen(20.0f + i, 12.0f));
    auto child = addCitizen(22, 12, 8);
    EXPECT_TRUE(map().changeProfession("hunter", 5, nullptr));
    EXPECT_EQ(a->getWorkerCount(), 2u);
    EXPECT_EQ(b->getWorkerCount(), 2u);
    EXPECT_EQ(c->getWorkerCount(), 0u) << "paused";
    int holders = 0, homeless = 0;
    for (const auto& h : map().getCitizens())
        if (h->getWorkRole() == "hunter") {
            ++holders;
            homeless += h->getWorkHouse() ? 0 : 1;
        }
    EXPECT_EQ(holders, 5);
    EXPECT_EQ(homeless, 1);
    EXPECT_TRUE(child->getWorkRole().empty());

    // The same count changes nothing.
    map().changeProfession("hunter", 5, nullptr);
    EXPECT_EQ(a->getWorkerCount() + b->getWorkerCount(), 4u);
}

TEST_F(UpkeepTest, aBuildingPassedIsServedFirstAndLosesItsWorkersFirst) {
    auto a = addBuilding(&lodge, 10, 10, 3);
    auto b = addBuilding(&lodge, 30, 10, 2);
    for (int i = 0; i < 4; ++i)
        addCitizen(20.0f + i, 12.0f);
    map().changeProfession("hunter", 3, b.get());
    EXPECT_EQ(b->getWorkerCount(), 2u) << "first, then the emptiest";
    EXPECT_EQ(a->getWorkerCount(), 1u);
    map().changeProfession("hunter", 2, b.get());
    EXPECT_EQ(b->getWorkerCount(), 1u);
    map().changeProfession("hunter", 1, nullptr);
    EXPECT_EQ(a->getWorkerCount() + b->getWorkerCount(), 1u);
}

TEST_F(UpkeepTest, loweringTakesRoleHoldersWithoutWorkFirstThenFromTheFullestBuilding) {
    auto a = addBuilding(&lodge, 10, 10, 3);
    auto b = addBuilding(&lodge, 30, 10, 3);
    std::vector<std::shared_ptr<Human>> people;
    for (int i = 0; i < 5; ++i)
        people.push_back(addCitizen(20.0f + i, 12.0f));
    for (int i = 0; i < 3; ++i) {
        people[i]->setWorkRole("hunter");
        people[i]->setWorkHouse(i < 2 ? a.get() : b.get());
    }
    people[3]->setWorkRole("hunter");
    map().changeProfession("hunter", 3, nullptr);
    EXPECT_TRUE(people[3]->getWorkRole().empty()) << "no work house";
    EXPECT_EQ(a->getWorkerCount(), 2u);
    map().changeProfession("hunter", 2, nullptr);
    EXPECT_EQ(a->getWorkerCount(), 1u) << "the building with the most workers";
    EXPECT_EQ(b->getWorkerCount(), 1u);
    map().changeProfession("hunter", 0, nullptr);
    for (const auto& h : people)
        EXPECT_TRUE(h->getWorkRole().empty());
}

TEST_F(UpkeepTest, buildersWithoutConstructionAreJoblessAdultsWithoutWorkHouses) {
    auto site = addBuilding(&lodge, 10, 10, 2);
    auto a = addCitizen(20, 12);
    auto kid = addCitizen(21, 12, 12);
    map().changeProfession("builder", 2, nullptr);
    EXPECT_EQ(a->getWorkRole(), "builder");
    EXPECT_EQ(a->getWorkHouse(), nullptr);
    EXPECT_TRUE(kid->getWorkRole().empty()) << "below the adult age";
}

TEST_F(UpkeepTest, buildersGoToTheSitesOfTheConstructionQueueInItsOrder) {
    auto queued = addBuilding(&lodge, 10, 10, 2);
    auto unqueued = addBuilding(&lodge, 12, 10, 2);
    queued->setCurrentState(2);
    unqueued->setCurrentState(2);
    map().queueConstruction(queued->getUID(), false);
    auto a = addCitizen(11, 12);
    map().changeProfession("builder", 1, nullptr);
    EXPECT_EQ(a->getWorkRole(), "builder");
    EXPECT_EQ(a->getWorkHouse(), queued.get());
    EXPECT_EQ(unqueued->getWorkerCount(), 0u) << "not in the construction queue";
}

// --- relocation ---

TEST_F(UpkeepTest, aDueCitizenMovesToTheCheapestReachableHouseOrStaysWhenItsOwnIsCheapest) {
    auto work = addBuilding(&lodge, 50, 50, 5);
    auto far = addBuilding(&house, 5, 5, 4);
    auto near = addBuilding(&house, 48, 48, 4);
    auto blocked = addBuilding(&house, 50, 52, 4);
    blocked->accessIslands = {99};
    auto citizen = addCitizen(5, 5);
    citizen->setHouse(far.get());
    citizen->setWorkHouse(work.get());
    citizen->relocationTimer = -1;
    map().relocateHumans();
    map().relocateHumans();
    EXPECT_EQ(citizen->getHouse(), near.get()) << "the unreachable one is skipped";
    EXPECT_EQ(citizen->relocationTimer.load(), 1000);
    citizen->relocationTimer = -1;
    map().relocateHumans();
    map().relocateHumans();
    EXPECT_EQ(citizen->getHouse(), near.get());
}

TEST_F(UpkeepTest, aMoveInTheCursorPassCountsForTheCitizensVisitedAfterIt) {
    // Both live in a full house far from work; the empty near house takes one of them, and
    // then holds as many as the far one: the second stays.
    auto work = addBuilding(&lodge, 50, 50, 5);
    auto far = addBuilding(&house, 5, 5, 2);
    auto near = addBuilding(&house, 48, 48, 2);
    std::vector<std::shared_ptr<Human>> pair;
    for (int i = 0; i < 2; ++i) {
        pair.push_back(addCitizen(5, 5));
        pair.back()->setHouse(far.get());
        pair.back()->setWorkHouse(work.get());
        pair.back()->relocationTimer = -1;
    }
    map().relocateHumans();
    map().relocateHumans();
    EXPECT_EQ(pair[0]->relocationTimer.load(), 1000);
    EXPECT_EQ(pair[1]->relocationTimer.load(), 1000);
    EXPECT_EQ(near->getLivingCount(), 1u);
    EXPECT_EQ(far->getLivingCount(), 1u);
    EXPECT_NE(pair[0]->getHouse(), pair[1]->getHouse());
}

TEST_F(UpkeepTest, parentsOfSmallChildrenPregnantCitizensAndQueuedWaysKeepTheirHouses) {
    auto work = addBuilding(&lodge, 50, 50, 5);
    auto home = addBuilding(&house, 5, 5, 4);
    addBuilding(&house, 50, 48, 4);
    auto parent = addCitizen(5, 5);
    parent->setHouse(home.get());
    parent->setWorkHouse(work.get());
    for (int i = 0; i < 2; ++i)
        addCitizen(5, 5, 3)->setHouse(home.get());
    parent->relocationTimer = -1;
    map().relocateHumans();
    map().relocateHumans();
    EXPECT_EQ(parent->getHouse(), home.get());

    auto mother = addCitizen(6, 6);
    auto motherHome = addBuilding(&house, 6, 6, 4);
    mother->setHouse(motherHome.get());
    mother->setWorkHouse(work.get());
    mother->setChildbearingTimer(5000);
    mother->setChildbearingChance(1);
    mother->relocationTimer = -1;
    map().relocateHumans();
    map().relocateHumans();
    EXPECT_EQ(mother->getHouse(), motherHome.get());

    auto single = addCitizen(7, 7);
    single->setHouse(motherHome.get());
    single->setWorkHouse(work.get());
    single->relocationTimer = -1;
    map().getBuildingWaysGrid()->onCellChanged(0);
    map().relocateHumans();
    EXPECT_EQ(single->getHouse(), motherHome.get()) << "ways are being re-evaluated";
    EXPECT_EQ(single->relocationTimer.load(), -1);
}

TEST_F(UpkeepTest, relocationCostGrowsWithOccupancyAndFollowsTheWaysRecord) {
    auto work = addBuilding(&lodge, 20, 0, 5);
    auto hut = addBuilding(&house, 0, 0, 2);
    auto citizen = addCitizen(0, 0);
    citizen->setWorkHouse(work.get());
    // n = 1 of 2 at level 0.5: t = 1, b = 1.5; work 2 * 20 * b, barn 10000 * b.
    EXPECT_FLOAT_EQ(hut->getRelocationCost(citizen.get(), 0.5f), 1.5f * 40.0f + 1.5f * 10000.0f);
    addCitizen(0, 0)->setHouse(hut.get());
    // n = 2 of 2: t = 1.5, b = 2.
    EXPECT_FLOAT_EQ(hut->getRelocationCost(citizen.get(), 0.5f), 2.0f * 40.0f + 2.0f * 10000.0f);
    citizen->dropWorkHouse();
    EXPECT_FLOAT_EQ(hut->getRelocationCost(citizen.get(), 0.5f), 2.0f * 200.0f + 2.0f * 10000.0f);
}

// --- notices ---

TEST_F(UpkeepTest, noticesSwitchOnBelowTheLowerThresholdAndOffAboveTheHigherOnce) {
    map().updateNotifier(1000);
    EXPECT_EQ(events20(), std::vector<std::string>{"barn"}) << "no citizens: food and tools are never low";
    auto store = addBuilding(&barn, 10, 10);
    auto a = addCitizen(10, 12);
    auto b = addCitizen(11, 12);
    // Two citizens: 24000 food units needed while off.
    ASSERT_TRUE(store->deposit({{"bread", 8}}));
    map().updateNotifier(999);
    EXPECT_TRUE(events20().empty()) << "once a second";
    map().updateNotifier(1);
    EXPECT_EQ(events20(), (std::vector<std::string>{"tool"})) << "exactly at the threshold food is not low";
    EXPECT_FALSE(map().getNotifierFood().getState());
    EXPECT_FALSE(map().getNotifierBarn().getState());
    store->retrieveResource("bread", 1);
    map().updateNotifier(1000);
    EXPECT_EQ(events20(), (std::vector<std::string>{"food"}));
    // While on, food must reach ceil(12000 * 4 * 1.05) = 50400.
    ASSERT_TRUE(store->deposit({{"bread", 9}}));
    map().updateNotifier(1000);
    EXPECT_TRUE(map().getNotifierFood().getState());
    ASSERT_TRUE(store->deposit({{"bread", 1}}));
    map().updateNotifier(1000);
    EXPECT_FALSE(map().getNotifierFood().getState());
    EXPECT_TRUE(events20().empty()) << "switching off shows nothing";
    (void)a;
    (void)b;
}

// A mod's calory unit so small that the food units of the stores exceed every count: the total
// is held at the counter's top and food is plentiful, with no overflow.
TEST_F(UpkeepTest, aCaloryUnitFarBelowOneHoldsTheFoodTotalAtItsTop) {
    upkeepSetParam("unitCalorySatiety", 1.0e-30f);
    auto store = addBuilding(&barn, 10, 10);
    auto other = addBuilding(&barn, 14, 10);
    auto citizen = addCitizen(10, 12);
    ASSERT_TRUE(store->deposit({{"bread", 8}}));
    ASSERT_TRUE(other->deposit({{"bread", 8}}));
    citizen->setResourceCount("bread", 8);
    map().updateNotifier(1000);
    EXPECT_FALSE(map().getNotifierFood().getState());
}

TEST_F(UpkeepTest, heatAndToolsCountStoresAndInventoriesDifferently) {
    auto store = addBuilding(&barn, 10, 10);
    auto hut = addBuilding(&house, 20, 10, 2);
    auto citizen = addCitizen(10, 12);
    ASSERT_TRUE(store->deposit({{"pie", 200}, {"axe", 2}}));
    citizen->setResourceCount("pie", 200);
    map().updateNotifier(1000);
    EXPECT_FALSE(map().getNotifierHeat().getState()) << "carried, a pie warms: 600 of 600";
    EXPECT_FALSE(map().getNotifierTool().getState()) << "2 tools against ceil(1 * 1.1)";
    citizen->setResourceCount("pie", 199);
    map().updateNotifier(1000);
    EXPECT_TRUE(map().getNotifierHeat().getState()) << "a pie in a store counts only as food";
    (void)hut;
}

TEST_F(UpkeepTest, noticeStatesAreSavedAndLoadedWithoutTheirFunctions) {
    map().getNotifierHeat().set(true);
    events20();
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    map().saveNotifiers(level);
    EXPECT_TRUE(level.attribute("notifier_heat").as_bool());
    EXPECT_FALSE(level.attribute("notifier_food").as_bool());
    map().getNotifierHeat().state = false;
    level.attribute("notifier_barn").set_value(true);
    map().loadNotifiers(level);
    EXPECT_TRUE(map().getNotifierHeat().getState());
    EXPECT_TRUE(map().getNotifierBarn().getState());
    EXPECT_TRUE(events20().empty());
    // Loaded on without houses: heat stays low until 660.
    auto store = addBuilding(&barn, 10, 10);
    ASSERT_TRUE(store->deposit({{"wood", 32}}));
    map().updateNotifier(1000);
    EXPECT_TRUE(map().getNotifierHeat().getState()) << "640 heat";
    ASSERT_TRUE(store->deposit({{"wood", 1}}));
    map().updateNotifier(1000);
    EXPECT_FALSE(map().getNotifierHeat().getState()) << "660 heat";
}

TEST_F(UpkeepTest, aBarnUnderConstructionDoesNotClearTheNoBarnNotice) {
    auto store = addBuilding(&barn, 10, 10);
    store->setCurrentState(1);
    map().updateNotifier(1000);
    EXPECT_TRUE(map().getNotifierBarn().getState());
    store->setCurrentState(4);
    map().updateNotifier(1000);
    EXPECT_FALSE(map().getNotifierBarn().getState());
}

// --- hazard map ---

TEST_F(UpkeepTest, hazardValuesFallByOnePerCellAndABuildingOnTheEdgeSpreadsInward) {
    ASSERT_EQ(map().getHazardMapSize(), 16);
    auto inner = addBuilding(&house, 33, 33);
    inner->setCellArea(32, 32, 35, 35);
    auto edge = addBuilding(&house, 1, 1);
    map().setHazardMapUpdateFlag();
    map().updateHazardMap();
    EXPECT_FALSE(map().getHazardMapUpdateFlag());
    for (int d = -5; d <= 5; ++d)
        EXPECT_EQ(map().getHazardValue(8 + d, 8), std::max(0, 4 - std::abs(d))) << d;
    EXPECT_EQ(map().getHazardValue(5, 11), 1) << "Chebyshev distance 3";
    EXPECT_EQ(map().getHazardValue(0, 0), 4);
    EXPECT_EQ(map().getHazardValue(3, 3), 1);
    EXPECT_EQ(map().getHazardValue(-1, 0), 0);
    EXPECT_EQ(map().getHazardValue(16, 0), 0);
    // Without the flag nothing is rebuilt; a removal sets it.
    edge->setCellArea(40, 40, 40, 40);
    map().updateHazardMap();
    EXPECT_EQ(map().getHazardValue(0, 0), 4);
    map().removeBuilding(inner.get());
    EXPECT_TRUE(map().getHazardMapUpdateFlag());
    map().updateHazardMap();
    EXPECT_EQ(map().getHazardValue(0, 0), 0);
    EXPECT_EQ(map().getHazardValue(10, 10), 4);
    EXPECT_EQ(map().getHazardValue(8, 8), 2);
}

// --- passability and islands ---

TEST_F(UpkeepTest, passabilityHandlesThreeBuildingsPerCallAgainstTheCitizensIslands) {
    map().updateBuildingPassability();
    std::vector<std::shared_ptr<LiveTestBuilding>> list;
    for (int i = 0; i < 5; ++i) {
        list.push_back(addBuilding(&lodge, 10.0f + i, 10));
        list.back()->accessIslands = {7};
    }
    list[4]->accessIslands = {3};
    auto citizen = addCitizen(10, 12);
    citizen->getPathAgent()->islandId = 3;
    map().cacheHumansIslands();
    EXPECT_EQ(map().getHumansIslands(), (std::set<uint16_t>{3}));
    map().updateBuildingPassability();
    EXPECT_TRUE(list[0]->noPassage && list[1]->noPassage && list[2]->noPassage);
    EXPECT_FALSE(list[3]->noPassage) << "not yet handled";
    map().updateBuildingPassability();
    EXPECT_TRUE(list[3]->noPassage);
    EXPECT_FALSE(list[4]->noPassage);
}

TEST_F(UpkeepTest, withFewerThanThreeBuildingsEachCallHandlesEveryBuildingOnce) {
    auto a = addBuilding(&lodge, 10, 10);
    auto b = addBuilding(&lodge, 12, 10);
    a->accessIslands = b->accessIslands = {7};
    map().updateBuildingPassability();
    auto citizen = addCitizen(10, 12);
    citizen->getPathAgent()->islandId = 3;
    map().cacheHumansIslands();
    map().updateBuildingPassability();
    EXPECT_TRUE(a->noPassage && b->noPassage);
    citizen->getPathAgent()->islandId = 7;
    map().cacheHumansIslands();
    map().updateBuildingPassability();
    EXPECT_FALSE(a->noPassage || b->noPassage);
}

TEST_F(UpkeepTest, aNavigationRebuildRepairsBuildingsInTheRectangleAndBridgesAndMarksTheGrids) {
    BuildingConfig bridgeKind = upkeepKind("Bridge", Bridge);
    auto inside = addBuilding(&house, 20, 20);
    inside->area = BuildingArea::fromCells(19, 19, 20, 20);
    auto outside = addBuilding(&house, 50, 50);
    auto bridge = addBuilding(&bridgeKind, 60, 60);
    auto citizen = addCitizen(10, 12);
    citizen->getPathAgent()->islandId = 9;
    map().onNavigationRectChanged(D3DXVECTOR2(15, 15), D3DXVECTOR2(25, 25));
    EXPECT_EQ(inside->doorPointUpdates, 1u);
    EXPECT_EQ(inside->pivotUpdates, 1u);
    EXPECT_EQ(outside->doorPointUpdates, 0u);
    EXPECT_EQ(bridge->doorPointUpdates, 1u);
    // The agents were filed again before the islands were gathered.
    const uint16_t island = citizen->getPathAgent()->islandId;
    EXPECT_NE(island, 9);
    EXPECT_EQ(map().getHumansIslands(), (std::set<uint16_t>{island}));
    EXPECT_TRUE(map().getBuildingWaysGrid()->hasUpdatingCells());
    EXPECT_EQ(map().findBuildingAt(20.5f, 20.5f), inside.get()) << "the place grid was refilled there";
    EXPECT_TRUE(map().getBuildingPlaceGrid()->getCell(0).buildings.empty());
}

// --- the building grids' rectangle ---

class UpkeepRecordingGrid : public BuildingBaseGrid<BuildingCell> {
public:
    explicit UpkeepRecordingGrid(const Landscape* landscape) : BuildingBaseGrid<BuildingCell>(landscape, "recording", 8) {}
    void onCellChanged(int index) override { cells.push_back(index); }
    std::vector<int> cells;
};

TEST(BuildingBaseGrid, invalidateRectClampsIntoTheLandAndVisitsRowByRow) {
    const Landscape landscape(64, 0, 0);
    UpkeepRecordingGrid grid(&landscape);
    grid.invalidateRect(D3DXVECTOR2(-5, -5), D3DXVECTOR2(74, 74));
    ASSERT_EQ(grid.cells.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(grid.cells[static_cast<size_t>(i)], i);
    grid.cells.clear();
    grid.invalidateRect(D3DXVECTOR2(9, 17), D3DXVECTOR2(20, 25));
    EXPECT_EQ(grid.cells, (std::vector<int>{17, 18, 25, 26}));
    const struct {
        D3DXVECTOR2 min, max;
    } outside[] = {{{62.95f, 0}, {70, 70}}, {{0, 62.95f}, {70, 70}}, {{-9, -9}, {-1, 70}}, {{0, -9}, {70, -0.5f}}};
    for (const auto& c : outside) {
        grid.cells.clear();
        grid.invalidateRect(c.min, c.max);
        EXPECT_TRUE(grid.cells.empty()) << c.min.x << "," << c.min.y << " " << c.max.x << "," << c.max.y;
    }
}

// --- building paths ---

TEST_F(UpkeepTest, findingBuildingPathsWithoutQueuedCellsOnlyLogs) {
    map().findBuildingPaths();
    EXPECT_TRUE(testsupport::logHas("start find building paths"));
    EXPECT_TRUE(testsupport::logHas("end find building paths: 0"));
    EXPECT_EQ(map().getHouseWaysCount(), 0u);
}

TEST_F(UpkeepTest, findingBuildingPathsMeasuresTheWaysOfEveryHouseAndTheBarns) {
    auto hut = addBuilding(&house, 10, 10, 4);
    auto store = addBuilding(&barn, 10, 30);
    auto work = addBuilding(&lodge, 40, 10);
    // A wall between the hut and the barn, open beyond x = 30: the way goes round it.
    upkeepBuildNavigation(30);
    map().getBuildingWaysGrid()->invalidateRect(D3DXVECTOR2(0, 0), D3DXVECTOR2(63, 63));
    map().findBuildingPaths();
    EXPECT_FALSE(map().getBuildingWaysGrid()->hasUpdatingCells());
    const HouseWaysInfo* ways = map().getHouseWays(hut->getUID());
    ASSERT_NE(ways, nullptr);
    // The lengths of the ways that one search per pair finds, door to door.
    const float toBarn = upkeepDoorWayLength(*hut, *store);
    EXPECT_GT(toBarn, 2.0f * 19.0f) << "round the wall's end";
    EXPECT_FLOAT_EQ(ways->minBarnLength, toBarn);
    const float toWork = upkeepDoorWayLength(*hut, *work);
    EXPECT_GE(toWork, 29.0f);
    EXPECT_FLOAT_EQ(ways->buildingLengths.at(work->getUID()), toWork);
    const BarnsList* barns = map().getBarnsList(hut->getUID());
    ASSERT_NE(barns, nullptr);
    ASSERT_EQ(barns->getBarnsCount(), 1u);
    EXPECT_EQ(barns->getBarn(0), store.get());
    EXPECT_TRUE(testsupport::logHas("end find building paths: 2"));
}

TEST_F(UpkeepTest, findingBuildingPathsWithoutAWayLeavesTheHouseWithoutARecord) {
    auto hut = addBuilding(&house, 10, 10, 4);
    auto store = addBuilding(&barn, 10, 30);
    upkeepBuildNavigation(62);
    map().getBuildingWaysGrid()->invalidateRect(D3DXVECTOR2(0, 0), D3DXVECTOR2(63, 63));
    map().findBuildingPaths();
    EXPECT_EQ(map().getHouseWays(hut->getUID()), nullptr) << "no way found, no record";
    EXPECT_EQ(map().getBarnsList(hut->getUID()), nullptr);
    EXPECT_TRUE(testsupport::logHas("end find building paths: 1"));
    (void)store;
}

TEST_F(UpkeepTest, findingBuildingPathsWithoutNavigationFindsNoDoorsAndNoWays) {
    // A fresh land whose tree was never built: no door is found, so no search is queued.
    map().createLandscape(64, 0, 0);
    auto hut = addBuilding(&house, 10, 10, 4);
    auto store = addBuilding(&barn, 10, 30);
    map().getBuildingWaysGrid()->invalidateRect(D3DXVECTOR2(0, 0), D3DXVECTOR2(63, 63));
    map().findBuildingPaths();
    EXPECT_EQ(map().getHouseWays(hut->getUID()), nullptr);
    EXPECT_TRUE(testsupport::logHas("end find building paths: 0"));
    (void)store;
}

TEST_F(UpkeepTest, theStepAdvancesTheWaysTaskAndStoresItsResultOnce) {
    // The house stands in the last cell: every queued cell before it holds none.
    auto hut = addBuilding(&house, 60, 60, 4);
    auto store = addBuilding(&barn, 58, 52);
    upkeepBuildNavigation(-1);
    BuildingWaysGrid* grid = map().getBuildingWaysGrid();
    grid->onCellChanged(grid->cellIndex({60, 60}));
    bool started = false;
    bool updated = false;
    map().jobBuildingsWaysStartTask(started);
    EXPECT_TRUE(started);
    EXPECT_FALSE(grid->hasUpdatingCells()) << "cells without a house are used up";
    EXPECT_FALSE(map().getBuildingsWaysTask().isFinished());
    // The slice whose update finds the way still met it running: nothing is stored yet.
    map().jobBuildingsWaysUpdateTask(updated, started);
    EXPECT_TRUE(updated);
    EXPECT_FALSE(map().getBuildingsWaysTask().isFinished());
    map().storeBuildingsWaysResult(updated);
    EXPECT_EQ(map().getHouseWays(hut->getUID()), nullptr);
    // The next slice meets no running search: the task is finished and its lengths stored.
    updated = false;
    map().jobBuildingsWaysUpdateTask(updated, false);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(map().getBuildingsWaysTask().isFinished());
    map().storeBuildingsWaysResult(updated);
    ASSERT_NE(map().getHouseWays(hut->getUID()), nullptr);
    EXPECT_FLOAT_EQ(map().getHouseWays(hut->getUID())->minBarnLength, upkeepDoorWayLength(*hut, *store));
    EXPECT_EQ(map().getBuildingsWaysTask().getSearchCount(), 0u) << "the stored searches were cleared";
    ASSERT_NE(map().getBarnsList(hut->getUID()), nullptr);
    EXPECT_EQ(map().getBarnsList(hut->getUID())->getBarn(0), store.get());
}

TEST_F(UpkeepTest, aResetWhileTheTaskIsBusyLeavesItIdleAndStoresNothing) {
    // The house stands in the last cell: every queued cell before it holds none.
    auto hut = addBuilding(&house, 60, 60, 4);
    auto store = addBuilding(&barn, 62, 60);
    BuildingWaysGrid* grid = map().getBuildingWaysGrid();
    grid->onCellChanged(grid->cellIndex({60, 60}));
    bool started = false;
    map().jobBuildingsWaysStartTask(started);
    map().resetBuildingPathsTask();
    EXPECT_TRUE(map().getBuildingsWaysTask().isFinished());
    bool updated = false;
    map().jobBuildingsWaysUpdateTask(updated, false);
    EXPECT_FALSE(updated);
    map().storeBuildingsWaysResult(updated);
    EXPECT_EQ(map().getHouseWays(hut->getUID()), nullptr);
    (void)store;
}

TEST_F(UpkeepTest, roadTextureZonesAreQueuedUnclippedAndUnmerged) {
    map().addUpdatingZone(0, 0);
    map().addUpdatingZone(0, 0);
    const auto zones = map().takeUpdatingZones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(std::make_tuple(zones[0].left, zones[0].top, zones[0].right, zones[0].bottom),
              std::make_tuple(-1, -1, 1, 1));
    EXPECT_TRUE(map().takeUpdatingZones().empty());
}

// --- the simulation step ---

TEST_F(UpkeepTest, theSimulationStepRunsTheNoticesHazardMapRelocationAndCaches) {
    auto hut = addBuilding(&house, 10, 10, 4);
    ASSERT_TRUE(hut->deposit({{"bread", 1}}));
    HouseDataCache* cache = map().getHouseDataCache(hut.get());
    cache->getFood();
    map().setHazardMapUpdateFlag();
    auto citizen = addCitizen(5, 5);
    citizen->relocationTimer = -1;
    map().updateNotifier(1000);
    ASSERT_TRUE(map().getNotifierBarn().getState());
    addBuilding(&barn, 30, 30);
    map().updateNotifier(900);
    map().update(100, 16, false);
    EXPECT_FALSE(cache->isValid());
    EXPECT_FALSE(map().getHazardMapUpdateFlag());
    EXPECT_EQ(map().getHazardValue(2, 2), 4);
    EXPECT_EQ(citizen->getHouse(), hut.get());
    EXPECT_EQ(citizen->relocationTimer.load(), 984)
        << "reset by the relocation, lowered by the frame's 16 ms";
    EXPECT_FALSE(map().getNotifierBarn().getState()) << "the notices were checked";
}

} // namespace
