// The engine's native look-ups under a "strict" metatable that a mod sets on the globals and
// on its own tables (look-ups and stores of undefined names raise): each ends in a result or
// in the machine's own stop, never outside protection.
#include "LuaTestSupport.h"

#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaObjectBase.h>
#include <engine/lua/LuaTableReader.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace QNL;
using QNL::test::expectStops;
using QNL::test::TestObject;

namespace {

const char* strictChunk = R"(
    calls = 0
    function counted() calls = calls + 1 end
    function bad() error('x') end
    local function strict(what)
        return {__index = function(t, k) error('undefined ' .. what .. ' ' .. tostring(k), 2) end,
                __newindex = function(t, k) error('undeclared ' .. what .. ' ' .. tostring(k), 2) end}
    end
    strictTable = setmetatable({entry = {n = 4}, s = 'text', f = 2.5}, strict('field'))
    named = setmetatable({}, setmetatable({}, strict('member')))
    function TestObject:present() return 9 end
    rawset(TestObject, '__index', function(self, k)
        local v = rawget(TestObject, k)
        if v == nil then error('no member ' .. k, 2) end
        return v
    end)
    setmetatable(_G, strict('global'))
)";

// The value of a global, read raw so that the test itself runs no metatable.
void pushRaw(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

struct NativePath {
    const char* name;
    std::function<void(LuaMachine&, TestObject&)> check;
};

class StrictGlobals : public ::testing::TestWithParam<NativePath> {
protected:
    StrictGlobals() {
        test::openTestTypes(L);
        machine.initUdataRegistry();
    }
    LuaMachine machine;
    lua_State* L = machine.getMainState();
};

} // namespace

TEST_P(StrictGlobals, NativeLookUpsEndInAResult) {
    TestObject object(machine);
    machine.doString(strictChunk);
    GetParam().check(machine, object);
    EXPECT_EQ(lua_gettop(L), 0);
}

const NativePath nativePaths[] = {
    {"CallByName",
     [](LuaMachine& m, TestObject&) {
         m.call("absent");
         m.call("counted");
         pushRaw(m.getMainState(), "calls");
         EXPECT_EQ(lua_tointeger(m.getMainState(), -1), 1);
         lua_pop(m.getMainState(), 1);
     }},
    {"Methods",
     [](LuaMachine&, TestObject& o) {
         EXPECT_FALSE(o.hasLuaMethod("absent"));
         EXPECT_TRUE(o.hasLuaMethod("present"));
         EXPECT_EQ(o.luaCall("present").toInt(0), 9);
     }},
    {"TableReader",
     [](LuaMachine& m, TestObject&) {
         {
             LuaTableReader reader("absentTable", m.getMainState());
             EXPECT_FALSE(reader.isTable);
             EXPECT_FALSE(reader.nextEntry());
         }
         LuaTableReader reader("strictTable", m.getMainState());
         ASSERT_TRUE(reader.isTable);
         EXPECT_TRUE(reader.getField("absent").toString("none") == "none");
         EXPECT_EQ(reader.getField("s").toString(""), "text");
         EXPECT_FALSE(reader.findEntry("absent"));
         ASSERT_TRUE(reader.findEntry("entry"));
         EXPECT_EQ(reader.getKey(), "entry");
         EXPECT_EQ(reader.getField("n").toInt(0), 4);
     }},
    {"TableDefaults",
     [](LuaMachine& m, TestObject&) {
         lua_State* L = m.getMainState();
         pushRaw(L, "strictTable");
         EXPECT_EQ(LuaMachine::getTableString(L, "absent", "d"), "d");
         EXPECT_EQ(LuaMachine::getTableString(L, "s", "d"), "text");
         EXPECT_FLOAT_EQ(LuaMachine::getTableFloat(L, "absent", 1.f), 1.f);
         EXPECT_FLOAT_EQ(LuaMachine::getTableFloat(L, "f", 1.f), 2.5f);
         lua_pop(L, 1);
     }},
    {"StackDump",
     [](LuaMachine& m, TestObject&) {
         lua_State* L = m.getMainState();
         pushRaw(L, "named");
         EXPECT_EQ(LuaMachine::luaValueToString(L, -1).rfind("table<unknown>, ", 0), 0u);
         EXPECT_EQ(LuaMachine::dumpLuaStack(L).rfind("1. table<unknown>, ", 0), 0u);
         lua_pop(L, 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(NativePaths, StrictGlobals, ::testing::ValuesIn(nativePaths),
                         [](const ::testing::TestParamInfo<NativePath>& info) {
                             return std::string(info.param.name);
                         });

// A class name a metatable inherits through its own metatable is still shown.
TEST(StrictGlobalsNames, AnInheritedClassNameIsShown) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    machine.doString("return setmetatable({}, setmetatable({}, {__index = {className = 'Farm'}}))");
    EXPECT_EQ(LuaMachine::luaValueToString(L, -1).rfind("table[Farm], ", 0), 0u);
    lua_settop(L, 0);
}

using StrictGlobalsDeath = ::testing::Test;

TEST(StrictGlobalsDeath, AMissingFunctionStopsWithItsLine) {
    expectStops(
        [](LuaMachine& m, TestObject& o) {
            m.doString(strictChunk);
            o.luaCallGlobal("absentGlobal");
        },
        "\tno absentGlobal function\t[", false);
    expectStops(
        [](LuaMachine& m, TestObject& o) {
            m.doString(strictChunk);
            o.luaCall("absent");
        },
        "\tno absent function\t[", false);
}

// The error handler's own look-up of print raises no second error: the error is logged once
// and the program stops.
TEST(StrictGlobalsDeath, AScriptErrorStopsWhenPrintIsUndefined) {
    expectStops(
        [](LuaMachine& m, TestObject&) {
            m.doString("print = nil");
            m.doString(strictChunk);
            m.call("bad");
        },
        "\tLua error\t[", false);
    const std::string log = test::readFile("log.log");
    EXPECT_EQ(log.find("Lua Error:"), log.rfind("Lua Error:")) << log;
    EXPECT_NE(log.find("]:4: x\n"), std::string::npos) << log;
}

// Any error that still leaves the library unprotected stops with the game's line.
TEST(StrictGlobalsDeath, AnUnprotectedErrorStopsWithItsLine) {
    expectStops(
        [](LuaMachine& m, TestObject&) {
            lua_State* L = m.getMainState();
            lua_pushnil(L);
            lua_getfield(L, -1, "x");
        },
        "\tLua: unprotected error: attempt to index a nil value\t[", false);
}
