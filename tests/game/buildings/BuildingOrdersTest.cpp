// The orders of the shipped building classes: what a house site asks of the labourers and
// builders the map sends it ("updateBuild"), and how a woodcutter and a gatherer's hut send
// their workers to their sources ("updateWorker"), on a map of the shipped kinds.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/script/GameLuaMachine.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Game.h>
#include <game/world/GameResource.h>
#include <game/world/GameTime.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float ordersGround = 2.5f;

class BuildingOrdersTest : public LiveWorldTest {
protected:
    BuildingOrdersTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
        initBuildingStatusIcons();
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, ordersGround));
        testsupport::buildOpenNavigation();
    }

    ~BuildingOrdersTest() override {
        if (GameMap::hasInstance())
            for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
                building->releaseIcons();
    }

    static std::shared_ptr<Building> ordersBuilt(const std::string& name, float x, float y) {
        auto building = GameMap::getInstance()->createBuilding(name, D3DXVECTOR2(x, y), 0.0f, 1, 1);
        EXPECT_TRUE(building) << name;
        if (building)
            building->instantlyBuild();
        return building;
    }

    // A house site whose materials are still to come.
    static std::shared_ptr<Building> ordersSite(float x, float y) {
        auto site = GameMap::getInstance()->createBuilding("House", D3DXVECTOR2(x, y), 0.0f, 1, 1);
        EXPECT_TRUE(site);
        if (site)
            site->setState(BUILDING_CONSTRUCTION);
        return site;
    }

    std::shared_ptr<Human> ordersCitizen(float x, float y) {
        auto citizen =
            std::make_shared<Human>(true, 25, &GameConfig::getInstance()->getHumanCfg("Peasant"), "");
        EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, ordersGround, y)));
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }

    // Three workers of the building's profession, in a row south of (30, 30).
    std::vector<std::shared_ptr<Human>> ordersWorkers(Building& building) {
        std::vector<std::shared_ptr<Human>> workers;
        for (int i = 0; i < 3; ++i) {
            workers.push_back(ordersCitizen(30.0f, 33.0f + static_cast<float>(i)));
            workers.back()->setWorkRole(building.getProfession());
            workers.back()->setWorkHouse(&building);
        }
        return workers;
    }

    static ObjectUID ordersPine(float x, float y) { return addGrownSource("pine", x, y); }

    static std::vector<ObjectUID> ordersRemovalQueue() {
        GameMap& map = *GameMap::getInstance();
        std::lock_guard<std::mutex> lock(map.resourcesToRemoveMutex);
        return std::vector<ObjectUID>(map.resourcesToRemove.begin(), map.resourcesToRemove.end());
    }
};

TEST_F(BuildingOrdersTest, labourersFetchEachMissingMaterialOnceAndAreRefusedWhenNothingIsLeftToFetch) {
    auto barn = ordersBuilt("Barn", 20.0f, 20.0f);
    auto site = ordersSite(30.0f, 30.0f);
    ASSERT_TRUE(barn && site);
    const std::map<std::string, uint32_t> needs = site->getResourcesToBuilding();
    ASSERT_FALSE(needs.empty());
    for (const auto& [name, amount] : needs)
        barn->setResourceCount(name, amount + 7);

    // Every labourer takes one load; what the site misses is reserved once and only once.
    int trips = 0;
    for (;; ++trips) {
        ASSERT_LT(trips, 50) << "the labourers never run out of work";
        auto laborer = ordersCitizen(24.0f, 24.0f);
        const int answer = site->callUpdateBuild(laborer.get(), false);
        if (answer < 0) {
            EXPECT_FALSE(laborer->haveTasks());
            break;
        }
        EXPECT_EQ(queuedTaskTypes(*laborer),
                  (std::vector<std::string>{"TaskSetHint", "TaskWalkTo", "TaskRetrieveFromStorage",
                                            "TaskWalkTo", "TaskDepositInventory", "TaskResetHint"}));
    }
    EXPECT_GE(trips, static_cast<int>(needs.size()));
    for (const auto& [name, amount] : needs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(site->getPutReservation(name), static_cast<int>(amount));
        EXPECT_EQ(barn->getPickReservation(name), -static_cast<int>(amount));
    }

    // A material the barns lack is not fetched: with an empty barn nobody is taken.
    auto other = ordersSite(40.0f, 30.0f);
    barn->clearStorage();
    auto idle = ordersCitizen(24.0f, 26.0f);
    EXPECT_LT(other->callUpdateBuild(idle.get(), false), 0);
    EXPECT_FALSE(idle->haveTasks());
}

