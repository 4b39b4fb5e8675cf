// Protected calls whose failure never reaches the error handler.
#include "LuaTestSupport.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

using namespace QNL;

// A script that runs out of memory fails without the handler (a memory error skips it): the
// call stops the program with the message all the same, rather than handing the message to
// the caller as the result (a save would write it as no script data).
TEST(ProtectedCallDeath, AMemoryErrorStopsWithItsMessage) {
    EXPECT_EXIT(
        {
            openLogFile();
            setLuaHeapCeiling(size_t(64) << 20);
            LuaMachine machine;
            lua_State* L = machine.getMainState();
            machine.doString("function grow() local s = 'x' for i = 1, 40 do s = s .. s end return {} end");
            lua_getglobal(L, "grow");
            LuaMachine::protectedCall(L, 0, 1);
            std::exit(0);
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Lua Error:not enough memory\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tLua error\t["), std::string::npos) << log;
}
