// The script task on a real script session: "onInit" once queued or loaded, "update" at every
// step deciding finished, failed or running, "onDestroy" when released; the renamed classes;
// the task's own fields saved and loaded.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/citizens/AiTaskQueue.h>
#include <game/citizens/TaskFactory.h>
#include <game/citizens/TaskScript.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Every script task class notes its calls in the global list "taskLog".
const char* scriptTaskClasses = R"(
    taskLog = {}
    updateAnswer = 0
    local function note(text) taskLog[#taskLog + 1] = text end
    for _, name in ipairs({'ProbeTask', 'HealTask', 'KillTask', 'PredationTask'}) do
        local class = regMeta(name, TaskScript)
        class.onInit = function(self) note(name .. ':init') end
        class.update = function(self, ms) note(name .. ':update:' .. ms) return updateAnswer end
        class.onDestroy = function(self) note(name .. ':destroy') end
    end
    -- Steps that work on their own object's queue.
    local queueing = regMeta('QueueingTask', TaskScript)
    queueing.onInit = function(self) end
    queueing.onDestroy = function(self) end
    queueing.update = function(self, ms)
        note('QueueingTask:' .. self:getOwner():getTasksCount())
        self:getOwner():addTaskWait(0)
        return 1
    end
    local clearing = regMeta('ClearingTask', TaskScript)
    clearing.onInit = function(self) end
    clearing.update = function(self, ms) self:getOwner():clearAllTasks() return updateAnswer end
    clearing.onDestroy = function(self) note('ClearingTask:destroy') end
    local wolf = regMeta('Wolf', Animal)
    wolf.getFuncBitMask = function(self) return 0 end
    wolf.init = function(self, data) end
)";

std::string scriptTaskNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

class TaskScriptTest : public LiveWorldTest {
protected:
    TaskScriptTest() {
        runScript(scriptTaskClasses);
        citizen = makeCitizen(nullptr, 10.0f, 10.0f);
        setGlobal("who", citizen.get());
    }

    ~TaskScriptTest() override {
        citizen.reset();
        releaseWorld();
    }

    void setGlobal(const char* name, const ILuaClass* object) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaPush(L, object);
        lua_setglobal(L, name);
    }

    // The value of a script expression as text.
    std::string evaluate(const std::string& expression) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        EXPECT_EQ(luaL_dostring(L, ("return tostring(" + expression + ")").c_str()), 0) << lua_tostring(L, -1);
        const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    std::string taskLog() { return evaluate("table.concat(taskLog, ',')"); }

    void clearTaskLog() { runScript("taskLog = {}"); }

    // A probe task queued from C++ as addScriptTask does it.
    TaskScript* queueProbe() {
        auto* task = new TaskScript(citizen.get(), "ProbeTask");
        citizen->addScriptTask(task);
        return task;
    }

    std::shared_ptr<Human> citizen;
};

TEST_F(TaskScriptTest, aQueuedTaskIsInitialisedThenUpdatedAtEveryStep) {
    runScript("local t = TaskScript:new(who, 'ProbeTask') who:addScriptTask(t)");
    EXPECT_EQ(taskLog(), "ProbeTask:init");
    citizen->execCurrTask(25);
    citizen->execCurrTask(30);
    EXPECT_EQ(taskLog(), "ProbeTask:init,ProbeTask:update:25,ProbeTask:update:30");
    EXPECT_EQ(citizen->getTasksCount(), 1u);
    EXPECT_EQ(citizen->getTasksDescription(), "tasks:\n\tTaskScript (ProbeTask)");
}

TEST_F(TaskScriptTest, aQueuedTaskTellsTheObjectThatOwnsIt) {
    runScript("queued = TaskScript:new(who, 'ProbeTask') who:addScriptTask(queued)");
    EXPECT_EQ(evaluate("rawequal(queued:getOwner(), who)"), "true");
    runScript("queued = nil");
}

TEST_F(TaskScriptTest, aTaskMadeForAnotherObjectIsAScriptError) {
    std::shared_ptr<Human> other = makeCitizen(nullptr, 12.0f, 12.0f);
    setGlobal("other", other.get());
    runScript("local t = TaskScript:new_local(who, 'ProbeTask') "
              "queuedOk, queuedError = pcall(function() other:addScriptTask(t) end)");
    EXPECT_EQ(evaluate("queuedOk"), "false");
    EXPECT_NE(evaluate("queuedError").find("made for another object"), std::string::npos)
        << evaluate("queuedError");
    EXPECT_EQ(other->getTasksCount(), 0u);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    // Neither queued nor initialised: it stays the script's.
    EXPECT_EQ(taskLog(), "");
    other.reset();
}

TEST_F(TaskScriptTest, aCollectedTaskOnceQueuedBelongsToItsQueue) {
    runScript("local t = TaskScript:new_local(who, 'ProbeTask') who:addScriptTask(t) t = nil "
              "collectgarbage('collect')");
    citizen->execCurrTask(5);
    EXPECT_EQ(taskLog(), "ProbeTask:init,ProbeTask:update:5");
    citizen->clearAllTasks();
    runScript("collectgarbage('collect')");
    EXPECT_EQ(taskLog(), "ProbeTask:init,ProbeTask:update:5,ProbeTask:destroy");
}

