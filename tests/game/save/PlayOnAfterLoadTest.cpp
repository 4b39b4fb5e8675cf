// A new game of the shipped content saved while its first house goes up, loaded back through
// the real save writer and played on: the settlement goes on as it would have without the load.
// The save falls in the step in which the builders fell the pine that stands on the site, while
// the felled pine still waits for the next world update to leave the big grid.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/save/AsyncSave.h>
#include <game/save/SaveFileHeader.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/GameResource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace levelloadsavetest {

class PlayOnAfterLoadTest : public livetest::LiveWorldTest {
protected:
    // The level's trees and rocks from a known seed, whatever earlier tests drew: this one
    // leaves the site free of them.
    PlayOnAfterLoadTest() {
        testsupport::useLevelStartMap();
        std::srand(2);
    }
    ~PlayOnAfterLoadTest() override { std::srand(1); }

    static GameMap& map() { return *GameMap::getInstance(); }

    // The settlement as a test follows it: the barn's stock, the site's stock and state, and
    // every citizen's place and task list.
    struct Settlement {
        uint32_t barnLogs = 0, barnStone = 0, siteLogs = 0, siteStone = 0;
        bool built = false;
        std::map<ObjectUID, std::string> citizens;
    };
    static Settlement look(ObjectUID barnId, ObjectUID siteId) {
        Settlement now;
        if (const Building* barn = map().getBuilding(barnId)) {
            now.barnLogs = barn->getResourceCount("logs");
            now.barnStone = barn->getResourceCount("stone");
        }
        if (const Building* site = map().getBuilding(siteId)) {
            now.siteLogs = site->getResourceCount("logs");
            now.siteStone = site->getResourceCount("stone");
            now.built = site->getState() == BUILDING_BUILT;
        }
        for (const auto& citizen : map().getCitizens())
            now.citizens[citizen->getUID()] = std::to_string(citizen->getPos().x) + "," +
                                              std::to_string(citizen->getPos().y) + " " +
                                              citizen->getTasksDescription();
        return now;
    }

    // The id of the pine at the point in the big grid; 0 when none stands there.
    static ObjectUID pineAt(const D3DXVECTOR2& point) {
        if (!map().bigResourceGrid)
            return 0;
        const auto& sources = map().bigResourceGrid->getResources();
        const auto pine =
            std::find_if(sources.begin(), sources.end(), [&point](const GameResourceSource& source) {
                return source.getCfg()->getName() == "pine" && source.getPos() == point;
            });
        return pine == sources.end() ? 0 : pine->getUID();
    }
    static bool waitsToLeaveTheGrid(ObjectUID uid) {
        const std::vector<ObjectUID> queued = map().getQueuedGridRemovals(false);
        return std::find(queued.begin(), queued.end(), uid) != queued.end();
    }


    // What the load must bring back as the save found it, in text: the construction queue, the
    // carriers' storage reservations, the sources being worked that still stand, every
    // building's state, stock, put and pick reservations and workers, and every citizen's
    // role, work house, home, reserved flag, load, place and task list.
    static std::string everyPlan() {
        const auto amounts = [](const std::map<std::string, int64_t>& list) {
            std::string text;
            for (const auto& [name, count] : list)
                if (count != 0)
                    text += name + ":" + std::to_string(count) + " ";
            return text;
        };
        const auto widen = [](const auto& list) { return std::map<std::string, int64_t>(list.begin(), list.end()); };
        std::string text = "queue:";
        for (const uint32_t uid : map().getConstructionQueue())
            text += " " + std::to_string(uid);
        text += "\nholders:";
        for (const auto& [storage, holder] : map().holderReservations)
            text += " " + std::to_string(storage) + ">" + std::to_string(holder);
        // A source felled in the step before the save waits to leave the grid and is not saved.
        text += "\nworked:";
        for (const ObjectUID uid : map().workedResources)
            if (map().bigResourceGrid && map().bigResourceGrid->getResourceByUID(uid) && !waitsToLeaveTheGrid(uid))
                text += " " + std::to_string(uid);
        text += "\n";
        for (const auto& building : map().getBuildings()) {
            text += "building " + std::to_string(building->getUID()) + " state " + std::to_string(building->getState()) +
                    " stock {" + amounts(widen(building->getResources())) + "} put {" +
                    amounts(widen(building->getPutReservationResources())) + "} pick {" +
                    amounts(widen(building->getPickReservationResources())) + "} workers {";
            // The workers in the order of their ids: the load takes them in again citizen by
            // citizen, whatever order they joined in.
            std::vector<ObjectUID> workers;
            for (uint32_t i = 0; i < building->getWorkerCount(); ++i)
                if (const auto worker = building->getWorker(i))
                    workers.push_back(worker->getUID());
            std::sort(workers.begin(), workers.end());
            for (const ObjectUID uid : workers)
                text += std::to_string(uid) + " ";
            text += "}\n";
        }
        for (const auto& citizen : map().getCitizens()) {
            const Building* work = citizen->getWorkHouse();
            const Building* home = citizen->getHouse();
            text += "citizen " + std::to_string(citizen->getUID()) + " [" + citizen->getWorkRole() + "] works " +
                    std::to_string(work ? work->getUID() : 0) + " lives " + std::to_string(home ? home->getUID() : 0) +
                    (citizen->isReserved() ? " reserved" : "") + " carries {" + amounts(widen(citizen->getResources())) +
                    "} at " + std::to_string(citizen->getPos().x) + "," + std::to_string(citizen->getPos().y) + " " +
                    citizen->getTasksDescription() + "\n";
        }
        return text;
    }

    SaveFolder folder;
};

