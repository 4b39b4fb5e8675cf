// The primitive tasks: waits and stands, hints, work, walks, building events, tools and
// animations, as their owner's queue runs them.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <game/citizens/TaskAttachModel.h>
#include <game/citizens/TaskCallEvent.h>
#include <game/citizens/TaskDoWork.h>
#include <game/citizens/TaskFactory.h>
#include <game/citizens/TaskPlayAnimation.h>
#include <game/citizens/TaskPlayAnimationOnce.h>
#include <game/citizens/TaskStand.h>
#include <game/citizens/TaskWait.h>
#include <game/citizens/TaskWalkTo.h>

#include <memory>
#include <sstream>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class PrimitiveTaskTest : public LiveWorldTest {
protected:
    // A citizen at (10, 12) with the test skeleton.
    std::shared_ptr<Human> primCitizen() {
        std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
        citizen->initSkeleton("beast");
        return citizen;
    }
};

TEST(PrimitiveTaskWait, finishesAtTheStepWhoseTimeReachesWhatRemains) {
    const struct {
        uint64_t wait;
        std::vector<uint64_t> steps;
        size_t finishingStep;
        uint64_t remaining;
    } cases[] = {
        {0, {0}, 1, 0},
        {0, {25}, 1, 0},
        {1000, {400, 400, 400}, 3, 200},
        {1000, {0, 999, 1}, 3, 1},
    };
    for (const auto& c : cases) {
        TaskWait wait(nullptr, c.wait);
        size_t finishedAt = 0;
        for (size_t i = 0; i < c.steps.size() && !finishedAt; ++i) {
            wait.execute(c.steps[i]);
            if (wait.isFinished())
                finishedAt = i + 1;
        }
        EXPECT_EQ(finishedAt, c.finishingStep) << c.wait;
        EXPECT_EQ(wait.getRemaining(), c.remaining) << c.wait;
        EXPECT_FALSE(wait.isFailed());
    }
}

TEST_F(PrimitiveTaskTest, aStandRunsItsTimeAloneAndGivesWayToAQueuedTask) {
    std::shared_ptr<Human> citizen = primCitizen();
    citizen->addTaskStand(5000);
    EXPECT_FALSE(citizen->haveImportantTask());
    citizen->execCurrTask(4000);
    EXPECT_EQ(citizen->getTasksCount(), 1u);
    citizen->execCurrTask(1000);
    EXPECT_EQ(citizen->getTasksCount(), 0u) << "alone it runs its time out";

    citizen->addTaskStand(5000);
    citizen->execCurrTask(10);
    citizen->addTaskWait(100000);
    EXPECT_TRUE(citizen->haveImportantTask());
    citizen->execCurrTask(10);
    ASSERT_EQ(citizen->getTasksCount(), 1u) << "the stand gave way";
    EXPECT_EQ(citizen->getTasksDescription(), "tasks:\n\tTaskWait");
}

TEST_F(PrimitiveTaskTest, aHintStaysUntilTheResetTaskIsReleased) {
    std::shared_ptr<Human> citizen = primCitizen();
    citizen->addTaskSetHint("@hint_eat@");
    citizen->addTaskWait(1000);
    citizen->addTaskResetHint();
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTextHint(), "@hint_eat@");
    citizen->execCurrTask(500);
    EXPECT_EQ(citizen->getTextHint(), "@hint_eat@");
    citizen->execCurrTask(500);
    EXPECT_EQ(citizen->getTextHint(), "");
    EXPECT_EQ(citizen->getTasksCount(), 0u);

    // A cleared queue releases it too, whether it ran or not.
    citizen->addTaskSetHint("@hint_work@");
    citizen->addTaskWait(1000);
    citizen->addTaskResetHint();
    citizen->execCurrTask(0);
    citizen->setTextHint("@hint_work@");
    citizen->clearAllTasks();
    EXPECT_EQ(citizen->getTextHint(), "");
}

