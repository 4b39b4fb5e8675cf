// The map's building questions: the filters (their test order and the radius boundary), the
// collectors, the searches' sort, pick and reach rules, the list queries, the light lookups,
// the agent query through the agent grid, and the aligned allocator's answers.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/BuffConfig.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>
#include <game/map/BarnWithResourceFilter.h>
#include <game/map/BuildingProfessionFilter.h>
#include <game/map/BuildingStorageClassFilter.h>
#include <game/map/BuildingTypeFilter.h>
#include <game/map/ProfessionWorkplaceFilter.h>
#include <game/map/RelaxationBuildingFilter.h>

#include <functional>
#include <limits>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A building whose facts are set by the test and whose fact reads are recorded in order.
class QueriesProbeBuilding : public Building {
public:
    explicit QueriesProbeBuilding(const BuildingConfig* config = nullptr) : Building(config) {}
    bool isWorking() const override {
        reads.push_back("working");
        return working;
    }
    uint32_t getVisitorCount() const override {
        reads.push_back("visitors");
        return visitors;
    }
    uint32_t getMaxVisitors() const override {
        reads.push_back("maxVisitors");
        return maxVisitorPlaces;
    }
    int32_t getType() const override {
        reads.push_back("type");
        return type;
    }
    std::string getProfession() const override {
        reads.push_back("profession");
        return profession;
    }
    bool canReach(const LiveObject*) const override { return reachable; }

    bool working = true;
    uint32_t visitors = 0;
    uint32_t maxVisitorPlaces = 1;
    int32_t type = 1;
    std::string profession = "smith";
    bool reachable = true;
    mutable std::vector<std::string> reads;
};

// A plain building whose visitor count the test sets.
class QueriesCountBuilding : public Building {
public:
    explicit QueriesCountBuilding(const BuildingConfig* config = nullptr) : Building(config) {}
    uint32_t getVisitorCount() const override { return visitorCount; }
    uint32_t visitorCount = 0;
};

// Sets the pick reservation of a resource to the amount.
void queriesSetPick(Building& building, const std::string& name, int32_t amount) {
    building.appendPickReservation(name, amount - building.getPickReservation(name));
}

using QueriesReads = std::vector<std::string>;

class MapQueriesTest : public LiveWorldTest {
protected:
    MapQueriesTest() {
        ResourceConfig bread;
        bread.name = "bread";
        bread.food = 5;
        bread.storageClass = storageClassResource;
        ResourceConfig logs;
        logs.name = "logs";
        logs.storageClass = storageClassResource;
        resources["bread"] = bread;
        resources["logs"] = logs;
        BuffConfig rested;
        rested.name = "rested";
        rested.timeout = 100000;
        buffs["rested"] = rested;
        GameConfig* config = GameConfig::getInstance();
        config->resourceCfgs = &resources;
        config->buffCfgs = &buffs;
        Game::instance().getGameInfo().blockedResources.clear();
    }

    ~MapQueriesTest() override {
        GameConfig* config = GameConfig::getInstance();
        config->resourceCfgs = nullptr;
        config->buffCfgs = nullptr;
        config->buildingCfgs = nullptr;
        Game::instance().getGameInfo().blockedResources.clear();
    }

    GameMap& map() { return *GameMap::getInstance(); }

    std::shared_ptr<QueriesProbeBuilding> probe(float x, float y, const BuildingConfig* config = nullptr) {
        auto building = std::make_shared<QueriesProbeBuilding>(config);
        building->setPos(D3DXVECTOR2(x, y));
        building->setCurrentState(BUILDING_BUILT);
        map().addBuilding(building);
        return building;
    }

    std::shared_ptr<QueriesCountBuilding> plainAt(float x, float y, const BuildingConfig* config = nullptr) {
        auto building = std::make_shared<QueriesCountBuilding>(config);
        building->setPos(D3DXVECTOR2(x, y));
        building->setCurrentState(BUILDING_BUILT);
        map().addBuilding(building);
        return building;
    }

    static std::vector<uint32_t> uids(const GameMap::BuildingVector& list) {
        std::vector<uint32_t> out;
        for (const auto& b : list)
            out.push_back(b->getUID());
        return out;
    }

