// The moving tasks: their targets are the owner's occupied points, a failing move stops the
// owner's agent, and the walking animation follows the agent's state until it reaches 4.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/citizens/TaskWalkTo.h>

#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MoveTaskTest : public LiveWorldTest {};

TEST_F(MoveTaskTest, queuedMoveTargetsAreOccupiedPoints) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    citizen->addTaskWait(100);
    citizen->addTaskWalkTo(D3DXVECTOR3(20.0f, 3.0f, 30.0f), "forward", 50.0f);
    citizen->addTaskWalkTo(D3DXVECTOR3(25.0f, 3.0f, 35.0f), "", 50.0f);
    std::vector<OccupiedPoint> points;
    citizen->getOccupiedPoints(points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(points[0].y, 12.0f);
    EXPECT_FLOAT_EQ(points[1].x, 20.0f);
    EXPECT_FLOAT_EQ(points[1].y, 30.0f);
    EXPECT_FLOAT_EQ(points[2].x, 25.0f);
    EXPECT_FLOAT_EQ(points[2].y, 35.0f);
}

TEST_F(MoveTaskTest, aFailingMoveStopsTheAgentAndEmptiesTheQueue) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    auto walk = std::shared_ptr<TaskWalkTo>(new TaskWalkTo(citizen.get(), D3DXVECTOR3(20.0f, 0.0f, 30.0f), "", 50.0f));
    citizen->addTaskShared(walk);
    citizen->addTaskWait(100000);
    citizen->setTextHint("@hint_walk@");
    citizen->execCurrTask(0);
    PathAgent* agent = citizen->getPathAgent();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->state, PathAgent::WayRequested);
    walk->fail();
    EXPECT_EQ(agent->state, PathAgent::Idle);
    EXPECT_TRUE(walk->isFailed());
    EXPECT_EQ(citizen->getTextHint(), "");
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(MoveTaskTest, theMoveStateRestartsTheWalkUntilItReachesFour) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    citizen->initSkeleton("beast");
    TaskWalkTo walk(citizen.get(), D3DXVECTOR3(20.0f, 0.0f, 30.0f), "walk", 50.0f);
    EXPECT_EQ(walk.getMoveState(), 2);
    SkeletalCharacter* character = citizen->getSkeleton();
    ASSERT_NE(character, nullptr);
    const uint32_t walkLine = character->getAnimationIndex("walk");
    walk.setMoveState(3);
    EXPECT_EQ(walk.getMoveState(), 3);
    EXPECT_EQ(character->getCurrentLineIndex(), walkLine);
    walk.setMoveState(4);
    character->blendToAnimation(0.1f, character->getAnimationIndex("idle"));
    walk.setMoveState(1);
    EXPECT_EQ(walk.getMoveState(), 4);
    EXPECT_NE(character->getCurrentLineIndex(), walkLine);
}

} // namespace
