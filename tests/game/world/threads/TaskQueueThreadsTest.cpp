// A living object's task queue beside a script of another thread (run under TSan): no task
// steps or ends under the queue's lock, so a thread that holds the script lock queues on,
// counts, clears or aborts the queue of an object whose task waits for that lock meanwhile.
// The two threads are driven to those points in turn; a lock held across the task's wait
// would leave them waiting for each other.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/lua/LuaMachine.h>
#include <game/citizens/AiTask.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Animal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Where a task takes the script lock, as a script task does: in its step or as it ends.
enum class LockAt { step, end };

// A task that finishes in its first step; it tells when it is about to take the script lock.
class ScriptLockingTask : public AiTask {
public:
    ScriptLockingTask(LiveObject* owner, LockAt at, std::promise<void>* reached)
        : AiTask(owner, std::string()), at_(at), reached_(reached) {}
    ~ScriptLockingTask() override {
        if (at_ == LockAt::end)
            takeScriptLock();
    }
    std::string getTypeName() const override { return "ScriptLockingTask"; }
    void doTask(uint64_t) override {
        if (at_ == LockAt::step)
            takeScriptLock();
        finished = true;
    }

private:
    void takeScriptLock() {
        reached_->set_value();
        LuaMutexGuard lock(GameLuaMachine::getInstance()->getMainState());
    }

    LockAt at_;
    std::promise<void>* reached_;
};

class TaskQueueThreads : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
};

constexpr ObjectUID goneStorage = 900001;

TEST_F(TaskQueueThreads, aThreadHoldingTheScriptLockReachesTheQueueOfAnObjectWhoseTaskWaitsForIt) {
    const struct {
        const char* name;
        LockAt at;
        // The object's thread clears the queue rather than stepping it.
        bool clearing;
        // A take from a storage waits behind the task.
        bool takeBehind;
        // What the script's thread does, and what it answers.
        std::function<uint32_t(LiveObject&)> script;
        uint32_t answer;
        // The tasks left once both threads are done.
        uint32_t left;
    } cases[] = {
        {"queue during a step", LockAt::step, false, false,
         [](LiveObject& o) { o.addTaskWait(10); return o.getTasksCount(); }, 2, 1},
        {"count during a step", LockAt::step, false, false, [](LiveObject& o) { return o.getTasksCount(); }, 1, 0},
        {"clear during a step", LockAt::step, false, false,
         [](LiveObject& o) { o.clearAllTasks(); return o.getTasksCount(); }, 0, 0},
        // The running task fails as its step returns, and the queue goes with it.
        {"abort during a step", LockAt::step, false, true,
         [](LiveObject& o) { return o.hasTaskWithTarget(goneStorage) ? 1u : 0u; }, 1, 0},
        // The finished task has left the queue; the queued wait then starts.
        {"queue while a finished task ends", LockAt::end, false, false,
         [](LiveObject& o) { o.addTaskWait(10); return o.getTasksCount(); }, 1, 1},
        {"queue while a cleared task ends", LockAt::end, true, false,
         [](LiveObject& o) { o.addTaskWait(10); return o.getTasksCount(); }, 1, 1},
    };
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    for (const auto& c : cases) {
        auto object = makeAnimal(grazer, 5.0f, 5.0f);
        std::promise<void> reached;
        object->addTask(new ScriptLockingTask(object.get(), c.at, &reached));
        if (c.takeBehind)
            object->addTaskRetrieveFromStorage(goneStorage, "wood", 1);
        uint32_t answer = 0;
        std::thread objectThread;
        {
            LuaMutexGuard scriptLock(L);
            objectThread = std::thread([&object, &c] {
                if (c.clearing)
                    object->clearAllTasks();
                else
                    object->execCurrTask(40);
            });
            reached.get_future().wait();
            answer = c.script(*object);
        }
        objectThread.join();
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(object->getTasksCount(), c.left) << c.name;
        object->clearAllTasks();
    }
}

} // namespace
