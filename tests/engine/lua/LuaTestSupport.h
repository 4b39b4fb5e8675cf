// Small helpers of the script tests: a machine with the binding runtime open, test classes
// registered with the runtime, and an object type whose script methods the tests define.
#pragma once

#include <engine/core/Log.h>
#include <engine/lua/EngineLuaObject.h>
#include <engine/lua/LuaMachine.h>

#include <gtest/gtest.h>

#include <plat/d3dx.h>
#include <tolua++.h>

#include <csignal>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TestFiles.h"

namespace QNL::test {

template <class T>
int collectValue(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Opens the binding runtime on L and registers the vector classes and a plain class
// "TestObject" (methods come from the scripts).
inline void openTestTypes(lua_State* L) {
    LuaMutexGuard lock(L);
    tolua_open(L);
    tolua_usertype(L, "D3DXVECTOR2");
    tolua_usertype(L, "D3DXVECTOR3");
    tolua_usertype(L, "TestObject");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "D3DXVECTOR2", "D3DXVECTOR2", "", collectValue<D3DXVECTOR2>);
    tolua_cclass(L, "D3DXVECTOR3", "D3DXVECTOR3", "", collectValue<D3DXVECTOR3>);
    tolua_cclass(L, "TestObject", "TestObject", "", nullptr);
    tolua_endmodule(L);
}

// A script-visible object of a given machine; the state may be overridden per thread.
class TestObject : public EngineLuaObject {
public:
    explicit TestObject(LuaMachine& machine, std::string className = "TestObject")
        : EngineLuaObject(std::move(className)), machine_(machine) {
        initLuaObject();
    }
    ~TestObject() override { releaseLuaObject(); }
    LuaMachine* getLuaMachine() const override { return &machine_; }

private:
    LuaMachine& machine_;
};

using testsupport::writeFile;

using testsupport::readFile;

// Runs body in a child process on a fresh machine with the test types and one object, and
// expects it to stop (SIGABRT) after writing line to the log; stopLine: whether a "STOP" line
// is expected too.
inline void expectStops(const std::function<void(LuaMachine&, TestObject&)>& body, const std::string& line,
                        bool stopLine) {
    EXPECT_EXIT(
        {
            openLogFile();
            LuaMachine machine;
            openTestTypes(machine.getMainState());
            TestObject object(machine);
            body(machine, object);
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = readFile("log.log");
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("\tSTOP\t[") != std::string::npos, stopLine) << log;
}

} // namespace QNL::test
