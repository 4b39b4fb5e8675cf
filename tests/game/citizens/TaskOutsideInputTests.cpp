// Tasks given what a script or a damaged save holds: a configuration name the game lacks (a
// resource to equip, a buff, a resource kind to plant) ends the task with a line, and a saved
// number at the end of its range steps without overflowing.
#include "tests/game/citizens/ResourceTaskTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/citizens/TaskBuff.h>
#include <game/citizens/TaskCreateResource.h>
#include <game/citizens/TaskEquip.h>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <limits>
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
        {"buff", [&] { return new TaskBuff(citizen.get(), "noSuchBuff"); }, false,
         "ERROR! TaskBuff: buff not found [noSuchBuff]"},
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
        // Nothing was equipped, added or planted.
        EXPECT_EQ(citizen->getToolType(), "rake") << c.name;
        EXPECT_FALSE(citizen->haveBuff("noSuchBuff")) << c.name;
        EXPECT_TRUE(map().getResourceSourcesNew().empty()) << c.name;
    }
}

TEST_F(TaskOutsideInputTest, aSavedSoundCountdownNearItsLowestValueStaysThere) {
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    const struct {
        const char* sct;
        int64_t after;
    } cases[] = {
        {"-9223372036854775808", lowest},
        {"-9223372036854775800", lowest},
        {"-9223372036854775798", lowest},
        {"-9223372036854775797", lowest + 1},
        {"5", -5},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("t0");
        node.append_attribute("name").set_value("TaskWait");
        node.append_attribute("time").set_value("100000");
        node.append_attribute("sct").set_value(c.sct);
        std::shared_ptr<AiTask> task = loadAiTask(node, citizen.get(), 8);
        ASSERT_NE(task, nullptr) << c.sct;
        task->execute(10);
        EXPECT_EQ(task->getSoundCountdown(), c.after) << c.sct;
        EXPECT_FALSE(task->isFinished()) << c.sct;
    }
}

} // namespace
