#include "LuaTestSupport.h"

#include "tests/support/DamagedPacks.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaGlobalFuncs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>

using namespace QNL;
using test::writeFile;

namespace {

class LuaModuleTest : public ::testing::Test {
protected:
    LuaMachine machine;
    lua_State* L = machine.getMainState();

    std::string evalString(const std::string& chunk) {
        machine.doString(chunk);
        const char* s = lua_tostring(L, -1);
        std::string text = s ? s : "<nil>";
        lua_settop(L, 0);
        return text;
    }
};

} // namespace

TEST(LuaScriptPath, NormalizationFoldsSlashesDotsAndParents) {
    const std::pair<const char*, const char*> cases[] = {
        {"scripts\\ai//./x", "scripts/ai/x"}, {"./x", "x"},     {"a/b/../c", "a/c"},
        {"a/../b", "/b"},                     {"a/b/../../c", "/c"}, {"../x", "../x"},
        {"a/..", "a/.."},                     {"a///b", "a/b"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeScriptPath(in), out) << in;
}

TEST_F(LuaModuleTest, RequireLooksBesideTheRequiringScriptFirstThenAtTheRoot) {
    writeFile("scripts/main.lua", "seen = {} return require('ai/Main')");
    writeFile("scripts/ai/main.lua", "seen[#seen + 1] = 'ai/main' return require('Util') .. '+' .. require('Other')");
    writeFile("scripts/ai/Util.lua", "seen[#seen + 1] = 'ai/util' return 'near'");
    writeFile("other.lua", "seen[#seen + 1] = 'other' return 'root'");
    EXPECT_EQ(evalString("return require('scripts/main')"), "near+root");
    EXPECT_EQ(evalString("return table.concat(seen, ',')"), "ai/main,ai/util,other");
    EXPECT_EQ(evalString("return tostring(package.loaded['scripts/ai/util']) .. tostring(package.loaded['other'])"),
              "nearroot");
    // Another letter case is the same module, loaded once.
    EXPECT_EQ(evalString("return require('SCRIPTS/AI/UTIL') .. #seen"), "near3");
}

TEST_F(LuaModuleTest, RequireResolvesParentFoldersOfModScripts) {
    writeFile("mods/abc/common/x.lua", "return 'common x'");
    writeFile("mods/abc/scripts/a.lua", "return require('../common/x')");
    machine.doString("bkm = {abc = setmetatable({}, {__index = _G})}");
    EXPECT_EQ(evalString("return require('mods/abc/scripts/a')"), "common x");
    EXPECT_EQ(evalString("return tostring(package.loaded['mods/abc/common/x'])"), "common x");
}

TEST_F(LuaModuleTest, ModAndScenarioScriptsRunInTheirEnvironment) {
    writeFile("mods/fancy/scripts/init.lua", "value = 'mod'\nreturn debug.getinfo(1, 'Sl').source .. ':' .. "
                                             "debug.getinfo(1, 'Sl').currentline");
    writeFile("scenarios/island/start.lua", "value = 'scenario' return 1");
    writeFile("mods/init.lua", "value = 'global' return 2");
    machine.doString("bkm = {fancy = setmetatable({}, {__index = _G}), island = setmetatable({}, {__index = _G})}");
    EXPECT_EQ(evalString("return require('mods/fancy/scripts/init')"), "@mods/fancy/scripts/init.lua:2");
    EXPECT_EQ(evalString("return bkm.fancy.value .. tostring(value)"), "modnil");
    evalString("return require('scenarios/island/start')");
    EXPECT_EQ(evalString("return bkm.island.value .. tostring(value)"), "scenarionil");
    evalString("return require('mods/init')");
    EXPECT_EQ(evalString("return value"), "global");
}

// A mod folder's name is quoted into the environment prefix: quotes and brackets in it
// neither break the chunk nor add code to it.
TEST_F(LuaModuleTest, ModFolderNamesWithQuotesNameTheirEnvironment) {
    machine.doString("bkm = {} value = 'global'");
    for (const std::string id : {"a'b", "bob's isle", "x']) value = ('out"}) {
        SCOPED_TRACE(id);
        writeFile("mods/" + id + "/init.lua", "value = 'mod' return 1");
        lua_getglobal(L, "bkm");
        lua_newtable(L);
        lua_setfield(L, -2, id.c_str());
        lua_settop(L, 0);
        lua_pushstring(L, ("mods/" + id + "/init").c_str());
        lua_setglobal(L, "path");
        lua_pushstring(L, id.c_str());
        lua_setglobal(L, "id");
        EXPECT_EQ(evalString("return require(path)"), "1");
        EXPECT_EQ(evalString("return bkm[id].value .. value"), "modglobal");
    }
}

TEST_F(LuaModuleTest, LoaderAnswersNothingForAMissingFile) {
    machine.doString("return scriptLoader('nothing/here')");
    EXPECT_EQ(lua_gettop(L), 0);
    machine.doString("local ok, err = pcall(require, 'nothing/here') return err");
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("module 'nothing/here' not found"), std::string::npos);
}