    ResourceCfgs resources;
    BuffCfgs buffs;
};

TEST_F(MapQueriesTest, filtersReadTheirFactsInOrderAndStopAtTheFirstFailure) {
    auto b = probe(0.0f, 0.0f);
    struct Case {
        const char* name;
        std::function<bool(const Building&)> filter;
        std::function<void(QueriesProbeBuilding&)> setUp;
        bool passes;
        QueriesReads reads;
    };
    const Case cases[] = {
        {"type, places, working", BuildingTypeFilter(1, true), [](QueriesProbeBuilding&) {}, true,
         {"type", "visitors", "maxVisitors", "working"}},
        {"wrong type reads nothing else", BuildingTypeFilter(9, true), [](QueriesProbeBuilding&) {}, false,
         {"type"}},
        {"full building is not asked whether it works", BuildingTypeFilter(1, true),
         [](QueriesProbeBuilding& p) { p.visitors = 1; }, false, {"type", "visitors", "maxVisitors"}},
        {"without the flag no visitor read", BuildingTypeFilter(1, false),
         [](QueriesProbeBuilding& p) { p.working = false; }, false, {"type", "working"}},
        {"workplace: profession first", ProfessionWorkplaceFilter("smith", true), [](QueriesProbeBuilding&) {},
         true, {"profession", "visitors", "maxVisitors", "working"}},
        {"workplace: other profession", ProfessionWorkplaceFilter("Smith", true), [](QueriesProbeBuilding&) {},
         false, {"profession"}},
        {"storage class before places", BuildingStorageClassFilter(storageClassDefault, true),
         [](QueriesProbeBuilding&) {}, true, {"visitors", "maxVisitors", "working"}},
        {"other storage class reads nothing", BuildingStorageClassFilter(storageClassResource, true),
         [](QueriesProbeBuilding&) {}, false, {}},
        {"profession filter never asks whether it works",
         BuildingProfessionFilter("smith", D3DXVECTOR2(0.0f, 0.0f), 1.0f),
         [](QueriesProbeBuilding& p) { p.working = false; }, true, {"profession"}},
    };
    for (const Case& c : cases) {
        b->working = true;
        b->visitors = 0;
        c.setUp(*b);
        b->reads.clear();
        EXPECT_EQ(c.filter(*b), c.passes) << c.name;
        EXPECT_EQ(b->reads, c.reads) << c.name;
    }
}

TEST_F(MapQueriesTest, aBuildingExactlyAtTheRadiusIsInsideEveryRadiusQuery) {
    BuildingConfig work;
    work.type = Work;
    work.typeFlags = BUILDING_FLAG_WORK;
    work.profession = "smith";
    work.storageClass = storageClassResource;
    work.relaxationBuff = "rested";
    work.visitorsMax = 2;
    // (3, 4) lies at squared distance 25 from the origin.
    auto b = plainAt(3.0f, 4.0f, &work);
    b->setFlag(2);
    b->deposit({{"logs", 3}});
    auto citizen = makeCitizen(nullptr, 20.0f, 20.0f);
    const D3DXVECTOR2 origin(0.0f, 0.0f);
    const std::function<size_t(float)> queries[] = {
        [&](float r2) {
            GameMap::BuildingVector out;
            map().collectBuildingsByStorageClassInRadius(storageClassResource, 0.0f, 0.0f, r2, out);
            return out.size();
        },
        [&](float r2) {
            GameMap::BuildingVector out;
            map().collectBuildingsByWorkStatus(2, 0.0f, 0.0f, r2, out);
            return out.size();
        },
        [&](float r2) {
            GameMap::BuildingVector out;
            map().collectBuildingsByTypeInRadius(Work, 0.0f, 0.0f, r2, out);
            return out.size();
        },
        [&](float r2) {
            GameMap::BuildingVector out;
            map().collectBuildingsByTypeFlags(BUILDING_FLAG_WORK, 0.0f, 0.0f, r2, out);
            return out.size();
        },
        [&](float r2) {
            GameMap::BuildingVector out;
            map().findBuildingsByProfession(BuildingProfessionFilter("smith", origin, r2), out);
            return out.size();
        },
        [&](float r2) {
            GameMap::BuildingVector out;
            map().collectBuildingsByFilter(
                BarnWithResourceFilter(storageClassResource, 0.0f, 0.0f, r2, "logs", true), out);
            return out.size();
        },
        [&](float r2) {
            GameMap::BuildingVector out;
            map().collectBuildingsByFilter(RelaxationBuildingFilter(citizen.get(), origin, r2, true), out);
            return out.size();
        },
    };
    for (size_t i = 0; i < std::size(queries); ++i) {
        EXPECT_EQ(queries[i](25.0f), 1u) << "query " << i;
        EXPECT_EQ(queries[i](24.99f), 0u) << "query " << i;
    }
}

