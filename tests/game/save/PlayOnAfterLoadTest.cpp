// A new game of the shipped content saved while its first house goes up, loaded back through
// the real save writer and played on: the settlement goes on as it would have without the load.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/save/AsyncSave.h>
#include <game/save/FileSaveHeader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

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

    SaveFolder folder;
};

// The house is finished from the barn's stock as it would have been without the load, in about
// the same game time, and every citizen is alive, housed and has moved on from where the load
// left them.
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
    barn.reset();
    site.reset();
    // Under way: some of the logs at the site, more on their way.
    testsupport::playMildWeather(1200, [&](int) { return look(barnId, siteId).siteLogs >= 6; });
    const Settlement saved = look(barnId, siteId);
    ASSERT_GE(saved.siteLogs, 6u);
    ASSERT_FALSE(saved.built);
    const uint64_t savedTime = GameTime::getInstance()->time;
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
    EXPECT_EQ(unloaded.barnLogs, logs - 20);
    EXPECT_EQ(unloaded.barnStone, stone - 5);

    map().releaseMap();
    FileSaveHeader header{};
    header.init();
    ASSERT_TRUE(loadServed(L"save//playon.lvl", &header));
    EXPECT_EQ(GameTime::getInstance()->time, savedTime);
    const Settlement loaded = look(barnId, siteId);
    EXPECT_EQ(loaded.siteLogs, saved.siteLogs);
    EXPECT_EQ(loaded.barnLogs, saved.barnLogs);
    EXPECT_EQ(loaded.citizens.size(), saved.citizens.size());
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
    // The carried goods came back with their carriers: the barn gave exactly the house's
    // materials.
    EXPECT_EQ(after.barnLogs, logs - 20);
    EXPECT_EQ(after.barnStone, stone - 5);
    // Half a game minute beyond the run without the load, and half again for the threads'
    // order of the way searches.
    EXPECT_LE(loadedSteps, unloadedSteps * 3 / 2 + 60) << "without the load: " << unloadedSteps << " steps";
    std::string stuck;
    for (const auto& citizen : map().getCitizens()) {
        const auto was = loaded.citizens.find(citizen->getUID());
        if (citizen->getHealth() == 0 || citizen->isDieStatus() || !citizen->getHouse() ||
            (was != loaded.citizens.end() && was->second == after.citizens.at(citizen->getUID())))
            stuck += "[" + citizen->getName() + " " + after.citizens.at(citizen->getUID()) + "]";
    }
    EXPECT_EQ(stuck, "");
    EXPECT_EQ(after.citizens.size(), saved.citizens.size());
}

} // namespace levelloadsavetest
