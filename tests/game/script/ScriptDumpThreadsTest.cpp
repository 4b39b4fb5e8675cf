// Several workers asking for the dump of all script call stacks at the same moment.
#include "GameLuaTestSupport.h"

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <engine/lua/LuaMachine.h>
#include <game/script/GameLuaMachine.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// The call stacks are written once per run, also when several workers ask at the same time
// (as map queries do for a script that asks to deposit nothing) while the state is busy.
TEST(GameScriptDumps, WorkersAskingTogetherWriteTheCallStacksOnce) {
    test::writeFile("scripts/main.lua", "");
    GameLuaMachine::processorCountOverride = 8;
    GameLuaMachine& machine = *GameLuaMachine::getInstance();
    test::startSession(machine);
    openLogFile();
    const bool dumpedBefore = GameLuaMachine::callStacksDumped.exchange(false);
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    {
        // Another thread's script holds the state meanwhile.
        LuaMutexGuard busy(machine.getMainState());
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([&, t] {
                currentWorkerIndex = t;
                ++started;
                machine.dumpCallStacks();
                currentWorkerIndex = -1;
            });
        while (started.load() < 8)
            std::this_thread::yield();
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
    }
    for (std::thread& worker : workers)
        worker.join();
    const std::string log = test::readFile("log.log");
    EXPECT_EQ(occurrences(log, "\nMain Call Stack: "), 1u) << log;
    GameLuaMachine::callStacksDumped = dumpedBefore;
    GameLuaMachine::destroyInstance();
}