TEST_F(BuildingOrdersTest, aLabourerCarriesWhatTheSiteHoldsBeyondItsNeedsToTheBarn) {
    auto barn = ordersBuilt("Barn", 20.0f, 20.0f);
    auto site = ordersSite(30.0f, 30.0f);
    ASSERT_TRUE(barn && site);
    for (const auto& [name, amount] : site->getResourcesToBuilding())
        site->setResourceCount(name, amount);
    site->setResourceCount("logs", site->getResourcesToBuilding().at("logs") + 3);

    auto laborer = ordersCitizen(24.0f, 24.0f);
    EXPECT_GE(site->callUpdateBuild(laborer.get(), false), 0);
    EXPECT_EQ(site->getPickReservation("logs"), -3);
    EXPECT_EQ(barn->getPutReservation("logs"), 3);
    const std::vector<std::string> tasks = queuedTaskTypes(*laborer);
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), "TaskDepositInventory"), tasks.end());
}

// A site that holds all it needs and stone beyond it (a rock cleared from its ground): the
// labourer takes one load of the stone, even with the logs, first in name order, in place, to
// the nearest barn with room for the load, else to the nearest with room for part of it, with
// only what fits; with no room anywhere it is refused.
TEST_F(BuildingOrdersTest, aLabourerCarriesALoadOfTheSurplusToABarnWithRoomForItOrForWhatFits) {
    const unsigned load =
        static_cast<unsigned>(GameConfig::getInstance()->getHumanCfg("Peasant").carryingCapacity) /
        GameConfig::getInstance()->getResourceCfg("stone").weight;
    ASSERT_GT(load, 1u);
    struct Case {
        const char* name;
        unsigned nearRoom;
        unsigned farRoom;
        int barn; // 0 the near one, 1 the far one, -1 none
        unsigned carried;
    };
    const Case cases[] = {
        {"the nearest barn takes the load", 100, 100, 0, load},
        {"the nearest barn with room for the load", load - 1, 100, 1, load},
        {"part of a load where nothing takes all of it", load - 1, 0, 0, load - 1},
        {"no room anywhere", 0, 0, -1, 0},
    };
    GameMap& map = *GameMap::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Building> barns[] = {ordersBuilt("Barn", 24.0f, 30.0f),
                                                   ordersBuilt("Barn", 44.0f, 30.0f)};
        auto site = ordersSite(30.0f, 30.0f);
        ASSERT_TRUE(barns[0] && barns[1] && site);
        for (int i : {0, 1})
            barns[i]->setResourceCount("planks", barns[i]->getCapacity() - (i == 0 ? c.nearRoom : c.farRoom));
        for (const auto& [name, amount] : site->getResourcesToBuilding())
            site->setResourceCount(name, amount);
        site->setResourceCount("stone", site->getResourcesToBuilding().at("stone") + 55);

        auto laborer = ordersCitizen(30.0f, 26.0f);
        const int answer = site->callUpdateBuild(laborer.get(), false);
        EXPECT_EQ(answer >= 0, c.barn >= 0);
        EXPECT_EQ(laborer->haveTasks(), c.barn >= 0);
        EXPECT_EQ(site->getPickReservation("stone"), -static_cast<int>(c.carried));
        EXPECT_EQ(site->getPickReservation("logs"), 0);
        for (int i : {0, 1})
            EXPECT_EQ(barns[i]->getPutReservation("stone"), i == c.barn ? static_cast<int>(c.carried) : 0)
                << i;

        laborer->clearAllTasks();
        for (const std::shared_ptr<Building>& building : {barns[0], barns[1], site})
            map.removeBuilding(building.get());
    }
}

TEST_F(BuildingOrdersTest, buildersBuildOnceTheMaterialsAreInAndWaitWhileNothingCanBeFetched) {
    ordersBuilt("Barn", 20.0f, 20.0f);
    auto site = ordersSite(30.0f, 30.0f);
    ASSERT_TRUE(site);
    auto builder = ordersCitizen(26.0f, 26.0f);

    // Materials missing and none in the barn: the builder stays on the site without orders.
    EXPECT_EQ(site->callUpdateBuild(builder.get(), true), 0);
    EXPECT_FALSE(builder->haveTasks());

    site->setFlag(COMPLETE);
    EXPECT_EQ(site->callUpdateBuild(builder.get(), true), 1);
    const std::vector<std::string> tasks = queuedTaskTypes(*builder);
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), "TaskDoWork"), tasks.end());
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), "TaskContructBuilding"), tasks.end());
}