TEST_F(MapQueriesTest, buildingsWithoutConfigurationHaveOnlyType16AndNoPlaces) {
    auto bare = plainAt(1.0f, 1.0f);
    EXPECT_EQ(bare->getStorageClass(), storageClassDefault);
    EXPECT_EQ(bare->getConfig(), nullptr);
    EXPECT_FALSE(bare->hasFreeVisitorPlace());
    for (int32_t type = 0; type <= 18; ++type)
        EXPECT_EQ(map().getBuildingsByType(type, false, 4).size(), type == Terra ? 1u : 0u) << type;
    // The pause flag and the state must match too.
    EXPECT_TRUE(map().getBuildingsByType(Terra, true, 4).empty());
    EXPECT_TRUE(map().getBuildingsByType(Terra, false, 1).empty());
    bare->paused = true;
    EXPECT_EQ(map().getBuildingsByType(Terra, true, 4).size(), 1u);
    GameMap::BuildingVector targets;
    map().collectTargetBuildings(4, targets);
    EXPECT_TRUE(targets.empty());
    GameMap::BuildingVector flagged;
    map().collectBuildingsByTypeFlags(0xFFFFFFFFu, 1.0f, 1.0f, 100.0f, flagged);
    EXPECT_TRUE(flagged.empty());
}

TEST_F(MapQueriesTest, collectorsKeepTheListOrder) {
    BuildingConfig house;
    house.type = House;
    std::vector<uint32_t> expected;
    for (float x : {9.0f, 1.0f, 5.0f})
        expected.push_back(plainAt(x, 0.0f, &house)->getUID());
    EXPECT_EQ(uids(map().getBuildingsByType(House, false, 4)), expected);
    GameMap::BuildingVector working;
    map().collectWorkingBuildings(false, working);
    EXPECT_EQ(uids(working), expected);
}

TEST_F(MapQueriesTest, searchesSortPickAndReachByTheirRules) {
    BuildingConfig target;
    target.type = Work;
    target.visitorsMax = 1;
    BuildingConfig ignored = target;
    ignored.damageIgnore = true;
    // Far, middle and near from the point (0, 0); the nearest is burning.
    auto far = probe(9.0f, 0.0f, &target);
    auto middle = probe(0.0f, 5.0f, &target);
    auto near = probe(-2.0f, 0.0f, &target);
    auto nearest = probe(1.0f, 0.0f, &ignored);
    nearest->working = false;
    auto someone = makeCitizen(nullptr, 30.0f, 30.0f);
    const D3DXVECTOR2 origin(0.0f, 0.0f);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<std::shared_ptr<Building>()> search;
        std::shared_ptr<Building> expected;
    };
    auto allReachable = [&] { far->reachable = middle->reachable = near->reachable = nearest->reachable = true; };
    const Case cases[] = {
        {"nearest building, even when it does not work", allReachable,
         [&] { return map().findNearestBuilding(origin, someone.get()); }, nearest},
        {"nearest working building skips the one that does not work", allReachable,
         [&] { return map().findNearestWorkingBuilding(origin, someone.get()); }, near},
        {"a nearer unreachable building is passed over",
         [&] {
             allReachable();
             nearest->reachable = near->reachable = false;
         },
         [&] { return map().findNearestBuilding(origin, someone.get()); }, middle},
        {"without a living object nothing is tested for reach",
         [&] {
             allReachable();
             nearest->reachable = near->reachable = false;
         },
         [&] { return map().findNearestBuilding(origin, nullptr); }, nearest},
        {"none reachable gives nothing",
         [&] { far->reachable = middle->reachable = near->reachable = nearest->reachable = false; },
         [&] { return map().findNearestBuilding(origin, someone.get()); }, nullptr},
        {"a full working building is not taken",
         [&] {
             allReachable();
             near->visitors = 1;
         },
         [&] { return map().findNearestWorkingBuilding(origin, someone.get()); }, middle},
        {"targets skip buildings that cannot be damaged", allReachable,
         [&] { return map().findNearestTargetBuilding(origin, nullptr); }, near},
        {"targets must be built",
         [&] {
             allReachable();
             near->visitors = 0;
             near->setCurrentState(1);
         },
         [&] { return map().findNearestTargetBuilding(origin, nullptr); }, middle},
    };
    for (const Case& c : cases) {
        c.setUp();
        EXPECT_EQ(c.search(), c.expected) << c.name;
    }
}

