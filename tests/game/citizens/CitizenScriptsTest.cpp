// The shipped citizen classes: their callback masks, and the methods that the map's jobs and
// the first-person player call on a citizen, which must exist and answer as the native side
// reads them.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>

#include <memory>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class CitizenScriptsTest : public LiveWorldTest {
protected:
    CitizenScriptsTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
    }

    std::shared_ptr<Human> shippedCitizen(const HumanConfig* kind) {
        auto citizen = makeCitizen(kind, 10.0f, 10.0f);
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }

    HumanConfig citizenKind = walkerKind("Citizen");
    HumanConfig raiderKind = walkerKind("Raider");
};

// The shipped classes plan idle time in script (a homeless citizen's meal, else the native
// idling) and leave the needs to the native behaviours.
TEST_F(CitizenScriptsTest, theShippedClassesLeaveTheNeedsToTheNativeBehaviours) {
    runScript("assert(Citizen:getFuncBitMask() == 2) assert(Nomad:getFuncBitMask() == 2) "
              "assert(Raider:getFuncBitMask() == 2) "
              "Planner = citizenClass('Planner', Citizen) function Planner:noworkUpdate() end "
              "assert(Planner:getFuncBitMask() == 2, Planner:getFuncBitMask()) "
              "Both = citizenClass('Both', Planner) function Both:surviveUpdate() end "
              "assert(Both:getFuncBitMask() == 3)");
    auto raider = shippedCitizen(&raiderKind);
    EXPECT_EQ(raider->getTasksCount(), 0u);
    runScript("local names = Human:getLuafuncNames() "
              "assert(names[1] == 'surviveUpdate' and names[2] == 'noworkUpdate' and #names == 2)");
}

TEST_F(CitizenScriptsTest, theJobsAndThePlayerFindEveryMethodTheyCall) {
    auto citizen = shippedCitizen(&citizenKind);
    auto house = makeHouse(14.0f, 10.0f);
    // No tool model is shipped for a category: the hand stays empty.
    citizen->getCertainTool("axe");
    EXPECT_EQ(citizen->getToolModel(), "");

    EXPECT_TRUE(citizen->repair(house.get()));
    EXPECT_EQ(citizen->getTasksDescription(), "tasks:\n\tTaskWalkTo (14, 0, 10)\n\tTaskDoWork\n\tTaskRepairBuilding");
    citizen->clearAllTasks();

    EXPECT_FALSE(citizen->fireFight(house.get()));
    EXPECT_FALSE(citizen->playerExtinguishBuilding(house.get(), true));
    EXPECT_TRUE(citizen->playerBuild(house.get(), true));
    EXPECT_EQ(citizen->getTasksCount(), 0u) << "a probe queues nothing";
    EXPECT_TRUE(citizen->playerBuild(house.get(), false));
    EXPECT_EQ(citizen->getTasksDescription(), "tasks:\n\tTaskContructBuilding");
    citizen->clearAllTasks();

    // An empty pile gives no transport; dropping keeps what the hands hold.
    citizen->deposit({{GameConfig::getInstance()->resourceCfgs->begin()->first, 1}});
    citizen->playerDropResource();
    EXPECT_FALSE(citizen->isStorageEmpty());
}

} // namespace
