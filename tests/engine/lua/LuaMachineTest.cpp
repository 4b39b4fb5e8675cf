#include "LuaTestSupport.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>
#include <engine/core/MemoryHolder.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <csignal>
#include <cstddef>
#include <cstring>

using namespace QNL;

TEST(LuaPoolAlloc, ResizesMoveBetweenPoolAndHeapAsTheSizeClassSays) {
    LuaBlockPool& pool = LuaBlockPool::get();
    void* cell = luaPoolAlloc(nullptr, nullptr, 0, 24);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(pool.owns(cell));
    memset(cell, 0x5A, 24);
    // Same size: same pointer.
    EXPECT_EQ(luaPoolAlloc(nullptr, cell, 24, 24), cell);
    // 24 -> 28: another cell, bytes copied.
    void* moved = luaPoolAlloc(nullptr, cell, 24, 28);
    ASSERT_NE(moved, cell);
    EXPECT_TRUE(pool.owns(moved));
    EXPECT_EQ(memcmp(moved, std::string(24, '\x5A').data(), 24), 0);
    // 32 -> 33: to the heap, the cell goes back.
    const size_t inUse = pool.cellsInUse();
    void* heap = luaPoolAlloc(nullptr, moved, 32, 33);
    EXPECT_FALSE(pool.owns(heap));
    EXPECT_EQ(pool.cellsInUse(), inUse - 1);
    memset(heap, 0x33, 33);
    // 40 -> 16: back into a pool cell with 16 bytes copied.
    void* small = luaPoolAlloc(nullptr, heap, 40, 16);
    EXPECT_TRUE(pool.owns(small));
    EXPECT_EQ(memcmp(small, std::string(16, '\x33').data(), 16), 0);
    EXPECT_EQ(luaPoolAlloc(nullptr, small, 16, 0), nullptr);
    EXPECT_EQ(pool.cellsInUse(), inUse - 1);
    // Freeing null changes nothing.
    EXPECT_EQ(luaPoolAlloc(nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(pool.cellsInUse(), inUse - 1);
}

TEST(LuaPoolAlloc, FirstSmallAllocationAddsOneFourMegabyteBlock) {
    if (LuaBlockPool::instance() && LuaBlockPool::instance()->totalBytes() != 0)
        GTEST_SKIP() << "the pool was used earlier in this process";
    void* cell = luaPoolAlloc(nullptr, nullptr, 0, 8);
    LuaBlockPool& pool = LuaBlockPool::get();
    EXPECT_EQ(pool.totalBytes(), LuaBlockPool::refillSize + MemoryHolder::kBlockHeaderSize);
    EXPECT_EQ(pool.freeCells(), 131071u);
    luaPoolAlloc(nullptr, cell, 8, 0);
}

// A script that grows a text without end meets Lua's memory error at the ceiling instead of
// the machine's limit, and the state works on once the text is gone.
TEST(LuaPoolAlloc, GrowthPastTheCeilingIsAMemoryErrorAndTheStateWorksOn) {
    setLuaHeapCeiling(size_t(64) << 20);
    lua_State* L = lua_newstate(luaPoolAlloc, nullptr);
    luaL_openlibs(L);
    EXPECT_NE(luaL_dostring(L, "local s = 'x' for i = 1, 40 do s = s .. s end"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(luaL_dostring(L, "return #string.rep('x', 16000000)"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 16000000);
    lua_close(L);
    setLuaHeapCeiling(size_t(4) << 30);
}

TEST(LuaMachine, OpensStateWithPackageSettingsAndTheLoaderInSlotFive) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    machine.doString("return package.path, package.cpath, package.loaders[5] == scriptLoader, #package.loaders");
    ASSERT_EQ(lua_gettop(L), 4);
    EXPECT_STREQ(lua_tostring(L, 1), "");
    EXPECT_STREQ(lua_tostring(L, 2), "scripts/system/?.dll");
    EXPECT_TRUE(lua_toboolean(L, 3));
    EXPECT_EQ(lua_tointeger(L, 4), 5);
    lua_settop(L, 0);
    for (const char* name : {"scriptLoader", "regMeta", "__require", "require", "getFileList", "getDirList",
                             "isLuaFunction"}) {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
}

TEST(LuaMachine, CallRunsAGlobalFunctionAndEmptiesTheStackForAnythingElse) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    machine.doString("called = 0 function f() called = called + 1 end");
    machine.call("f");
    machine.call("f");
    lua_getglobal(L, "called");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    machine.call("undefinedName");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaMachine, DestroyAndInitGiveAFreshState) {
    LuaMachine machine;
    machine.doString("x = 1");
    machine.destroy();
    EXPECT_EQ(machine.getMainState(), nullptr);
    machine.destroy();
    machine.init();
    lua_getglobal(machine.getMainState(), "x");
    EXPECT_TRUE(lua_isnil(machine.getMainState(), -1));
}

TEST(LuaMachine, UdataRegistryIsANewEmptyTable) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    lua_getfield(L, LUA_REGISTRYINDEX, "__udata");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    machine.initUdataRegistry();
    lua_getfield(L, LUA_REGISTRYINDEX, "__udata");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, -2), 0);
}

TEST(LuaMachine, ValueTextsFollowTheDumpFormat) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    struct Case {
        const char* chunk;
        std::string expected;
    };
    const Case cases[] = {
        {"return true", "1"},         {"return false", "0"},          {"return nil", "nil"},
        {"return 2.5", "2.500000"},   {"return 3.5", "3.500000"},     {"return 'x'", "\"x\""},
        {"return '12'", "12.000000"}, {"return print", "cfunction"},  {"return function() end", "function"},
        {"return coroutine.create(function() end)", "thread"},
    };
    for (const Case& c : cases) {
        machine.doString(c.chunk);
        EXPECT_EQ(LuaMachine::luaValueToString(L, -1), c.expected) << c.chunk;
        lua_settop(L, 0);
    }
    machine.doString("return {}");
    const std::string plain = std::to_string(reinterpret_cast<intptr_t>(lua_topointer(L, -1)));
    EXPECT_EQ(LuaMachine::luaValueToString(L, -1), "table, " + plain);
    machine.doString("return setmetatable({}, {className = 'Building'})");
    const std::string named = std::to_string(reinterpret_cast<intptr_t>(lua_topointer(L, -1)));
    EXPECT_EQ(LuaMachine::luaValueToString(L, -1), "table[Building], " + named);
    machine.doString("return setmetatable({}, {})");
    EXPECT_EQ(LuaMachine::luaValueToString(L, -1).rfind("table<unknown>, ", 0), 0u);
    EXPECT_EQ(lua_gettop(L), 3);
}