TEST_F(MapQueriesTest, storageSearchesTestDepositsReservationsAndTheExcludedOne) {
    BuildingConfig barn;
    barn.type = Storage;
    barn.storageClass = storageClassResource;
    barn.visitorsMax = 3;
    auto near = plainAt(1.0f, 0.0f, &barn);
    auto far = plainAt(6.0f, 0.0f, &barn);
    const D3DXVECTOR2 origin(0.0f, 0.0f);
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, origin, "logs", 2, nullptr, true), near.get());
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, origin, "logs", 2, near.get(), true), far.get());
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, origin, "logs", 0, nullptr, true), nullptr);
    near->setCapacity(1);
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, origin, "logs", 2, nullptr, true), far.get());
    near->visitorCount = 3;
    near->setCapacity(100);
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, origin, "logs", 2, nullptr, true), far.get());
    EXPECT_EQ(map().getNearestBarnToDeposit(nullptr, origin, "logs", 2, nullptr, false), near.get());
    near->visitorCount = 0;

    near->deposit({{"logs", 4}});
    far->deposit({{"logs", 4}});
    EXPECT_EQ(map().getNearestBarnWithRes(nullptr, origin, 10.0f, "logs", true), near.get());
    // Wholly reserved for picking: skipped; the radius holds only the near one.
    queriesSetPick(*near, "logs", -4);
    EXPECT_EQ(map().getNearestBarnWithRes(nullptr, origin, 10.0f, "logs", true), far.get());
    EXPECT_EQ(map().getNearestBarnWithRes(nullptr, origin, 5.0f, "logs", true), nullptr);
    queriesSetPick(*near, "logs", -3);
    EXPECT_EQ(map().getNearestBarnWithRes(nullptr, origin, 5.0f, "logs", true), near.get());
}

TEST_F(MapQueriesTest, foodIsSearchedAroundTheHouseOrTheHomelessCitizen) {
    BuildingConfig barn;
    barn.type = Storage;
    barn.storageClass = storageClassResource;
    BuildingConfig dwelling;
    dwelling.type = House;
    auto west = plainAt(2.0f, 10.0f, &barn);
    auto east = plainAt(30.0f, 10.0f, &barn);
    auto house = plainAt(28.0f, 10.0f, &dwelling);
    west->deposit({{"bread", 2}});
    east->deposit({{"bread", 2}});
    auto citizen = makeCitizen(nullptr, 4.0f, 10.0f);
    EXPECT_EQ(map().findFood(citizen.get(), 5.0f), west.get());
    citizen->setHouse(house.get());
    EXPECT_EQ(map().findFood(citizen.get(), 5.0f), east.get());
    // Blocked food, reserved food, a burning barn and food-less stock are all passed over.
    Game::instance().getGameInfo().setResourceBlocked("bread", true);
    EXPECT_EQ(map().findFood(citizen.get(), 5.0f), nullptr);
    Game::instance().getGameInfo().setResourceBlocked("bread", false);
    queriesSetPick(*east, "bread", -2);
    EXPECT_EQ(map().findFood(citizen.get(), 5.0f), nullptr);
    queriesSetPick(*east, "bread", 0);
    east->setFlag(BURNING);
    EXPECT_EQ(map().findFood(citizen.get(), 5.0f), nullptr);
    east->resetFlag(BURNING);
    east->retrieveResource("bread", 2);
    east->deposit({{"logs", 2}});
    EXPECT_EQ(map().findFood(citizen.get(), 5.0f), nullptr);
    EXPECT_EQ(map().findFood(nullptr, 5.0f), nullptr);
}

