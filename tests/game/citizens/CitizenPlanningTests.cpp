// A citizen's step: the execution pass runs its queue and drops the tool when a chain ends;
// the planning pass examines the needs right after a chain and plans idling when the citizen
// was idle the whole step, by its script callbacks when it has them.
#include "tests/game/citizens/CitizenTestSupport.h"

#include <game/buildings/Building.h>
#include <game/world/Game.h>

using namespace QNL;
using namespace QNL::citizentest;

namespace {

class CitizenPlanningTest : public CitizenWorldTest {
protected:
    CitizenPlanningTest() : surviver(citizenKind("Surviver")), idler(citizenKind("Idler")) {}
    HumanConfig surviver;
    HumanConfig idler;
};

TEST_F(CitizenPlanningTest, theControlledCitizenNeverPlans) {
    auto human = citizen();
    Game::instance().setControlledCitizen(human);
    human->planTasks();
    EXPECT_FALSE(human->haveTasks());
    human->addTaskWait(10);
    human->execTasks(10);
    human->planTasks();
    EXPECT_FALSE(human->haveTasks()) << "not even after a chain ended";
    Game::instance().setControlledCitizen(nullptr);
}

TEST_F(CitizenPlanningTest, ignoringTheNextPassSkipsExactlyOne) {
    auto human = citizen();
    human->setIgnoreNextSurviveUpdate(true);
    human->planTasks();
    EXPECT_FALSE(human->haveTasks());
    EXPECT_FALSE(human->getIgnoreNextSurviveUpdate());
    human->planTasks();
    EXPECT_TRUE(human->haveTasks());
}

TEST_F(CitizenPlanningTest, theNeedsAreExaminedOnceAfterAChainAndIdlingFollowsTheNextStep) {
    auto human = citizen(20, &surviver);
    human->addTaskWait(20);
    human->execTasks(10);
    human->planTasks();
    EXPECT_EQ(calls("Surviver:surviveUpdate"), 0) << "tasks left after the execution: no planning";
    EXPECT_EQ(queued(*human).size(), 1u);

    human->execTasks(10);
    EXPECT_TRUE(human->getTaskExecuted());
    human->planTasks();
    EXPECT_EQ(calls("Surviver:surviveUpdate"), 1);
    EXPECT_FALSE(human->haveTasks()) << "nothing more in the step the needs queued nothing";

    human->execTasks(10);
    EXPECT_FALSE(human->getTaskExecuted());
    human->planTasks();
    EXPECT_EQ(calls("Surviver:surviveUpdate"), 1);
    const auto tasks = queued(*human);
    ASSERT_GE(tasks.size(), 2u) << "the built-in idling";
    EXPECT_EQ(tasks[tasks.size() - 2].first, "TaskPlayAnimation");
    EXPECT_EQ(tasks.back(), std::make_pair(std::string("TaskStand"), 1000ull));
}

TEST_F(CitizenPlanningTest, theScriptsIdlingReplacesTheBuiltInOne) {
    auto human = citizen(20, &idler);
    EXPECT_EQ(human->getLuaFuncMask(), Human::luaNoworkUpdate);
    human->execTasks(10);
    human->planTasks();
    EXPECT_EQ(calls("Idler:noworkUpdate"), 1);
    EXPECT_FALSE(human->haveTasks());
}

TEST_F(CitizenPlanningTest, aChildInsideOnlyWaitsOneClockStep) {
    auto hut = makeHouse(20.0f, 20.0f);
    struct Case {
        int32_t speedStage;
        unsigned long long waitMs;
    };
    for (const Case c : {Case{1, 1000}, Case{0, 0}, Case{4, 10000}}) {
        GameTime::getInstance()->speedStage = c.speedStage;
        auto child = citizen(3);
        child->setInsideBuilding(hut.get());
        child->planTasks();
        const auto tasks = queued(*child);
        ASSERT_EQ(tasks.size(), 1u) << c.speedStage;
        EXPECT_EQ(tasks[0], std::make_pair(std::string("TaskWait"), c.waitMs)) << c.speedStage;
        child->setInsideBuilding(nullptr);
    }
    GameTime::getInstance()->speedStage = 1;
}

TEST_F(CitizenPlanningTest, theToolLeavesTheHandExactlyWhenTheChainEnds) {
    auto human = citizen();
    human->attachTool("axe");
    human->execTasks(10);
    EXPECT_EQ(human->toolModel, "axe") << "an empty queue keeps it";
    human->addTaskWait(10);
    human->execTasks(5);
    EXPECT_EQ(human->toolModel, "axe");
    human->execTasks(5);
    EXPECT_EQ(human->toolModel, "");
}

} // namespace