TEST_F(LuaModuleTest, ADamagedScriptIsNotFoundWhileAnEmptyOneStillLoads) {
    const std::string script = "return '" + testsupport::randomLetters(200, 5) + "'";
    int n = 0;
    for (const auto& damage : testsupport::packDamages()) {
        SCOPED_TRACE(damage.what);
        const std::string folder = "lua-hurt" + std::to_string(n++);
        writeFile(folder + "/mod.lua", "return 'loose'");
        const TROVE_RESULT mounted = testsupport::mountDamaged(
            folder + ".pak", folder, {{"mod.lua", script}, {"empty.lua", ""}}, "mod.lua", damage);
        EXPECT_EQ(mounted, damage.mounts ? TROVE_OK : TROVE_BAD_PACK);

        openLogFile();
        const std::string required = evalString("local ok, result = pcall(require, '" + folder +
                                                "/mod') return tostring(ok) .. ':' .. tostring(result)");
        if (!damage.mounts) {
            EXPECT_EQ(required, "true:loose");
            continue;
        }
        EXPECT_EQ(required.rfind("false:module '" + folder + "/mod' not found", 0), 0u) << required;
        machine.doString("return scriptLoader('" + folder + "/mod')");
        EXPECT_EQ(lua_gettop(L), 0);
        const auto lines = testsupport::logMessages();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(),
                      testsupport::unreadableEntryLine(folder + "/mod.lua", folder + ".pak", "mod.lua")),
            lines.end());
        EXPECT_EQ(evalString("return tostring(require('" + folder + "/empty'))"), "true");
    }
}

TEST_F(LuaModuleTest, FolderListingsAndFunctionTest) {
    writeFile("data/a.txt", "a");
    writeFile("data/b.txt", "b");
    writeFile("data/sub/c.txt", "c");
    writeFile("42/x.txt", "x");
    EXPECT_EQ(evalString("return table.concat(getFileList('data'), ',')"), "a.txt,b.txt");
    EXPECT_EQ(evalString("return table.concat(getDirList('data'), ',')"), "sub");
    EXPECT_EQ(evalString("return table.concat(getFileList(42), ',')"), "x.txt");
    EXPECT_EQ(evalString("return #getFileList('no/such/folder')"), "0");
    EXPECT_EQ(evalString("return select('#', getFileList(nil)) .. select('#', getDirList({}))"), "00");
    EXPECT_EQ(evalString("return tostring(isLuaFunction(print)) .. tostring(isLuaFunction(function() end)) .. "
                         "tostring(isLuaFunction('f'))"),
              "falsetruefalse");
}

TEST_F(LuaModuleTest, RegMetaDeclaresAScriptClassOverABoundOne) {
    test::openTestTypes(L);
    machine.initUdataRegistry();
    machine.doString("function TestObject:base() return 'base' end "
                     "local c = regMeta('MyFarm', TestObject) "
                     "function MyFarm:own() return 'own' end "
                     "return c == MyFarm");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    test::TestObject farm(machine, "MyFarm");
    EXPECT_EQ(farm.luaCall("own").toString(""), "own");
    EXPECT_EQ(farm.luaCall("base").toString(""), "base");
    EXPECT_EQ(evalString("return select('#', regMeta('Bad', {}))"), "0");
}

TEST(LuaUidText, WritesLowNibbleFirstAndReadsItBack) {
    uint8_t uid[16] = {0x1F, 0xA0};
    for (int i = 2; i < 16; ++i)
        uid[i] = static_cast<uint8_t>(i * 17);
    std::ostringstream narrow;
    uidToHex(narrow, uid);
    EXPECT_EQ(narrow.str().substr(0, 4), "F10A");
    EXPECT_EQ(narrow.str().size(), 32u);
    std::wostringstream wide;
    writeUid(wide, uid);
    const std::string text = narrow.str();
    EXPECT_EQ(wide.str(), std::wstring(text.begin(), text.end()));
    std::wistringstream in(wide.str() + L"rest");
    uint8_t back[16] = {};
    readUid(in, back);
    EXPECT_EQ(memcmp(uid, back, 16), 0);
    EXPECT_EQ(getPassName(0), L"Depth");
    EXPECT_EQ(getPassName(1), L"GBuff");
    EXPECT_EQ(getPassName(7), L"unknown");
}

TEST(LuaModuleDeath, ScriptWithASyntaxErrorStopsWithItsMessage) {
    EXPECT_EXIT(
        {
            openLogFile();
            writeFile("scripts/broken.lua", "x = = 1");
            LuaMachine machine;
            lua_State* L = machine.getMainState();
            lua_getglobal(L, "require");
            lua_pushstring(L, "scripts/broken");
            LuaMachine::protectedCall(L, 1, 0);
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("\tLua Error: scripts/broken.lua:1: unexpected symbol near '='\t["), std::string::npos) << log;
}

TEST(LuaModuleDeath, MissingModuleEndsInTheErrorHandler) {
    EXPECT_EXIT(
        {
            openLogFile();
            LuaMachine machine;
            lua_State* L = machine.getMainState();
            lua_getglobal(L, "require");
            lua_pushstring(L, "scripts/missing");
            LuaMachine::protectedCall(L, 1, 0);
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Lua Error:module 'scripts/missing' not found:"), std::string::npos) << log;
    EXPECT_NE(log.find("\tLua error\t["), std::string::npos) << log;
}

namespace {

int collectedBoxes = 0;

int countingCollector(lua_State* L) {
    delete static_cast<int*>(tolua_tousertype(L, 1, nullptr));
    ++collectedBoxes;
    return 0;
}

} // namespace

// A box Lua owns under a script class is released by the collector of its bound base.
TEST(LuaRegMeta, AScriptClassTakesTheCollectorOfItsBase) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    tolua_open(L);
    tolua_usertype(L, "Counted");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_cclass(L, "Counted", "Counted", "", countingCollector);
    lua_pop(L, 1);
    machine.doString("regMeta('ScriptCounted', Counted)");
    lua_settop(L, 0);
    collectedBoxes = 0;
    tolua_pushusertype_and_takeownership(L, new int(5), "ScriptCounted");
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(collectedBoxes, 1);
}
