// A save that names a resource kind the configuration lacks at the load (a mod removed since the
// save) in a citizen's queued tasks: the load makes no task of it, with a line, keeps the
// objects, and the game plays on.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/citizens/TaskAddResourceToBuilding.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/world/Game.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

using namespace QNL;

namespace levelloadsavetest {

// What one case queues while the kind is known, and the line the load then gives.
struct PlantedTask {
    const char* where;
    void (*plant)(Human& citizen, Building& barn);
    const char* line;
};

void PrintTo(const PlantedTask& planted, std::ostream* out) {
    *out << planted.where;
}

class UnknownResourceTaskLoadTest : public livetest::LiveWorldTest, public ::testing::WithParamInterface<PlantedTask> {
protected:
    UnknownResourceTaskLoadTest() {
        testsupport::useLevelStartMap();
        std::srand(2);
    }
    ~UnknownResourceTaskLoadTest() override { std::srand(1); }

    SaveFolder folder;
};

const PlantedTask plantedTasks[] = {
    {"retrieve", [](Human& c, Building& b) { c.addTaskRetrieveFromStorage(b, "zz_gone", 2); },
     "ERROR! TaskRetrieveFromStorage: resource not found [zz_gone]"},
    {"add", [](Human& c, Building& b) { c.addTask(new TaskAddResourceToBuilding(&c, b.getUID(), "zz_gone", 2)); },
     "ERROR! TaskAddResourceToBuilding: resource not found [zz_gone]"},
};

TEST_P(UnknownResourceTaskLoadTest, TheLoadLeavesTheNameOutWithALineAndTheGamePlaysOn) {
    testsupport::useShippedSettlement();
    linkWriter();
    ASSERT_TRUE(testsupport::createLevelServed());
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    ResourceCfgs* kinds = GameConfig::getInstance()->resourceCfgs;
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->count("bread"), 1u);
    ResourceConfig gone = kinds->at("bread");
    gone.name = "zz_gone";
    (*kinds)["zz_gone"] = gone;
    std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(barn, nullptr);
    GameMap::getInstance()->addNewLiveObjects();
    ASSERT_FALSE(GameMap::getInstance()->getCitizens().empty());
    std::shared_ptr<Human> citizen = GameMap::getInstance()->getCitizens().front();
    GetParam().plant(*citizen, *barn);
    const ObjectUID barnId = barn->getUID(), citizenId = citizen->getUID();
    barn.reset();
    citizen.reset();
    {
        AsyncSave job("gone");
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(job.succeeded());
    }
    GameMap::getInstance()->releaseMap();
    kinds->erase("zz_gone");
    openLogFile();
    SaveFileHeader header{};
    header.init();
    ASSERT_TRUE(loadServed(L"save//gone.lvl", &header));
    Building* loadedBarn = GameMap::getInstance()->getBuilding(barnId);
    ASSERT_TRUE(loadedBarn && GameMap::getInstance()->getWorker(citizenId));
    EXPECT_TRUE(testsupport::logHas(GetParam().line)) << GetParam().line;
    // Three game minutes: the citizen's queue runs, the notifier and the counts see the barn.
    testsupport::playMildWeather(360, [](int) { return false; });
    ASSERT_TRUE(GameMap::getInstance()->getBuilding(barnId) && GameMap::getInstance()->getWorker(citizenId));
}

INSTANTIATE_TEST_SUITE_P(Places, UnknownResourceTaskLoadTest, ::testing::ValuesIn(plantedTasks),
                         [](const ::testing::TestParamInfo<PlantedTask>& info) { return std::string(info.param.where); });

} // namespace levelloadsavetest