TEST_F(MapQueriesTest, relaxationNeedsABuffTheCitizenLacksAndItsResource) {
    BuildingConfig tavern;
    tavern.type = Work;
    tavern.relaxationBuff = "rested";
    tavern.relaxationResource = "bread";
    tavern.visitorsMax = 1;
    BuildingConfig plain = tavern;
    plain.relaxationBuff.clear();
    auto empty = plainAt(1.0f, 0.0f, &plain);
    auto tavernNear = plainAt(2.0f, 0.0f, &tavern);
    auto tavernFar = plainAt(4.0f, 0.0f, &tavern);
    tavernNear->deposit({{"bread", 1}});
    tavernFar->deposit({{"bread", 1}});
    auto citizen = makeCitizen(nullptr, 0.0f, 0.0f);
    const D3DXVECTOR2 origin(0.0f, 0.0f);
    EXPECT_EQ(map().getRelaxationBuilding(citizen.get(), origin, 10.0f), tavernNear.get());
    queriesSetPick(*tavernNear, "bread", -1);
    EXPECT_EQ(map().getRelaxationBuilding(citizen.get(), origin, 10.0f), tavernFar.get());
    tavernFar->visitorCount = 1;
    EXPECT_EQ(map().getRelaxationBuilding(citizen.get(), origin, 10.0f), nullptr);
    tavernFar->visitorCount = 0;
    Game::instance().getGameInfo().setResourceBlocked("bread", true);
    EXPECT_EQ(map().getRelaxationBuilding(citizen.get(), origin, 10.0f), nullptr);
    Game::instance().getGameInfo().setResourceBlocked("bread", false);
    citizen->addBuff("rested");
    EXPECT_EQ(map().getRelaxationBuilding(citizen.get(), origin, 10.0f), nullptr);
}

TEST_F(MapQueriesTest, listQueriesAreSortedNearestFirst) {
    BuildingConfig smithy;
    smithy.type = Work;
    smithy.typeFlags = BUILDING_FLAG_WORK;
    smithy.profession = "smith";
    BuildingConfig house;
    house.type = House;
    auto far = plainAt(8.0f, 0.0f, &smithy);
    auto near = plainAt(2.0f, 0.0f, &smithy);
    auto home = plainAt(1.0f, 0.0f, &house);
    auto outside = plainAt(50.0f, 0.0f, &smithy);
    far->setFlag(4);
    near->setFlag(6);
    outside->setFlag(4);
    const D3DXVECTOR2 origin(0.0f, 0.0f);
    using List = std::vector<Building*>;
    EXPECT_EQ(map().findWorkBuildings(origin, 10.0f), (List{near.get(), far.get()}));
    EXPECT_EQ(map().findBuildingsWithProfession("smith", origin, 10.0f), (List{near.get(), far.get()}));
    EXPECT_EQ(map().findBuildingsWithType(House, origin, 10.0f), (List{home.get()}));
    EXPECT_EQ(map().findBuildingsWithWorkState(4, origin, 10.0f), (List{near.get(), far.get()}));
    EXPECT_EQ(map().findBuildingsWithWorkState(2, origin, 10.0f), (List{near.get()}));
    EXPECT_EQ(map().getProfessionWorkplaces("smith", false).size(), 3u);
}

TEST_F(MapQueriesTest, scriptsGetTheSearchesAndTheSortedLists) {
    BuildingConfig smithy;
    smithy.type = Work;
    smithy.typeFlags = BUILDING_FLAG_WORK;
    auto far = plainAt(8.0f, 0.0f, &smithy);
    auto near = plainAt(2.0f, 0.0f, &smithy);
    runScript("local map = getGameMap()\n"
              "local list = map:findWorkBuildings(D3DXVECTOR2(0, 0), 10)\n"
              "foundCount = #list\n"
              "firstUid = list[1]:getUID()\n"
              "nearestUid = map:getNearestBuilding(nil, D3DXVECTOR2(7, 0)):getUID()\n");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    for (const auto& [name, expected] : {std::make_pair("foundCount", 2u), std::make_pair("firstUid", near->getUID()),
                                         std::make_pair("nearestUid", far->getUID())}) {
        lua_getglobal(L, name);
        EXPECT_EQ(static_cast<uint32_t>(lua_tonumber(L, -1)), expected) << name;
        lua_pop(L, 1);
    }
}