TEST_F(PrimitiveTaskTest, workCountsDownTheOwnersWorkAndPlaysItsAnimationFromTheFirstStep) {
    std::shared_ptr<Human> citizen = primCitizen();
    EXPECT_EQ(TaskDoWork(citizen.get(), 200000000, "", "").getRemaining(), TaskDoWork::damagedTime);
    EXPECT_EQ(TaskDoWork(citizen.get(), TaskDoWork::maxTime, "", "").getRemaining(), TaskDoWork::maxTime);

    SkeletalCharacter* character = citizen->getSkeleton();
    auto work = std::shared_ptr<TaskDoWork>(new TaskDoWork(citizen.get(), 3000, "beat", "sounds/none.wav"));
    EXPECT_EQ(work->getSoundCountdown(), 0) << "its sound starts with the first step";
    citizen->addTaskShared(work);
    citizen->execCurrTask(0);
    EXPECT_EQ(character->getCurrentLine()->name, "beat");
    const uint32_t left = work->getRemaining();
    citizen->execCurrTask(1000);
    EXPECT_EQ(work->getRemaining(), left - citizen->getWork(1000));
    EXPECT_FALSE(work->isFinished());

    // Saved after it started, it plays its animation again from 0 when loaded.
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("t0");
    work->save(node);
    citizen->clearAllTasks();
    citizen->playAnim("idle", true);
    character->getCurrentLine()->time = 0.4f;
    std::shared_ptr<AiTask> loaded = loadAiTask(node, citizen.get(), 10);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(character->getCurrentLine()->name, "beat");
    EXPECT_FLOAT_EQ(character->getCurrentLine()->time, 0.0f);
    EXPECT_EQ(static_cast<TaskDoWork*>(loaded.get())->getRemaining(), work->getRemaining());
    EXPECT_EQ(loaded->getSoundFile(), "sounds/none.wav");
}