TEST_F(TaskScriptTest, aTaskAFullQueueRefusesIsDestroyedAndNeverInitialised) {
    for (uint32_t i = 0; i + 1 < AiTaskQueue::slots; ++i)
        citizen->addTaskWait(1000);
    runScript("local t = TaskScript:new(who, 'ProbeTask') who:addScriptTask(t)");
    EXPECT_EQ(citizen->getTasksCount(), AiTaskQueue::slots - 1);
    EXPECT_EQ(taskLog(), "ProbeTask:destroy");
    citizen->clearAllTasks();
    runScript("local t = TaskScript:new(who, 'ProbeTask') who:addScriptTask(t)");
    EXPECT_EQ(taskLog(), "ProbeTask:destroy,ProbeTask:init");
}

TEST_F(TaskScriptTest, theUpdateAnswerFinishesFailsOrKeepsTheTask) {
    const struct {
        const char* answer;
        const char* log;
        uint32_t left;
    } cases[] = {
        {"1", "ProbeTask:update:40,ProbeTask:destroy", 1},
        {"-1", "ProbeTask:update:40,ProbeTask:destroy", 0},
        {"0", "ProbeTask:update:40", 2},
        {"nil", "ProbeTask:update:40", 2},
        {"'1'", "ProbeTask:update:40", 2},
        {"2", "ProbeTask:update:40", 2},
        {"1.0", "ProbeTask:update:40,ProbeTask:destroy", 1},
        {"-1.0", "ProbeTask:update:40,ProbeTask:destroy", 0},
        {"1.5", "ProbeTask:update:40", 2},
        {"-1.5", "ProbeTask:update:40", 2},
        {"0/0", "ProbeTask:update:40", 2},
        {"math.huge", "ProbeTask:update:40", 2},
        {"-math.huge", "ProbeTask:update:40", 2},
        {"1e300", "ProbeTask:update:40", 2},
        {"4294967297", "ProbeTask:update:40", 2},
    };
    for (const auto& c : cases) {
        citizen->clearAllTasks();
        runScript(std::string("updateAnswer = ") + c.answer);
        queueProbe();
        citizen->addTaskWait(100000);
        clearTaskLog();
        citizen->execCurrTask(40);
        EXPECT_EQ(taskLog(), c.log) << c.answer;
        EXPECT_EQ(citizen->getTasksCount(), c.left) << c.answer;
    }
}

TEST_F(TaskScriptTest, aStepMayQueueOnOrClearItsOwnObject) {
    citizen->addScriptTask(new TaskScript(citizen.get(), "QueueingTask"));
    citizen->execCurrTask(10);
    EXPECT_EQ(taskLog(), "QueueingTask:1");
    // The finished task left and the wait it queued ran in the same turn.
    EXPECT_EQ(citizen->getTasksCount(), 0u);

    for (const char* answer : {"0", "1", "-1"}) {
        citizen->clearAllTasks();
        runScript(std::string("updateAnswer = ") + answer);
        clearTaskLog();
        citizen->addScriptTask(new TaskScript(citizen.get(), "ClearingTask"));
        citizen->addTaskWait(100000);
        citizen->execCurrTask(10);
        // The running task outlives its step, then ends with the clear that took it.
        EXPECT_EQ(taskLog(), "ClearingTask:destroy") << answer;
        EXPECT_EQ(citizen->getTasksCount(), 0u) << answer;
        EXPECT_FALSE(citizen->haveQueuedTasks()) << answer;
    }
}

TEST_F(TaskScriptTest, olderNamesAndTheOwnersClassChooseTheScriptClass) {
    const AnimalConfig wolfKind = makeKind("wolf", "Wolf", true);
    std::shared_ptr<Animal> wolf = makeAnimal(wolfKind, 20.0f, 20.0f);
    const struct {
        LiveObject* owner;
        const char* requested;
        const char* expected;
    } cases[] = {
        {citizen.get(), "taskHeal", "HealTask"},
        {citizen.get(), "KillAnimalTask", "KillTask"},
        {wolf.get(), "taskKillAnimal", "PredationTask"},
        {wolf.get(), "KillTask", "PredationTask"},
        {wolf.get(), "ProbeTask", "ProbeTask"},
    };
    for (const auto& c : cases) {
        TaskScript task(c.owner, c.requested);
        EXPECT_EQ(task.getLuaClassName(), c.expected) << c.requested;
    }
    EXPECT_EQ(taskLog(), "HealTask:destroy,KillTask:destroy,PredationTask:destroy,PredationTask:destroy,"
                         "ProbeTask:destroy");
}