TEST(MapLights, lookupsByIdKeepTheOrderAndAnswerOffTheEnd) {
    ObjectList<LightObject> lights;
    for (uint32_t id : {2u, 5u, 9u})
        lights.push_back(std::make_shared<LightObject>(id));
    auto ids = [&] {
        std::vector<uint32_t> out;
        for (const auto& l : lights)
            out.push_back(l->getId());
        return out;
    };
    EXPECT_EQ(findLightById(5, lights)->getId(), 5u);
    EXPECT_EQ(findLightById(4, lights), nullptr);
    EXPECT_EQ(findLightById(10, lights), nullptr);
    // Absent but below the last id: true, nothing removed; beyond every id: false.
    EXPECT_TRUE(removeLightById(4, lights));
    EXPECT_EQ(ids(), (std::vector<uint32_t>{2, 5, 9}));
    EXPECT_FALSE(removeLightById(10, lights));
    EXPECT_TRUE(removeLightById(5, lights));
    EXPECT_EQ(ids(), (std::vector<uint32_t>{2, 9}));
    // Ids compare unsigned.
    lights.push_back(std::make_shared<LightObject>(0x80000000u));
    EXPECT_EQ(findLightById(0x80000000u, lights)->getId(), 0x80000000u);
}

TEST_F(MapQueriesTest, theMapFilesItsLightsById) {
    for (uint32_t id : {7u, 3u, 5u})
        map().addLight(std::make_shared<LightObject>(id));
    EXPECT_EQ(map().lights.front()->getId(), 3u);
    EXPECT_EQ(map().findLight(5)->getId(), 5u);
    EXPECT_TRUE(map().removeLight(5));
    EXPECT_EQ(map().findLight(5), nullptr);
    EXPECT_FALSE(map().removeLight(8));
}

// The map's agent query over bare agents of the map's manager whose owners are stand-in
// addresses (the query only hands them back).
class MapAgentQuery : public LiveWorldTest {
protected:
    ~MapAgentQuery() override {
        // No live object stands behind these owners.
        for (PathAgent* agent : agents().getAgents())
            agent->owner = nullptr;
    }
    PathAgentManager& agents() { return *GameMap::getInstance()->getPathAgentManager(); }
    LiveObject* owner(int i) { return reinterpret_cast<LiveObject*>(&owners[i]); }
    PathAgent* place(int i, float x, float y) {
        PathAgent* agent = agents().createAgent(D3DXVECTOR2(x, y), 0.5f, 1.0f);
        EXPECT_NE(agent, nullptr);
        if (agent)
            agent->owner = owner(i);
        return agent;
    }
    // The owners found, sorted by address.
    std::vector<LiveObject*> query(float x, float y, float r, const LiveObject* excluded = nullptr) {
        std::vector<LiveObject*> out;
        GameMap::getInstance()->findAgentsInRadius(D3DXVECTOR3(x, 0.0f, y), r, out, excluded);
        std::sort(out.begin(), out.end());
        return out;
    }
    int owners[700] = {};
};

TEST_F(MapAgentQuery, takesAgentsWithinTheRadiusAndLeavesOutTheExcludedOwner) {
    place(0, 10.0f, 10.0f);
    place(1, 13.0f, 13.0f);
    place(2, 14.0f, 14.0f);
    agents().updateGrid();
    EXPECT_EQ(query(10.0f, 10.0f, 5.0f), (std::vector<LiveObject*>{owner(0), owner(1)}));
    EXPECT_EQ(query(10.0f, 10.0f, 5.0f, owner(0)), (std::vector<LiveObject*>{owner(1)}));
}