TEST(LuaMachine, StackDumpListsTheFrameFromTheTop) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    EXPECT_EQ(LuaMachine::dumpLuaStack(L), "");
    lua_pushboolean(L, 1);
    lua_pushstring(L, "a");
    lua_pushnumber(L, 1);
    EXPECT_EQ(LuaMachine::dumpLuaStack(L), "3. 1.000000\n2. \"a\"\n1. 1\n");
}

namespace {
std::string g_callStack;
int captureCallStack(lua_State* L) {
    g_callStack = LuaMachine::dumpLuaCallStack(L);
    return 0;
}
} // namespace

TEST(LuaMachine, CallStackDumpListsScriptLevelsWithTheirLocals) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    lua_register(L, "capture", captureCallStack);
    const std::string chunk = "function inner(a)\n"
                              "  local b = 'x'\n"
                              "  capture()\n"
                              "end\n"
                              "function outer() inner(7) end\n";
    ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "@scripts/test.lua"), 0);
    lua_call(L, 0, 0);
    lua_getglobal(L, "outer");
    LuaMachine::protectedCall(L, 0, 0);
    EXPECT_EQ(g_callStack, "2. @scripts/test.lua:3 (inner)\n"
                           "        a = 7.000000\n"
                           "        b = \"x\"\n"
                           "3. @scripts/test.lua:5 (unknown)\n");
    // A native level shows as unknown function.
    machine.doString("function viaPcall() pcall(inner, 1) end");
    machine.call("viaPcall");
    EXPECT_NE(g_callStack.find("3. unknown function\n"), std::string::npos) << g_callStack;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaMachine, TableReadersFallBackToTheirDefaults) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    machine.doString("return {s = 'text', n = 4.5, t = {}}");
    EXPECT_EQ(LuaMachine::getTableString(L, "s", "d"), "text");
    EXPECT_EQ(LuaMachine::getTableString(L, "n", "d"), "4.5");
    EXPECT_EQ(LuaMachine::getTableString(L, "t", "d"), "d");
    EXPECT_EQ(LuaMachine::getTableString(L, "missing", "d"), "d");
    EXPECT_FLOAT_EQ(LuaMachine::getTableFloat(L, "n", 1.f), 4.5f);
    EXPECT_FLOAT_EQ(LuaMachine::getTableFloat(L, "s", 1.f), 1.f);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST(LuaMachine, ProtectedCallLeavesTheResultsWhereTheFunctionWas) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    machine.doString("function two(a) return a, a * 2 end");
    lua_pushstring(L, "below");
    lua_getglobal(L, "two");
    lua_pushnumber(L, 21);
    LuaMachine::protectedCall(L, 1, 2);
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_STREQ(lua_tostring(L, 1), "below");
    EXPECT_EQ(lua_tointeger(L, 2), 21);
    EXPECT_EQ(lua_tointeger(L, 3), 42);
}