TEST_F(PrimitiveTaskTest, aWalkFollowsItsAgentsAnswer) {
    enum Outcome { GOES_ON, FINISHES, FAILS };
    // The owner stands at (10, 12); r 0.5, max 1.0.
    const struct {
        const char* name;
        float targetX;
        PathAgent::State state;
        float goalX;
        Outcome outcome;
    } cases[] = {
        {"no way found", 10.3f, PathAgent::NoWay, 10.3f, FAILS},
        {"idle agent", 10.3f, PathAgent::Idle, 10.3f, FAILS},
        {"still searching", 10.3f, PathAgent::WayRequested, 10.3f, GOES_ON},
        {"way ends 2.0 from the target", 10.3f, PathAgent::Following, 12.3f, FAILS},
        {"owner within r of the goal", 10.3f, PathAgent::Following, 10.3f, FINISHES},
        {"owner still on its way", 10.9f, PathAgent::WayUpdate, 10.9f, GOES_ON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Human> citizen = primCitizen();
        citizen->addTaskWalkTo(D3DXVECTOR3(c.targetX, 0.0f, 12.0f), "walk", 0.5f, 1.0f);
        citizen->addTaskWait(100000);
        citizen->execCurrTask(0);
        PathAgent* agent = citizen->getPathAgent();
        ASSERT_EQ(agent->state, PathAgent::WayRequested) << "the first step asks for a way";
        agent->state = c.state;
        agent->target = D3DXVECTOR2(c.goalX, 12.0f);
        citizen->execCurrTask(100);
        const uint32_t expected = c.outcome == GOES_ON ? 2u : c.outcome == FINISHES ? 1u : 0u;
        EXPECT_EQ(citizen->getTasksCount(), expected);
        if (c.outcome != GOES_ON) {
            EXPECT_EQ(agent->state, PathAgent::Idle) << "an end drops the agent's way";
        }
    }
}

TEST_F(PrimitiveTaskTest, aLoadedWalkAsksForItsWayAgain) {
    std::shared_ptr<Human> citizen = primCitizen();
    auto walk = std::shared_ptr<TaskWalkTo>(new TaskWalkTo(citizen.get(), D3DXVECTOR3(20.0f, 0.0f, 30.0f), "walk", 0.5f, 1.0f));
    citizen->addTaskShared(walk);
    citizen->execCurrTask(0);
    PathAgent* agent = citizen->getPathAgent();
    agent->state = PathAgent::Following;
    citizen->execCurrTask(100);
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("t0");
    walk->save(node);
    citizen->clearAllTasks();
    ASSERT_EQ(agent->state, PathAgent::Idle);

    std::shared_ptr<AiTask> loaded = loadAiTask(node, citizen.get(), 10);
    ASSERT_NE(loaded, nullptr);
    citizen->addTaskShared(loaded);
    citizen->execCurrTask(0);
    EXPECT_EQ(agent->state, PathAgent::WayRequested);
    EXPECT_EQ(agent->target, D3DXVECTOR2(20.0f, 30.0f));
}

TEST_F(PrimitiveTaskTest, aWalkOutOfABuildingLeavesItVisibly) {
    std::shared_ptr<Human> citizen = primCitizen();
    auto house = makeHouse(12.0f, 12.0f);
    citizen->setInsideBuilding(house.get());
    citizen->setVisible(false);
    ASSERT_TRUE(citizen->isInside());
    citizen->addTaskWalkTo(D3DXVECTOR3(14.0f, 0.0f, 12.0f), "", 0.5f, 1.0f);
    citizen->execCurrTask(0);
    EXPECT_FALSE(citizen->isInside());
    EXPECT_TRUE(citizen->isVisible());
    EXPECT_EQ(citizen->getPathAgent()->placement, PathAgent::OnMap);
    EXPECT_EQ(citizen->getPathAgent()->state, PathAgent::WayRequested);
}

TEST(PrimitiveTaskDescription, namesTheDetailOfEachTask) {
    EXPECT_EQ(TaskWalkTo(nullptr, D3DXVECTOR3(12.5f, 3.0f, -7.25f), "", 0.5f, 1.0f).getDescription(),
              "TaskWalkTo (12.5, 3, -7.25)");
    EXPECT_EQ(TaskPlayAnimation(nullptr, "idle", true).getDescription(), "TaskPlayAnimation (idle)");
    EXPECT_EQ(TaskPlayAnimationOnce(nullptr, "eat", "").getDescription(), "TaskPlayAnimationOnce (eat)");
    EXPECT_EQ(TaskCallEvent(nullptr, 7, "ring", 1, 2).getDescription(), "TaskCallEvent (ring)");
    EXPECT_EQ(TaskAttachModel(nullptr, "axe").getDescription(), "TaskAttachModel (axe)");
    EXPECT_EQ(TaskStand(nullptr, 1).getDescription(), "TaskStand");
    EXPECT_EQ(TaskDoWork(nullptr, 1, "beat", "").getDescription(), "TaskDoWork");
}

// A walk names its target as a stream writes the numbers: six significant digits, the
// exponent form for large and small ones, no trailing zeros.
TEST(PrimitiveTaskDescription, aWalkWritesItsTargetAsAStreamWould) {
    const D3DXVECTOR3 targets[] = {{0.0f, -0.0f, 1.0f},         {123456.7f, 1234567.0f, 0.0001f},
                                   {0.00001f, -1e-20f, 3.4e38f}, {1.0f / 3.0f, -2.5f, 100.0f},
                                   {65536.0f, 999999.5f, 1e6f}};
    for (const D3DXVECTOR3& target : targets) {
        std::ostringstream expected;
        expected << "TaskWalkTo (" << target.x << ", " << target.y << ", " << target.z << ")";
        EXPECT_EQ(TaskWalkTo(nullptr, target, "", 0.5f, 1.0f).getDescription(), expected.str());
    }
}

TEST_F(PrimitiveTaskTest, anEventForADemolishedBuildingFailsAndDropsTheQueue) {
    std::shared_ptr<Human> citizen = primCitizen();
    auto house = makeHouse(12.0f, 12.0f);
    citizen->addTaskCallEvent(house.get(), "ring", 1, 2);
    citizen->addTaskWait(100000);
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTasksCount(), 1u) << "an existing building takes its event";

    citizen->clearAllTasks();
    citizen->addTaskCallEvent(house.get(), "ring", 1, 2);
    citizen->addTaskWait(100000);
    GameMap::getInstance()->removeBuilding(house.get());
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(PrimitiveTaskTest, aModelTaskPutsTheToolInTheCitizensHand) {
    std::shared_ptr<Human> citizen = primCitizen();
    citizen->addTaskAttachModel("axe");
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->toolModel, "axe");
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(PrimitiveTaskTest, anAnimationOnceEndsWithItsLastHundredthAndTheNextOneRestartsIt) {
    std::shared_ptr<Human> citizen = primCitizen();
    SkeletalCharacter* character = citizen->getSkeleton();
    citizen->addTaskPlayAnimation("idle", true);
    citizen->addTaskPlayAnimationOnce("eat", "");
    citizen->addTaskPlayAnimationOnce("eat", "");
    citizen->execCurrTask(0);
    ASSERT_EQ(character->getCurrentLine()->name, "eat");
    EXPECT_EQ(citizen->getTasksCount(), 2u);
    // "eat" lasts 0.5 s.
    character->update(0.3f);
    citizen->execCurrTask(300);
    EXPECT_EQ(citizen->getTasksCount(), 2u);
    character->getCurrentLine()->time = 0.495f;
    citizen->execCurrTask(195);
    EXPECT_EQ(citizen->getTasksCount(), 1u);
    EXPECT_FLOAT_EQ(character->getCurrentLine()->time, 0.0f) << "the second one started it again";
    EXPECT_TRUE(character->getCurrentLine()->clampAtEnd);
}

TEST_F(PrimitiveTaskTest, aScriptsEmptyAnimationNameIsLoggedAndQueuesNothing) {
    openLogFile();
    std::shared_ptr<Human> citizen = primCitizen();
    citizen->addTaskPlayAnimation("", true);
    citizen->addTaskPlayAnimationOnce("", "eat.wav");
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_TRUE(testsupport::logHasFrom("Animation name is empty!", "AiTasks"));
}

TEST(PrimitiveTaskAnimation, anEmptyNameOrAMissingOwnerStops) {
    // The line names the tasks' source.
    EXPECT_STOPS_LOGGING(TaskPlayAnimation(nullptr, "", true), "Animation name is empty!");
    EXPECT_TRUE(testsupport::logHasFrom("Animation name is empty!", "AiTasks"));
    EXPECT_STOPS_LOGGING(TaskPlayAnimationOnce(nullptr, "", ""), "Animation name is empty!");
    EXPECT_TRUE(testsupport::logHasFrom("Animation name is empty!", "AiTasks"));
    EXPECT_STOPS_LOGGING(TaskPlayAnimation(nullptr, "idle", true).execute(0), "No object");
    EXPECT_STOPS_LOGGING(TaskPlayAnimationOnce(nullptr, "idle", "").execute(0), "No object");
}

} // namespace