TEST_F(BuildingOrdersTest, aWoodcutterSendsEachWorkerToTheNearestPineNobodyWorksInItsReach) {
    auto woodcutter = ordersBuilt("Woodcutter", 30.0f, 30.0f);
    ASSERT_TRUE(woodcutter);
    const std::vector<std::shared_ptr<Human>> workers = ordersWorkers(*woodcutter);
    ASSERT_EQ(woodcutter->getWorkerCount(), 3u);
    const float reach = woodcutter->getConfig()->actionRadius;
    ASSERT_GT(reach, 0.0f);
    const ObjectUID far = ordersPine(30.0f + reach + 2.0f, 30.0f);
    const ObjectUID near = ordersPine(36.0f, 30.0f);
    const ObjectUID second = ordersPine(40.0f, 30.0f);
    GameMap& map = *GameMap::getInstance();

    const auto orders = [&](Human& worker) { return woodcutter->luaCall("updateWorker", &worker).toBool(false); };
    EXPECT_TRUE(orders(*workers[0]));
    EXPECT_EQ(queuedTaskTypes(*workers[0]),
              (std::vector<std::string>{"TaskSetHint", "TaskWalkTo", "TaskMineResource", "TaskResetHint"}));
    EXPECT_TRUE(map.isResourceRemoving(near));
    // The next worker takes the next pine; the one beyond the reach is nobody's, and with
    // nothing left in reach there is no work.
    EXPECT_TRUE(orders(*workers[1]));
    EXPECT_TRUE(map.isResourceRemoving(second));
    EXPECT_FALSE(orders(*workers[2]));
    EXPECT_FALSE(workers[2]->haveTasks());
    EXPECT_FALSE(map.isResourceRemoving(far));
    EXPECT_TRUE(ordersRemovalQueue().empty());
}

