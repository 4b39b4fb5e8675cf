// A save that names a resource kind the configuration lacks at the load (a mod removed since the
// save) in a citizen's queued tasks: the load makes no task of it, with a line, keeps the
// objects, and the game plays on.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/save/ModKindTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/citizens/TaskAddResourceToBuilding.h>
#include <game/map/GameMap.h>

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

TEST_P(UnknownResourceTaskLoadTest, TheLoadMakesNoTaskOfItWithALineAndTheGamePlaysOn) {
    startSettlementWithModKind("zz_gone");
    if (HasFatalFailure())
        return;
    std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(barn, nullptr);
    GameMap::getInstance()->addNewLiveObjects();
    ASSERT_FALSE(GameMap::getInstance()->getCitizens().empty());
    std::shared_ptr<Human> citizen = GameMap::getInstance()->getCitizens().front();
    GetParam().plant(*citizen, *barn);
    const ObjectUID barnId = barn->getUID(), citizenId = citizen->getUID();
    barn.reset();
    citizen.reset();
    saveAndLoadWithoutKind("gone", "zz_gone");
    if (HasFatalFailure())
        return;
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