namespace {

TEST_F(PrimitiveTaskTest, scriptsQueueEveryTaskThroughTheLivingObjectsBuilders) {
    std::shared_ptr<Human> citizen = primCitizen();
    auto house = makeHouse(12.0f, 12.0f);
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaPush(L, static_cast<const ILuaClass*>(citizen.get()));
        lua_setglobal(L, "primWho");
        luaPush(L, static_cast<const ILuaClass*>(house.get()));
        lua_setglobal(L, "primHouse");
    }
    runScript("primWho:addTaskSetHint('@hint_work@')\n"
              "primWho:addTaskWalkTo(D3DXVECTOR3(11, 0, 12), 'walk', 0.5, 1.0)\n"
              "primWho:addTaskWork(1000, 'beat', '')\n"
              "primWho:addTaskStand(10)\n"
              "primWho:addTaskPlayAnimation('idle', true)\n"
              "primWho:addTaskPlayAnimationOnce('eat', '')\n"
              "primWho:addTaskAttachModel('axe')\n"
              "primWho:addTaskCallEvent(primHouse, 'ring', 1, 2)\n"
              "primWho:addTaskDepositInventory(primHouse, 'stone', 2)\n"
              "primWho:addTaskRetrieveFromStorage(primHouse:getUID(), 'stone', 1)\n"
              "primWho:addTaskBuildResourceReservation(primHouse, 'stone', 3)\n"
              "primWho:addTaskResetHint()\n");
    const std::string u = std::to_string(house->getUID());
    EXPECT_EQ(citizen->getTasksDescription(),
              "tasks:\n\tTaskSetHint (@hint_work@)\n\tTaskWalkTo (11, 0, 12)\n\tTaskDoWork\n\tTaskStand"
              "\n\tTaskPlayAnimation (idle)\n\tTaskPlayAnimationOnce (eat)\n\tTaskAttachModel (axe)"
              "\n\tTaskCallEvent (ring)\n\tTaskDepositInventory (" + u + ")\n\tTaskRetrieveFromStorage (" + u +
                  ")\n\tTaskBuildReservation\n\tTaskResetHint");
    EXPECT_EQ(house->getPutReservation("stone"), 5);
    EXPECT_EQ(house->getPickReservation("stone"), -1);
}

} // namespace

// The map tasks read these two answers without the queue's lock: each change of the queue,
// a push, a finished or failed task, a clear, keeps them in step.
TEST_F(PrimitiveTaskTest, theImportantAndDyingAnswersFollowEveryChangeOfTheQueue) {
    std::shared_ptr<Human> citizen = primCitizen();
    auto house = makeHouse(12.0f, 12.0f);
    const auto expectQueue = [&citizen](bool important, bool dying, const char* after) {
        EXPECT_EQ(citizen->haveImportantTask(), important) << after;
        EXPECT_EQ(citizen->isDieingTask(), dying) << after;
    };
    expectQueue(false, false, "an empty queue");
    citizen->addTaskStand(50);
    expectQueue(false, false, "a stand alone");
    citizen->addTaskWait(100);
    expectQueue(true, false, "a wait behind the stand");
    citizen->execCurrTask(60);
    ASSERT_EQ(citizen->getTasksCount(), 1u);
    expectQueue(true, false, "the stand finished");
    citizen->execCurrTask(100);
    ASSERT_EQ(citizen->getTasksCount(), 0u);
    expectQueue(false, false, "the wait finished");

    citizen->addTaskCallEvent(house.get(), "ring", 1, 2);
    citizen->addTaskWait(100000);
    GameMap::getInstance()->removeBuilding(house.get());
    citizen->execCurrTask(0);
    ASSERT_EQ(citizen->getTasksCount(), 0u);
    expectQueue(false, false, "a failed task dropped the queue");

    citizen->die("die", "");
    ASSERT_EQ(citizen->getTasksCount(), 1u);
    expectQueue(true, true, "the dying task queued");
    citizen->clearAllTasks();
    expectQueue(false, false, "the queue cleared");
}
