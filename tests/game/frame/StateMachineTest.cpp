// The state-machine template: the first matching transition wins, handler lists run in their
// order around the state change, and an undefined signal logs the table and stops.
#include "game/frame/FSM.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <string>
#include <vector>

using namespace QNL;

namespace {

using Machine = FSM<int, int, 1>;

TEST(StateMachine, theFirstMatchingTransitionIsApplied) {
    Machine machine;
    machine.setCurrentState(1);
    machine.addTransition(1, 9, 2);
    machine.addTransition(1, 9, 3);
    EXPECT_TRUE(machine.signal(9));
    EXPECT_EQ(machine.getCurrentState(), 2);
}

TEST(StateMachine, handlersRunInTheirListOrderAroundTheChange) {
    Machine machine;
    machine.setCurrentState(1);
    machine.addTransition(1, 5, 2);
    std::vector<std::string> calls;
    auto record = [&calls](const char* name) {
        return [&calls, name](Machine::StateNotification n) { calls.push_back(name + std::to_string(*n.state)); };
    };
    machine.globalExit[0].functions.push_back(record("exit"));
    machine.exitHandlers[1].functions.push_back(record("exit1-"));
    machine.exitHandlers[1].functions.push_back(record("exit1b-"));
    machine.exitHandlers[2].functions.push_back(record("never"));
    machine.globalExit[1].functions.push_back(record("postExit"));
    machine.globalEnter[0].functions.push_back(record("enter"));
    machine.enterHandlers[2].functions.push_back(record("enter2-"));
    machine.enterHandlers[1].functions.push_back(record("never"));
    machine.globalEnter[1].functions.push_back(record("postEnter"));
    machine.globalEnter[2].functions.push_back(record("change"));
    EXPECT_TRUE(machine.signal(5));
    EXPECT_EQ(calls, (std::vector<std::string>{"exit1", "exit1-1", "exit1b-1", "postExit1", "enter2", "enter2-2",
                                               "postEnter2", "change2"}));
}

TEST(StateMachine, anEmptyCallbackInAnEnterListLeavesWithTheNewState) {
    Machine machine;
    machine.setCurrentState(1);
    machine.addTransition(1, 5, 2);
    machine.globalEnter[0].functions.emplace_back();
    EXPECT_THROW(machine.signal(5), std::bad_function_call);
    EXPECT_EQ(machine.getCurrentState(), 2);
}

TEST(StateMachineDeathTest, anUndefinedSignalLogsTheTableThenTheErrorAndStops) {
    Machine machine;
    machine.setCurrentState(4);
    machine.addTransition(4, 2, 2);
    machine.addTransition(4, 7, 1);
    EXPECT_EXIT(
        {
            openLogFile();
            machine.signal(1);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(machine.getCurrentState(), 4);
    const std::vector<std::string> expected{"Transitions:", "From: 4, to: 2, by signal: 2",
                                            "From: 4, to: 1, by signal: 7", "FSM error! Curr State=4 Signal=1",
                                            "FSM error!"};
    EXPECT_EQ(testsupport::logMessages(), expected);
    // An empty table: only the error lines after the heading.
    Machine empty;
    empty.setCurrentState(1);
    EXPECT_EXIT(
        {
            openLogFile();
            empty.signal(3);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(testsupport::logMessages(),
              (std::vector<std::string>{"Transitions:", "FSM error! Curr State=1 Signal=3", "FSM error!"}));
}

} // namespace
