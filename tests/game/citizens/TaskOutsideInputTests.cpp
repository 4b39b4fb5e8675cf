// Tasks given what a script or a damaged save holds: a configuration name the game lacks ends
// the task with a line.
#include "tests/game/citizens/ResourceTaskTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/citizens/TaskCreateResource.h>
#include <game/citizens/TaskEquip.h>

#include <functional>
#include <string>

using namespace QNL;
using namespace QNL::taskstest;

namespace {

using TaskOutsideInputTest = ResourceTaskTest;

TEST_F(TaskOutsideInputTest, anUnknownNameEndsTheTaskWithALine) {
    resources["rake"].name = "rake";
    resources["rake"].equipDuration = 1000;
    resources["rake"].workBonus = 0.5f;
    const struct {
        const char* name;
        std::function<AiTask*()> make;
        bool failed;
        const char* line;
    } cases[] = {
        {"equip", [&] { return new TaskEquip(citizen.get(), "noSuchTool"); }, false,
         "ERROR! TaskEquip: resource not found [noSuchTool]"},
        {"plant", [&] { return new TaskCreateResource(citizen.get(), "noSuchKind", D3DXVECTOR2(40.0f, 40.0f)); }, true,
         "ERROR! TaskCreateResource: resource source not found [noSuchKind]"},
    };
    for (const auto& c : cases) {
        citizen->clearAllTasks();
        citizen->setToolType("rake");
        map().getResourceSourcesNew().clear();
        std::shared_ptr<AiTask> task(c.make());
        citizen->addTaskShared(task);
        citizen->addTaskWait(100000);
        citizen->execCurrTask(10);
        EXPECT_EQ(task->isFailed(), c.failed) << c.name;
        EXPECT_EQ(task->isFinished(), !c.failed) << c.name;
        // A finished task lets the queue go on; a failed one empties it.
        EXPECT_EQ(citizen->getTasksCount(), c.failed ? 0u : 1u) << c.name;
        EXPECT_TRUE(testsupport::logHas(c.line)) << c.name;
        // Nothing was equipped or planted.
        EXPECT_EQ(citizen->getToolType(), "rake") << c.name;
        EXPECT_TRUE(map().getResourceSourcesNew().empty()) << c.name;
    }
}

} // namespace