TEST_F(MapAgentQuery, theGridKnowsTheAgentsOfItsLastRefreshThatAreStillThere) {
    place(0, 2.0f, 2.0f);
    PathAgent* second = place(1, 3.0f, 2.0f);
    EXPECT_TRUE(query(2.0f, 2.0f, 3.0f).empty()) << "made since the last refresh";
    agents().updateGrid();
    EXPECT_EQ(query(2.0f, 2.0f, 3.0f), (std::vector<LiveObject*>{owner(0), owner(1)}));
    agents().removeAgent(second);
    EXPECT_EQ(query(2.0f, 2.0f, 3.0f), (std::vector<LiveObject*>{owner(0)}))
        << "gone before the next refresh";
}

TEST_F(MapAgentQuery, onlyTheFirst500AgentsOfTheGridAreConsidered) {
    for (int i = 0; i < 600; ++i)
        place(i, 20.0f, 20.0f);
    agents().updateGrid();
    EXPECT_EQ(query(20.0f, 20.0f, 1.0f).size(), 500u);
    const std::vector<LiveObject*> without = query(20.0f, 20.0f, 1.0f, owner(0));
    EXPECT_GE(without.size(), 499u);
    EXPECT_EQ(std::count(without.begin(), without.end(), owner(0)), 0);
}

TEST_F(MapQueriesTest, theMapAsksTheGroundCoordinatesAndWithoutAgentsLeavesTheResult) {
    testsupport::setLandHeights(0, {});
    std::vector<LiveObject*> result{nullptr};
    map().findAgentsInRadius(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 5.0f, result, nullptr);
    EXPECT_EQ(result.size(), 1u);
    testsupport::setLandHeights(64, {});
    testsupport::buildOpenNavigation();
    auto walker = makeCitizen(nullptr, 3.0f, 40.0f);
    auto other = makeCitizen(nullptr, 3.5f, 40.0f);
    map().getPathAgentManager()->updateGrid();
    map().findAgentsInRadius(D3DXVECTOR3(3.0f, 0.0f, 40.0f), 1.0f, result, walker.get());
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[1], other.get());
    map().findAgentsInRadius(D3DXVECTOR3(3.0f, 40.0f, 0.0f), 1.0f, result, nullptr);
    EXPECT_EQ(result.size(), 2u);
}

TEST_F(MapQueriesTest, hiddenObjectsAreLeftOutOfTheAgentGrid) {
    auto seen = makeCitizen(nullptr, 30.0f, 30.0f);
    auto inside = makeCitizen(nullptr, 30.5f, 30.0f);
    inside->setVisible(false);
    map().getPathAgentManager()->updateGrid();
    std::vector<LiveObject*> result;
    map().findAgentsInRadius(D3DXVECTOR3(30.0f, 0.0f, 30.0f), 2.0f, result, nullptr);
    EXPECT_EQ(result, (std::vector<LiveObject*>{seen.get()}));
    inside->setVisible(true);
    map().getPathAgentManager()->updateGrid();
    result.clear();
    map().findAgentsInRadius(D3DXVECTOR3(30.0f, 0.0f, 30.0f), 2.0f, result, seen.get());
    EXPECT_EQ(result, (std::vector<LiveObject*>{inside.get()}));
}

TEST_F(MapAgentQuery, aQueryWhileTheGridIsFiledStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            agentsGridInUpdate = true;
            query(0.0f, 0.0f, 1.0f);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("ERROR! Agents grid is in update state"));
}

struct QueriesBlock44 {
    char bytes[44];
};

TEST(MapAllocator, noElementsTakeNoStorageAndARefusalIsLoggedAsNull) {
    openLogFile();
    const size_t before = testsupport::logMessages().size();
    AlignedAllocator<QueriesBlock44> allocator;
    EXPECT_EQ(allocator.allocate(0), nullptr);
    EXPECT_EQ(testsupport::logMessages().size(), before);
    // A count whose size does not fit in memory at all is refused, never wrapped around.
    EXPECT_EQ(allocator.allocate(std::numeric_limits<size_t>::max() / 22), nullptr);
    EXPECT_TRUE(testsupport::logHas("allocate caught: [bad allocation] on allocation 18446744073709551615 bytes "
                                    "(hint=0000000000000000)"));
    QueriesBlock44* three = allocator.allocate(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(three) % 16, 0u);
    allocator.deallocate(three, 3);
}

} // namespace