// The house is finished as it would have been without the load, in about the same game time,
// from the same stock: the felled pine does not stand on the site again to be felled a second
// time (and yield its logs twice). Every citizen is alive, housed and has moved on from where
// the load left them, as without the load.
TEST_F(PlayOnAfterLoadTest, TheFirstHouseGoesOnBeingBuiltAfterTheLoad) {
    testsupport::useShippedSettlement();
    linkWriter();
    ASSERT_TRUE(testsupport::createLevelServed());
    std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(barn, nullptr);
    const ObjectUID barnId = barn->getUID();
    const uint32_t logs = barn->getResourceCount("logs"), stone = barn->getResourceCount("stone");
    std::shared_ptr<Building> site = testsupport::placeHouseSite();
    ASSERT_NE(site, nullptr);
    const ObjectUID siteId = site->getUID();
    // A grown pine on the site: the builders clear it first, and its logs go into the site.
    const D3DXVECTOR2 pinePlace = site->getPos() + D3DXVECTOR2(0.5f, 0.5f);
    map().addNewResource(pinePlace, "pine",
                         GameConfig::getInstance()->getResourceSourceCfg("pine").getGrowTime(), 0.0f);
    barn.reset();
    site.reset();
    ObjectUID pineId = 0;
    // Until the pine is felled: its logs are the first on the site, and the save follows in
    // that step.
    testsupport::playMildWeather(1200, [&](int step) {
        // The first step's world update puts it into the grid.
        if (step == 1)
            pineId = pineAt(pinePlace);
        return look(barnId, siteId).siteLogs >= 6;
    });
    ASSERT_NE(pineId, 0u);
    ASSERT_TRUE(waitsToLeaveTheGrid(pineId)) << "the pine was not felled in the step before the save";
    const Settlement saved = look(barnId, siteId);
    ASSERT_GE(saved.siteLogs, 6u);
    ASSERT_FALSE(saved.built);
    const uint64_t savedTime = GameTime::getInstance()->time;
    const std::string savedPlans = everyPlan();
    {
        AsyncSave job("playon");
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(job.succeeded());
    }
    // Without the load: ten game minutes at most.
    int unloadedSteps = 0;
    testsupport::playMildWeather(1200, [&](int step) {
        unloadedSteps = step;
        return look(barnId, siteId).built;
    });
    const Settlement unloaded = look(barnId, siteId);
    ASSERT_TRUE(unloaded.built) << "without a load the house is not built either";
    // The pine's logs went into the house; what the site held beyond the house's 20 went to the
    // barn.
    EXPECT_EQ(unloaded.barnLogs, logs + saved.siteLogs - 20);
    EXPECT_EQ(unloaded.barnStone, stone - 5);

    map().releaseMap();
    SaveFileHeader header{};
    header.init();
    ASSERT_TRUE(loadServed(L"save//playon.lvl", &header));
    EXPECT_EQ(GameTime::getInstance()->time, savedTime);
    const Settlement loaded = look(barnId, siteId);
    EXPECT_EQ(loaded.siteLogs, saved.siteLogs);
    EXPECT_EQ(loaded.barnLogs, saved.barnLogs);
    EXPECT_EQ(loaded.citizens.size(), saved.citizens.size());
    EXPECT_EQ(pineAt(pinePlace), 0u)
        << "the pine felled in the step before the save stands again after the load";
    // Nothing the settlement goes on from differs: no queue, reservation, way, worker or task
    // is lost or made twice by the load. What is left to tell the two games apart is the
    // order in which the workers' threads finish the way searches, and the random numbers,
    // which no save holds.
    EXPECT_EQ(everyPlan(), savedPlans);
    int loadedSteps = 0;
    testsupport::playMildWeather(1200, [&](int step) {
        loadedSteps = step;
        return look(barnId, siteId).built;
    });
    const Settlement after = look(barnId, siteId);
    std::string roles;
    for (const auto& citizen : map().getCitizens())
        roles += "[" + citizen->getWorkRole() + "]";
    ASSERT_TRUE(after.built) << "site logs " << after.siteLogs << " stone " << after.siteStone << "; citizens "
                             << roles;
    // The carried goods came back with their carriers, and the pine was felled once: the barn
    // ends as without the load.
    EXPECT_EQ(after.barnLogs, unloaded.barnLogs);
    EXPECT_EQ(after.barnStone, stone - 5);
    // As long as without the load, give or take the threads' order of the way searches.
    EXPECT_LE(loadedSteps, unloadedSteps * 115 / 100 + 10)
        << "without the load: " << unloadedSteps << " steps";
    // Held on one spot with one task list from the load to the end, where without the load the
    // citizen moved on from it (one whom nothing called away stands in both games).
    std::string stuck;
    for (const auto& citizen : map().getCitizens()) {
        const ObjectUID uid = citizen->getUID();
        const auto was = loaded.citizens.find(uid);
        const bool held = was != loaded.citizens.end() && was->second == after.citizens.at(uid);
        const auto atSave = saved.citizens.find(uid), withoutLoad = unloaded.citizens.find(uid);
        const bool movedWithoutLoad = atSave == saved.citizens.end() || withoutLoad == unloaded.citizens.end() ||
                                      atSave->second != withoutLoad->second;
        if (citizen->getHealth() == 0 || citizen->isDieStatus() || !citizen->getHouse() || (held && movedWithoutLoad))
            stuck += "[" + citizen->getName() + " " + after.citizens.at(uid) + "]";
    }
    EXPECT_EQ(stuck, "");
    EXPECT_EQ(after.citizens.size(), saved.citizens.size());
}

} // namespace levelloadsavetest