// A gatherer picks the nearest bushes nobody works yet, as many as it can carry (four of five
// berries in twenty units), and plants a new bush where each stood; one that carries berries
// brings them to the granary first, and with empty hands and no bush in reach it plants one
// near the hut.
TEST_F(BuildingOrdersTest, aGathererPicksTheBushesItCanCarryReplantsThemAndBringsTheBerriesToTheGranary) {
    auto hut = ordersBuilt("Gatherer", 30.0f, 30.0f);
    auto granary = ordersBuilt("Granary", 18.0f, 30.0f);
    ASSERT_TRUE(hut && granary);
    const std::vector<std::shared_ptr<Human>> workers = ordersWorkers(*hut);
    ASSERT_EQ(hut->getWorkerCount(), 3u);
    const float reach = hut->getConfig()->actionRadius;
    ASSERT_GT(reach, 0.0f);
    std::vector<ObjectUID> bushes;
    for (int i = 0; i < 5; ++i)
        bushes.push_back(addGrownSource("berry_bush", 34.0f + 2.0f * static_cast<float>(i), 30.0f));
    const ObjectUID far = addGrownSource("berry_bush", 30.0f, 30.0f + reach + 2.0f);
    GameMap& map = *GameMap::getInstance();
    const auto orders = [&](Human& worker) { return hut->luaCall("updateWorker", &worker).toBool(false); };
    const std::vector<std::string> tend{"TaskWalkTo", "TaskPickResource", "TaskDoWork", "TaskCreateResource"};
    const auto trip = [&tend](size_t bushCount) {
        std::vector<std::string> tasks{"TaskSetHint"};
        for (size_t i = 0; i < bushCount; ++i)
            tasks.insert(tasks.end(), tend.begin(), tend.end());
        tasks.push_back("TaskResetHint");
        return tasks;
    };

    EXPECT_TRUE(orders(*workers[0]));
    EXPECT_EQ(queuedTaskTypes(*workers[0]), trip(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(map.isResourceRemoving(bushes[static_cast<size_t>(i)])) << i;
    EXPECT_TRUE(orders(*workers[1]));
    EXPECT_EQ(queuedTaskTypes(*workers[1]), trip(1));
    EXPECT_TRUE(map.isResourceRemoving(bushes[4]));
    EXPECT_FALSE(map.isResourceRemoving(far));

    // Nothing left to pick in reach: a bush is planted near the hut.
    EXPECT_TRUE(orders(*workers[2]));
    EXPECT_EQ(queuedTaskTypes(*workers[2]), (std::vector<std::string>{"TaskSetHint", "TaskWalkTo", "TaskDoWork",
                                                                      "TaskCreateResource", "TaskResetHint"}));

    // Berries in hand go to the granary before anything else.
    auto carrier = ordersCitizen(30.0f, 27.0f);
    carrier->setWorkRole("gatherer");
    carrier->setResourceCount("berries", 12);
    EXPECT_TRUE(orders(*carrier));
    EXPECT_EQ(queuedTaskTypes(*carrier), (std::vector<std::string>{"TaskSetHint", "TaskWalkTo",
                                                                    "TaskDepositInventory", "TaskResetHint"}));

    // With the granary full and nothing left to pick, berries in hand wait: nothing is planted.
    granary->setResourceCount("berries", granary->getConfig()->capacity);
    auto waiting = ordersCitizen(30.0f, 26.0f);
    waiting->setWorkRole("gatherer");
    waiting->setResourceCount("berries", 12);
    EXPECT_FALSE(orders(*waiting));
    EXPECT_FALSE(waiting->haveTasks());
}

// A herbalist picks the herb patches of its reach, not the berry bushes nearer to it, and
// plants a herb patch where each stood; with no patch left to pick it plants one near the hut,
// and its hint tells herbs, not berry bushes.
TEST_F(BuildingOrdersTest, aHerbalistPicksTheHerbPatchesAndReplantsThem) {
    auto hut = ordersBuilt("Herbalist", 30.0f, 30.0f);
    ASSERT_TRUE(hut);
    const std::vector<std::shared_ptr<Human>> workers = ordersWorkers(*hut);
    const ObjectUID bush = addGrownSource("berry_bush", 33.0f, 30.0f);
    const ObjectUID herbs = addGrownSource("herb_patch", 38.0f, 30.0f);
    GameMap& map = *GameMap::getInstance();

    EXPECT_TRUE(hut->luaCall("updateWorker", workers[0].get()).toBool(false));
    EXPECT_EQ(queuedTaskTypes(*workers[0]),
              (std::vector<std::string>{"TaskSetHint", "TaskWalkTo", "TaskPickResource", "TaskDoWork",
                                        "TaskCreateResource", "TaskResetHint"}));
    EXPECT_NE(workers[0]->getTasksDescription().find("TaskCreateResource (herb_patch)"), std::string::npos)
        << workers[0]->getTasksDescription();
    EXPECT_TRUE(map.isResourceRemoving(herbs));
    EXPECT_FALSE(map.isResourceRemoving(bush));

    EXPECT_TRUE(hut->luaCall("updateWorker", workers[1].get()).toBool(false));
    const std::string planting = workers[1]->getTasksDescription();
    EXPECT_NE(planting.find("TaskSetHint (@hint_plant_herbs@)"), std::string::npos) << planting;
    EXPECT_NE(planting.find("TaskCreateResource (herb_patch)"), std::string::npos) << planting;
    EXPECT_FALSE(map.isResourceRemoving(bush));
}

// A herbalist picks and plants only while the village's stores hold fewer herbs than three for
// each citizen and a hospital's stock for each hospital, and below the player's limit: herbs
// picked without end filled the barns. What it carries still goes to a barn.
TEST_F(BuildingOrdersTest, aHerbalistPicksOnlyWhileTheStoresWantHerbs) {
    auto hut = ordersBuilt("Herbalist", 30.0f, 30.0f);
    auto barn = ordersBuilt("Barn", 18.0f, 30.0f);
    ASSERT_TRUE(hut && barn);
    const std::vector<std::shared_ptr<Human>> workers = ordersWorkers(*hut);
    Human& worker = *workers[0];
    addGrownSource("herb_patch", 38.0f, 30.0f);
    GameInfo& info = Game::instance().getGameInfo();
    GameMap& map = *GameMap::getInstance();
    const auto stock = [&](unsigned herbs, int limit) {
        info.setResourceLimit("herbs", limit);
        barn->setResourceCount("herbs", herbs);
        info.storedAmounts.clear();
        map.updateVillageResurces();
        ASSERT_EQ(info.getResourceStored("herbs"), static_cast<int32_t>(herbs));
    };
    const auto orders = [&] {
        worker.clearAllTasks();
        return hut->luaCall("updateWorker", &worker).toBool(false);
    };
    const unsigned citizens = static_cast<unsigned>(map.getCitizens().size());
    ASSERT_EQ(citizens, 3u);
    const struct Case {
        const char* what;
        unsigned herbs;
        int limit;
        bool hospital;
        bool picks;
    } cases[] = {
        {"fewer than three a citizen", 3 * citizens - 1, 100000, false, true},
        {"three a citizen", 3 * citizens, 100000, false, false},
        {"at the player's limit", 2, 2, false, false},
        {"three a citizen and a hospital to stock", 3 * citizens, 100000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hospital)
            ASSERT_TRUE(ordersBuilt("Hospital", 42.0f, 42.0f));
        stock(c.herbs, c.limit);
        EXPECT_EQ(orders(), c.picks);
        EXPECT_EQ(worker.haveTasks(), c.picks) << worker.getTasksDescription();
    }
    // Herbs in hand go to the barn with the stores full.
    stock(100, 100000);
    worker.setResourceCount("herbs", 2);
    EXPECT_TRUE(orders());
    EXPECT_EQ(queuedTaskTypes(worker),
              (std::vector<std::string>{"TaskSetHint", "TaskWalkTo", "TaskDepositInventory", "TaskResetHint"}));
}

// A hut plants only while its garden, the plants of its kind in its reach that nobody works and
// the seedlings its workers set out (the map's queries find a seedling only once it has grown),
// is smaller than its garden size: the seedling planted where a picked plant stood counts, a
// plant beyond the reach does not. With the garden full its workers wait until the seedlings
// have grown.
TEST_F(BuildingOrdersTest, aHutWithItsGardenFullPlantsNoMoreUntilItsSeedlingsHaveGrown) {
    struct Case {
        const char* hut;
        const char* plant;
        float x;
    };
    constexpr int gardenSize = 5;
    GameTime& clock = *GameTime::getInstance();
    const uint64_t start = clock.time;
    for (const Case& c : {Case{"Gatherer", "berry_bush", 20.0f}, Case{"Herbalist", "herb_patch", 44.0f}}) {
        SCOPED_TRACE(c.hut);
        runScript(std::string(c.hut) + ".gardenSize = " + std::to_string(gardenSize));
        auto hut = ordersBuilt(c.hut, c.x, 30.0f);
        ASSERT_TRUE(hut);
        const float reach = hut->getConfig()->actionRadius;
        for (float dx : {4.0f, 6.0f})
            addGrownSource(c.plant, c.x + dx, 30.0f);
        addGrownSource(c.plant, c.x, 30.0f + reach + 2.0f);
        const auto orders = [&](Human& worker) { return hut->luaCall("updateWorker", &worker).toBool(false); };
        const auto count = [](const std::vector<std::string>& tasks, const std::string& type) {
            return std::count(tasks.begin(), tasks.end(), type);
        };
        auto picker = ordersCitizen(c.x, 33.0f);
        auto planter = ordersCitizen(c.x, 34.0f);
        for (Human* worker : {picker.get(), planter.get()}) {
            worker->setWorkRole(hut->getProfession());
            worker->setWorkHouse(hut.get());
        }

        ASSERT_TRUE(orders(*picker));
        EXPECT_EQ(count(queuedTaskTypes(*picker), "TaskPickResource"), 2);
        int plantings = 0;
        while (plantings < 3 * gardenSize && orders(*planter)) {
            const std::vector<std::string> tasks = queuedTaskTypes(*planter);
            EXPECT_EQ(count(tasks, "TaskPickResource"), 0);
            EXPECT_EQ(count(tasks, "TaskCreateResource"), 1);
            planter->clearAllTasks();
            ++plantings;
        }
        EXPECT_EQ(plantings, gardenSize - 2);
        EXPECT_FALSE(planter->haveTasks());

        // The seedlings go with a save: a load into a new session, which knows none of them (as
        // here once they have grown and the clock is turned back), gives the hut its count back.
        const auto seedlings = [&] { return hut->luaCall("seedlingCount").toInt(-1); };
        GameLuaMachine& machine = *GameLuaMachine::getInstance();
        const int counted = seedlings();
        ASSERT_GT(counted, 0);
        const std::map<std::string, std::string> saved = machine.callSave();
        const uint64_t now = clock.time;
        clock.time += 2 * GameTime::dayMs;
        EXPECT_EQ(seedlings(), 0);
        clock.time = now;
        machine.callLoad(saved);
        EXPECT_EQ(seedlings(), counted);
        EXPECT_FALSE(orders(*planter)) << "the garden is full again";

        clock.time += 2 * GameTime::dayMs;
        EXPECT_TRUE(orders(*planter));
        EXPECT_EQ(count(queuedTaskTypes(*planter), "TaskCreateResource"), 1);
        planter->clearAllTasks();
    }
    clock.time = start;
}

// A hospital's healer tops its herbs up from the nearest barn to the stock it keeps, counting
// the herbs already on their way; with the stock full, or no herbs in the barns, there is no work.
TEST_F(BuildingOrdersTest, aHealerFetchesHerbsFromABarnUpToTheHospitalsStock) {
    auto hospital = ordersBuilt("Hospital", 30.0f, 30.0f);
    auto barn = ordersBuilt("Barn", 18.0f, 30.0f);
    ASSERT_TRUE(hospital && barn);
    const std::vector<std::shared_ptr<Human>> workers = ordersWorkers(*hospital);
    const auto orders = [&](Human& worker) { return hospital->luaCall("updateWorker", &worker).toBool(false); };
    hospital->setResourceCount("herbs", 5);

    EXPECT_FALSE(orders(*workers[0]));
    EXPECT_FALSE(workers[0]->haveTasks());

    barn->setResourceCount("herbs", 30);
    EXPECT_TRUE(orders(*workers[0]));
    EXPECT_EQ(queuedTaskTypes(*workers[0]),
              (std::vector<std::string>{"TaskSetHint", "TaskWalkTo", "TaskRetrieveFromStorage", "TaskWalkTo",
                                        "TaskDepositInventory", "TaskResetHint"}));
    // The hospital keeps 12: the 7 it misses come in one load.
    EXPECT_EQ(hospital->getPutReservation("herbs"), 7);
    EXPECT_EQ(barn->getPickReservation("herbs"), -7);
    EXPECT_FALSE(orders(*workers[1]));
    EXPECT_FALSE(workers[1]->haveTasks());
}

// The woodshed splits logs while the stores miss a season's burning of firewood for each built
// house and the player's limit is not reached; beyond that the logs stay building materials.
TEST_F(BuildingOrdersTest, aWoodshedSplitsLogsOnlyWhileTheStoresMissASeasonsFirewood) {
    auto woodshed = ordersBuilt("Woodshed", 30.0f, 30.0f);
    auto barn = ordersBuilt("Barn", 18.0f, 30.0f);
    ASSERT_TRUE(woodshed && barn && ordersBuilt("House", 30.0f, 18.0f));
    Human& worker = *ordersWorkers(*woodshed)[0];
    const auto orders = [&] { return woodshed->luaCall("updateWorker", &worker).toBool(false); };
    const uint32_t fireTime = GameConfig::getInstance()->getResourceCfg("firewood").getFireTime();
    ASSERT_GT(fireTime, 0u);
    const auto perHouse = static_cast<unsigned>((GameTime::seasonMs + fireTime - 1) / fireTime);
    GameInfo& info = Game::instance().getGameInfo();
    info.setResourceLimit("firewood", 100000);
    barn->setResourceCount("logs", 40);
    barn->setResourceCount("firewood", perHouse);
    // The village's stock as the frame counts it.
    info.storedAmounts.clear();
    GameMap::getInstance()->updateVillageResurces();
    ASSERT_EQ(info.getResourceStored("firewood"), static_cast<int32_t>(perHouse));
    EXPECT_FALSE(orders());
    // A site does not count; a second house needs its own season's firewood, up to the limit.
    ASSERT_TRUE(ordersSite(42.0f, 18.0f));
    EXPECT_FALSE(orders());
    ASSERT_TRUE(ordersBuilt("House", 18.0f, 18.0f));
    info.setResourceLimit("firewood", perHouse + 40);
    EXPECT_FALSE(orders());
    EXPECT_FALSE(worker.haveTasks());
    info.setResourceLimit("firewood", 100000);
    EXPECT_TRUE(orders());
    EXPECT_GT(woodshed->getPutReservation("logs"), 0);
}
} // namespace