using LuaMachineDeath = ::testing::Test;

TEST(LuaMachineDeath, ScriptErrorLogsMessageStackAndStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            LuaMachine machine;
            machine.doString("function bad() local t; return t.x end");
            machine.call("bad");
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Lua Error:[string \"function bad() local t; return t.x end\"]:1: attempt to index "
                       "local 't' (a nil value)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Lua stack:\n"), std::string::npos);
    EXPECT_NE(log.find("\tLua error\t["), std::string::npos);
    EXPECT_EQ(log.find("STOP"), std::string::npos);
}

TEST(LuaMachineDeath, ScriptErrorStopsEvenWhenPrintIsBroken) {
    for (const char* broken : {"print = nil", "function print() error('print broke') end"}) {
        SCOPED_TRACE(broken);
        EXPECT_EXIT(
            {
                openLogFile();
                LuaMachine machine;
                machine.doString(broken);
                machine.doString("function bad() error('x') end");
                machine.call("bad");
            },
            testing::KilledBySignal(SIGABRT), "");
        const std::string log = test::readFile("log.log");
        EXPECT_NE(log.find("Lua Error:[string \"function bad() error('x') end\"]:1: x\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\tLua error\t["), std::string::npos) << log;
        EXPECT_EQ(log.find("error in error handling"), std::string::npos) << log;
    }
}

TEST(LuaMachineDeath, ChunkThatDoesNotCompileLogsItsMessageAlone) {
    EXPECT_EXIT(
        {
            openLogFile();
            LuaMachine machine;
            machine.doString("this is not lua");
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("\t[string \"this is not lua\"]:1: '=' expected near 'is'\t["), std::string::npos) << log;
    EXPECT_EQ(log.find("STOP"), std::string::npos);
}

namespace {
int throwsStd(lua_State*) {
    throw std::runtime_error("broken");
}
} // namespace

TEST(LuaMachineDeath, NativeExceptionInProtectedCallIsLoggedAndStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            LuaMachine machine;
            lua_State* L = machine.getMainState();
            lua_pushcfunction(L, throwsStd);
            LuaMachine::protectedCall(L, 0, 0);
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("\tLua: C++ std exception thrown: broken\t["), std::string::npos) << log;
}