TEST_F(TaskScriptTest, fieldsAreSavedByKindAndLoadBackToAnIdenticalNode) {
    TaskScript* task = queueProbe();
    setGlobal("current", task);
    runScript("current.count = 3 current.label = '12' current.word = 'abc' current.list = {} "
              "current.owner = who current.flag = true current[5] = 7.25");
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t0");
    task->save(node);
    EXPECT_EQ(std::string(node.attribute("name").as_string()), "TaskScript");
    EXPECT_EQ(std::string(node.attribute("sn").as_string()), "ProbeTask");
    std::map<std::string, std::string> fields;
    for (pugi::xml_node field = node.child("v"); field; field = field.next_sibling("v"))
        fields[field.attribute("n").as_string()] =
            std::string(field.attribute("t").as_string()) + "/" + field.attribute("d").as_string();
    const std::map<std::string, std::string> expected = {
        {"count", "1/3"}, {"label", "1/12"}, {"word", "2/abc"}, {"owner", "4/0"}, {"5", "1/7.25"}};
    EXPECT_EQ(fields, expected);

    clearTaskLog();
    std::shared_ptr<AiTask> loaded = loadAiTask(node, citizen.get(), 8);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(taskLog(), "ProbeTask:init");
    setGlobal("loaded", loaded.get());
    EXPECT_EQ(evaluate("type(loaded.label) .. loaded.label"), "number12");
    EXPECT_EQ(evaluate("loaded.owner"), "0");
    EXPECT_EQ(evaluate("loaded.list"), "nil");
    EXPECT_EQ(evaluate("loaded['5']"), "7.25");

    pugi::xml_node again = document.append_child("t0");
    loaded->save(again);
    pugi::xml_node twice = document.append_child("t0");
    loadAiTask(again, citizen.get(), 8)->save(twice);
    EXPECT_EQ(scriptTaskNodeText(again), scriptTaskNodeText(twice));
}

TEST_F(TaskScriptTest, oldIdentifiersMapToOneIdAndUnknownCodesAreSkipped) {
    pugi::xml_document document;
    auto makeNode = [&](const char* type, const char* data) {
        pugi::xml_node node = document.append_child("t0");
        node.append_attribute("name").set_value("TaskScript");
        node.append_attribute("sn").set_value("ProbeTask");
        pugi::xml_node field = node.append_child("v");
        field.append_attribute("d").set_value(data);
        field.append_attribute("n").set_value("target");
        field.append_attribute("t").set_value(type);
        return node;
    };
    const char* uuid = "0123456789ABCDEF0123456789ABCDEF";
    std::shared_ptr<AiTask> first = loadAiTask(makeNode("3", uuid), citizen.get(), 8);
    std::shared_ptr<AiTask> second = loadAiTask(makeNode("3", uuid), citizen.get(), 8);
    std::shared_ptr<AiTask> unknown = loadAiTask(makeNode("9", "5"), citizen.get(), 8);
    std::shared_ptr<AiTask> none = loadAiTask(makeNode("0", "5"), citizen.get(), 8);
    setGlobal("first", first.get());
    setGlobal("second", second.get());
    setGlobal("unknown", unknown.get());
    setGlobal("none", none.get());
    EXPECT_NE(evaluate("first.target"), "0");
    EXPECT_EQ(evaluate("type(first.target)"), "number");
    EXPECT_EQ(evaluate("first.target == second.target"), "true");
    EXPECT_EQ(evaluate("unknown.target"), "nil");
    EXPECT_EQ(evaluate("none.target"), "nil");
}

// A mod's class whose __newindex raises: each saved field it refuses is skipped with a line,
// and the task still loads and is initialised.
TEST_F(TaskScriptTest, aFieldItsClassRefusesIsSkippedWithALineAndTheTaskLoads) {
    runScript("local sealed = regMeta('SealedTask', TaskScript) "
              "sealed.onInit = function(self) taskLog[#taskLog + 1] = 'SealedTask:init' end "
              "sealed.update = function(self, ms) return 0 end sealed.onDestroy = function(self) end "
              "sealed.__newindex = function(t, k, v) error('sealed: ' .. tostring(k)) end");
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t0");
    node.append_attribute("name").set_value("TaskScript");
    node.append_attribute("sn").set_value("SealedTask");
    for (const char* name : {"count", "label"}) {
        pugi::xml_node field = node.append_child("v");
        field.append_attribute("d").set_value("3");
        field.append_attribute("n").set_value(name);
        field.append_attribute("t").set_value("1");
    }
    clearTaskLog();
    std::shared_ptr<AiTask> task = loadAiTask(node, citizen.get(), 8);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->getLuaClassName(), "SealedTask");
    EXPECT_EQ(taskLog(), "SealedTask:init");
    for (const char* name : {"count", "label"})
        EXPECT_TRUE(testsupport::logContains(std::string("Script task field ") + name +
                                             " refused by SealedTask: skipped"))
            << name;
}

TEST_F(TaskScriptTest, aTaskWithoutFieldsLoadsAndIsInitialised) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("t0");
    node.append_attribute("name").set_value("TaskScript");
    node.append_attribute("sn").set_value("taskHeal");
    node.append_attribute("fi").set_value("true");
    std::shared_ptr<AiTask> task = loadAiTask(node, citizen.get(), 8);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->getLuaClassName(), "HealTask");
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(taskLog(), "HealTask:init");
}

} // namespace
