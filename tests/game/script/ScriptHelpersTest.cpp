#include "GameLuaTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <game/config/GameConfig.h>
#include <game/script/GameLuaObject.h>
#include <game/config/LanguageManager.h>
#include <game/map/MyAllocators.h>
#include <game/script/ProxyMatrix.h>
#include <game/world/ResourceStorage.h>
#include <game/script/ShareToScripts.h>
#include <game/script/SimplexNoise.h>
#include <game/store/Steam.h>

#include <CEGUI/RendererModules/Null/Renderer.h>
#include <CEGUI/ScriptModules/Lua/ScriptModule.h>
#include <CEGUI/System.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <list>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;

namespace {

class StoredObject : public ResourceStorage {
public:
    StoredObject() : ResourceStorage(0, "Stored") {}
};

class ScriptHelpersTest : public ::testing::Test {
protected:
    ScriptHelpersTest() {
        test::writeFile("scripts/main.lua", "Stored = regMeta('Stored', GameMap) runs = 0 "
                                            "function count(o) runs = runs + 1 return runs end "
                                            "function none(o) runs = runs + 1 end");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(machine());
    }
    ~ScriptHelpersTest() override { GameLuaMachine::destroyInstance(); }
    GameLuaMachine& machine() { return *GameLuaMachine::getInstance(); }
    std::string eval(const std::string& chunk) {
        lua_State* L = machine().getMainState();
        machine().doString("return " + chunk);
        const char* s = lua_tostring(L, -1);
        std::string text = s ? s : (lua_isnil(L, -1) ? "nil" : "?");
        lua_settop(L, 0);
        return text;
    }
};

} // namespace

TEST_F(ScriptHelpersTest, CachedValuesAreComputedOncePerSlotUntilCleared) {
    StoredObject object;
    lua_State* L = machine().getMainState();
    luaPush(L, static_cast<const ILuaClass*>(&object));
    lua_setglobal(L, "obj");
    EXPECT_EQ(eval("getLuaCachedValue(obj, 0, count)"), "1");
    EXPECT_EQ(eval("getLuaCachedValue(obj, 0, count)"), "1");
    EXPECT_EQ(eval("getLuaCachedValue(obj, 1, count)"), "2");
    object.setResourceCount("wood", 1);
    EXPECT_EQ(eval("getLuaCachedValue(obj, 0, count)"), "3");
    EXPECT_EQ(eval("tostring(getLuaCachedValue(obj, 2, none)) .. runs"), "nil4");
    EXPECT_EQ(eval("tostring(getLuaCachedValue(obj, 2, count)) .. runs"), "nil4");
    lua_pushnil(L);
    lua_setglobal(L, "obj");
}

// Objects of other classes, stamps and bare userdata are no storage: a script error, never a
// cast of their memory.
TEST_F(ScriptHelpersTest, CachedValuesOfAnythingButAStorageAreAScriptError) {
    for (const char* argument : {"nil", "42", "{}", "D3DXVECTOR2(1, 2)", "getTimeStamp()", "newproxy()",
                                 "newproxy(true)", "getGameTime()"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(eval(std::string("select(2, pcall(getLuaCachedValue, ") + argument + ", 0, count))"),
                  "getLuaCachedValue: an object with a resource storage and a slot 0 to 2 expected");
    }
    // A storage without its compute function, or with one more argument, runs nothing.
    StoredObject object;
    lua_State* L = machine().getMainState();
    luaPush(L, static_cast<const ILuaClass*>(&object));
    lua_setglobal(L, "obj");
    for (const char* arguments : {"obj, 0", "obj, 1, 42", "obj, 2, none, count", "obj, 0, nil"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(eval(std::string("select(2, pcall(getLuaCachedValue, ") + arguments + "))"),
                  "getLuaCachedValue: a function to compute the value as the last of three arguments expected");
    }
    // Slots outside 0 to 2, NaN and numbers beyond any integer included, run nothing.
    for (const char* slot : {"-1", "3", "0/0", "1/0", "-1/0", "1e300", "-1e300", "2^63"}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(eval(std::string("select(2, pcall(getLuaCachedValue, obj, ") + slot + ", count))"),
                  "getLuaCachedValue: an object with a resource storage and a slot 0 to 2 expected");
    }
    EXPECT_EQ(eval("runs"), "0");
    EXPECT_EQ(eval("getLuaCachedValue(obj, 0, count)"), "1");
    lua_pushnil(L);
    lua_setglobal(L, "obj");
}

// A request whose compute or store fails under the script's pcall raises, and keeps the slot
// empty: the next request computes the value. Lua's memory error skips the error handler; a
// class that refuses new fields fails the store after compute ran.
TEST_F(ScriptHelpersTest, CachedValueOfAFailedRequestIsNotKept) {
    StoredObject object;
    StoredObject other;
    lua_State* L = machine().getMainState();
    luaPush(L, static_cast<const ILuaClass*>(&object));
    lua_setglobal(L, "obj");
    luaPush(L, static_cast<const ILuaClass*>(&other));
    lua_setglobal(L, "obj2");
    machine().doString("function hog(o) runs = runs + 1 local s = 'x' for i = 1, 40 do s = s .. s end return s end");
    struct Ceiling {
        Ceiling() { setLuaHeapCeiling(size_t(64) << 20); }
        ~Ceiling() { setLuaHeapCeiling(size_t(4) << 30); }
    };
    {
        const Ceiling ceiling;
        EXPECT_EQ(eval("table.concat({tostring(pcall(getLuaCachedValue, obj, 0, hog)), "
                       "select(2, pcall(getLuaCachedValue, obj, 0, hog))}, ' ')"),
                  "false not enough memory");
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(eval("getLuaCachedValue(obj, 0, count)"), "3");

    machine().doString("local mt = getmetatable(obj) keptNewIndex = mt.__newindex "
                       "mt.__newindex = function() error('no new fields', 0) end");
    EXPECT_EQ(eval("select(2, pcall(getLuaCachedValue, obj2, 1, count))"), "no new fields");
    machine().doString("getmetatable(obj).__newindex = keptNewIndex");
    EXPECT_EQ(eval("getLuaCachedValue(obj2, 1, count)"), "5");
    EXPECT_EQ(eval("getLuaCachedValue(obj2, 1, count)"), "5");

    // A field that holds no table is the script's mistake, never a store into another value.
    object.setResourceCount("wood", 1);
    machine().doString("obj.luaCacheValues = 7");
    EXPECT_EQ(eval("select(2, pcall(getLuaCachedValue, obj, 0, count))"),
              "getLuaCachedValue: the field luaCacheValues of the object holds no table");
    machine().doString("obj.luaCacheValues = nil");
    EXPECT_EQ(eval("getLuaCachedValue(obj, 0, count)"), "7");
    lua_pushnil(L);
    lua_setglobal(L, "obj");
    lua_pushnil(L);
    lua_setglobal(L, "obj2");
}

TEST_F(ScriptHelpersTest, StopwatchTipsLanguageAndStatistics) {
    EXPECT_EQ(eval("type(getTimeStamp())"), "userdata");
    const int elapsed = std::stoi(eval("getElapsedTime(getTimeStamp())"));
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 1000000000);
    // No stamp at all counts from now; a userdata that is no stamp is a script error.
    EXPECT_EQ(eval("getElapsedTime(nil)"), "0");
    for (const char* argument : {"newproxy()", "newproxy(true)", "D3DXVECTOR2(1, 2)", "getGameTime()"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(eval(std::string("select(2, pcall(getElapsedTime, ") + argument + "))"),
                  "getElapsedTime: a stamp of getTimeStamp expected");
    }
    test::useShippedConfig();
    GameConfig::getInstance()->tips = {{"img1", "tip_a"}, {"img2", "tip_b"}};
    EXPECT_EQ(eval("#getTips() .. getTips()[2].icon .. getTips()[1].text"), "2img2tip_a");
    GameConfig::getInstance()->tips.clear();
    EXPECT_EQ(eval("#getTips()"), "0");
    EXPECT_EQ(eval("getCurrentLanguage()"), "en");
    Steam::getInstance()->statsPending = false;
    Steam::getInstance()->storeDelay = 5000;
    eval("resetAllAchievements()");
    EXPECT_TRUE(Steam::getInstance()->statsPending);
    EXPECT_EQ(Steam::getInstance()->storeDelay, 0);
    EXPECT_EQ(eval("tostring(getMainLayer())"), "nil");
}

// Without a window or spinner object (also with an object of another class) the GUI functions
// neither touch memory nor stop: the window test answers false with its log line, the spinner
// functions raise a script error.
TEST_F(ScriptHelpersTest, GuiFunctionsWithoutTheirWidgetAnswerSafely) {
    openLogFile();
    for (const char* argument : {"nil", "42", "'text'", "{}", "getTimeStamp()", "newproxy()", "D3DXVECTOR2(1, 2)",
                                 "getGameTime()"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(eval(std::string("tostring(isWindowActive(") + argument + "))"), "false");
        EXPECT_TRUE(testsupport::logHas("window->isActive() cause unknown error"));
        EXPECT_EQ(eval(std::string("select(2, pcall(getSpinnerCurrentValueDouble, ") + argument + "))"),
                  "getSpinnerCurrentValueDouble: a spinner expected");
        EXPECT_EQ(eval(std::string("select(2, pcall(setSpinnerMaxValueDouble, ") + argument + ", 5))"),
                  "setSpinnerMaxValueDouble: a spinner expected");
    }
}

// An active window of the GUI library's own script module passes the window test.
TEST(ScriptHelpersGui, AWindowOfTheGuiModuleIsAWindow) {
    CEGUI::NullRenderer::bootstrapSystem();
    test::writeFile("scripts/main.lua", "");
    GameLuaMachine::processorCountOverride = 1;
    GameLuaMachine& machine = *GameLuaMachine::getInstance();
    test::startSession(machine);
    auto* module = dynamic_cast<CEGUI::LuaScriptModule*>(CEGUI::System::getSingleton().getScriptingModule());
    ASSERT_NE(module, nullptr);
    module->executeString("local w = CEGUI.WindowManager:getSingleton():createWindow('DefaultWindow', 'probe') "
                          "w:activate() answer = tostring(isWindowActive(w)) .. tostring(isWindowActive(D3DXVECTOR2(1, 2))) "
                          "CEGUI.WindowManager:getSingleton():destroyWindow(w)");
    EXPECT_EQ(machine.getGlobalString("answer"), "truefalse");
    GameLuaMachine::destroyInstance();
    CEGUI::NullRenderer::destroySystem();
}

TEST_F(ScriptHelpersTest, LocalizationFilesLoadWithTheirPrefix) {
    test::writeFile("loc/strings.csv", "shortCode,en,de\nhello,Hello,Hallo\n");
    eval("loadLocalizationFile('strings.csv', 'loc', 'm:')");
    EXPECT_EQ(localize("@m:hello@ world @none@"), "Hello world @none@");
    EXPECT_EQ(localize("@m:hello@ w"), "Hello w");
    EXPECT_EQ(eval("localize('@m:hello@ w')"), "Hello w");
    EXPECT_EQ(eval("localize('@m:hello@')"), "Hello");
    EXPECT_EQ(localize("bad \xff text"), "bad \xff text");
    // Fewer than three names, or a file found nowhere, is a script error.
    const std::string fewer = "loadLocalizationFile: a file name, a folder and a key prefix expected";
    const std::pair<const char*, std::string> calls[] = {
        {"'strings.csv'", fewer},
        {"'strings.csv', 'loc'", fewer},
        {"'missing.csv', 'loc', 'm:'", "file not found: missing.csv"},
    };
    for (const auto& [arguments, expected] : calls) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(eval(std::string("select(2, pcall(loadLocalizationFile, ") + arguments + "))"), expected);
    }
}

TEST_F(ScriptHelpersTest, BoundHelpersConvertAndCompute) {
    EXPECT_EQ(eval("Vec2Len(D3DXVECTOR2(3, 4))"), "5");
    EXPECT_EQ(eval("Vec3Normalize(D3DXVECTOR3(0, 0, 2)).z"), "1");
    EXPECT_EQ(eval("calcBezier(1, D3DXVECTOR3(0,0,0), D3DXVECTOR3(1,0,0), D3DXVECTOR3(2,0,0), D3DXVECTOR3(3,1,0), false).y"),
              "1");
    EXPECT_EQ(eval("convertToStorageClass('') == convertToStorageClass('DEFAULT')"), "?");
    EXPECT_EQ(storageClassHash(""), storageClassHash("DEFAULT"));
    EXPECT_NE(storageClassHash("WATER"), storageClassHash("MARKET"));
    temperatureCelsius = false;
    EXPECT_EQ(temperatureConversion(-0.5f), 32);
    EXPECT_EQ(temperatureConversion(100.9f), 212);
    temperatureCelsius = true;
    EXPECT_EQ(temperatureConversion(-3.7f), -3);
    EXPECT_EQ(eval("getGame():getUID() > 0"), "?");
    EXPECT_EQ(eval("tostring(getGameMap() == getGameMap())"), "true");
    EXPECT_EQ(eval("tolua.type(getGameTime())"), "GameTime");
}

TEST(ScriptHelpersDeath, NullVectorAndMissingFileStop) {
    EXPECT_EXIT(
        {
            openLogFile();
            Vec3Normalize(D3DXVECTOR3(0.0001f, 0, 0));
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tERROR! Vec3Normalize use with null vector\t["), std::string::npos);
    EXPECT_EXIT(
        {
            openLogFile();
            getAbsPath("nowhere.txt", "folder");
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tfile not found: nowhere.txt\t["), std::string::npos);
}

TEST(TransportWays, StorageClassesDecideWhereAWayMayGo) {
    const uint32_t def = storageClassHash("DEFAULT"), water = storageClassHash("WATER"),
                   market = storageClassHash("MARKET"), res = storageClassHash("RESOURCE"),
                   food = storageClassHash("FOOD");
    EXPECT_FALSE(transportWayAllowed(1, false, res, true, res, 0));
    EXPECT_FALSE(transportWayAllowed(1, true, def, true, res, 0));
    EXPECT_FALSE(transportWayAllowed(1, true, water, true, water, 0));
    EXPECT_FALSE(transportWayAllowed(1, true, res, false, res, 0));
    EXPECT_TRUE(transportWayAllowed(0, true, res, true, res, 0));
    EXPECT_FALSE(transportWayAllowed(0, true, res, true, food, 0));
    EXPECT_TRUE(transportWayAllowed(7, true, market, true, market, 0));
    EXPECT_TRUE(transportWayAllowed(2, true, res, true, market, 0));
    EXPECT_FALSE(transportWayAllowed(2, true, food, true, market, 0));
    EXPECT_TRUE(transportWayAllowed(5, true, food, true, market, 0));
    EXPECT_TRUE(transportWayAllowed(0, true, market, true, food, food));
    EXPECT_FALSE(transportWayAllowed(0, true, market, true, food, res));
    EXPECT_TRUE(transportWayAllowed(1, true, market, true, food, 0));
    EXPECT_TRUE(transportWayAllowed(3, true, market, true, res, 0));
    EXPECT_FALSE(transportWayAllowed(4, true, market, true, res, 0));
}

TEST(ScriptAbsPath, PrefersTheFolderPath) {
    test::writeFile("f/a.txt", "1");
    test::writeFile("a.txt", "2");
    test::writeFile("b.txt", "3");
    EXPECT_EQ(getAbsPath("a.txt", "f"), "f/a.txt");
    EXPECT_EQ(getAbsPath("b.txt", "f"), "b.txt");
}

TEST(ProxyMatrix, TransformsComposeOnTheLeft) {
    ProxyMatrix m;
    m.translate(1, 2, 3);
    D3DXVECTOR3 p = m.getPosition();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.z, 3);
    m.rotateY(1.5707964f);
    p = m.getPosition();
    EXPECT_NEAR(p.x, -3, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 1, 1e-5);
    ProxyMatrix b;
    b.rotateZ(3.1415927f);
    const ProxyMatrix product = ProxyMatrix::translation(1, 0, 0) * b;
    EXPECT_NEAR(product.getPosition().x, -1, 1e-5);
    const D3DXVECTOR3 q = ProxyMatrix::translation(0, 0, 5).transform(D3DXVECTOR3(1, 1, 1));
    EXPECT_FLOAT_EQ(q.z, 6);
    ProxyMatrix axes(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_FLOAT_EQ(axes.get(1, 2), 6);
    EXPECT_FLOAT_EQ(axes.get(3, 1), 11);
    EXPECT_FLOAT_EQ(axes.get(2, 3), 0);
    axes.set(0, 3, 7);
    EXPECT_FLOAT_EQ(axes.m_mat[0][3], 7);
    axes.reset();
    EXPECT_FLOAT_EQ(axes.get(3, 3), 1);
    ProxyMatrix turn;
    turn.rotateDirection(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0));
    const D3DXVECTOR3 turned = turn.transform(D3DXVECTOR3(2, 0, 0));
    EXPECT_NEAR(turned.y, 2, 1e-5);
}

// Octave counts beyond any use (a script's math.huge, counts past the int range) end after
// the octaves a float can still tell apart, with a value in the scaled range.
TEST(SimplexNoise, HugeOctaveCountsEndWithTheValueOfTheLastUsefulOctave) {
    const float useful = scaledOctaveNoise2d(64, 0.5f, 1, 0, 1, 1, 1);
    EXPECT_NEAR(useful, 0.5f, 0.5f);
    for (float octaves : {HUGE_VALF, 3.0e9f, 2147483648.f, 1.0e30f, FLT_MAX}) {
        SCOPED_TRACE(octaves);
        EXPECT_FLOAT_EQ(scaledOctaveNoise2d(octaves, 0.5f, 1, 0, 1, 1, 1), useful);
    }
}

TEST_F(ScriptHelpersTest, ScriptNoiseWithAHugeOctaveCountReturns) {
    EXPECT_EQ(eval("tostring(scaledOctaveNoise2d(math.huge, .5, 1, 0, 1, 1, 1) == "
                   "scaledOctaveNoise2d(64, .5, 1, 0, 1, 1, 1))"),
              "true");
}

TEST(SimplexNoise, KnownValuesAndScaling) {
    EXPECT_FLOAT_EQ(rawNoise2d(0, 0), 0.f);
    EXPECT_NEAR(rawNoise2d(0.5f, 0.25f), -0.6471f, 1e-3);
    for (float x : {0.3f, 1.7f, -2.2f})
        EXPECT_NEAR(scaledOctaveNoise2d(1, 0.5f, 1, 0, 10, x, 0.9f), 5 + 5 * rawNoise2d(x, 0.9f), 1e-4);
    EXPECT_NEAR(octaveNoise2d(2.5f, 0.5f, 1, 0.3f, 0.4f),
                (rawNoise2d(0.3f, 0.4f) + 0.5f * rawNoise2d(0.6f, 0.8f) + 0.25f * rawNoise2d(1.2f, 1.6f)) / 1.75f,
                1e-5);
    const float n3 = rawNoise3d(0.3f, 0.6f, 0.9f);
    EXPECT_GE(n3, -1.f);
    EXPECT_LE(n3, 1.f);
    EXPECT_FLOAT_EQ(rawNoise3d(0, 0, 0), 0.f);
    // Coordinates past the int range (a splat curve's scale of 1e30 over a map cell) are no
    // undefined conversion and give noise in range.
    for (float far : {2.7e33f, -1e20f, 3e9f, -2.2e9f}) {
        EXPECT_LE(std::fabs(rawNoise3d(far, 0.5f, far)), 1.f) << far;
        EXPECT_LE(std::fabs(rawNoise2d(0.5f, far)), 1.f) << far;
        EXPECT_LE(std::fabs(octaveNoise2d(5, 0.5f, far, 2047.f, 1.f)), 1.f) << far;
    }
}

TEST(AlignedAllocator, BlocksAreAlignedAndFailuresLogged) {
    AlignedAllocator<char> chars;
    EXPECT_EQ(chars.allocate(0), nullptr);
    for (size_t n : {1u, 3u, 17u, 100u}) {
        char* p = chars.allocate(n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        chars.deallocate(p, n);
    }
    std::vector<short, AlignedAllocator<short>> v(100, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 16, 0u);
    std::list<int, AlignedAllocator<int>> nodes{1, 2, 3};
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_TRUE(AlignedAllocator<int>() == AlignedAllocator<double>());
    openLogFile();
    AlignedAllocator<uint64_t> big;
    EXPECT_EQ(big.allocate(size_t(1) << 58), nullptr);
    EXPECT_NE(test::readFile("log.log").find("\tallocate caught: [bad allocation] on allocation 2305843009213693952 "
                                             "bytes (hint=0000000000000000)"),
              std::string::npos)
        << test::readFile("log.log");
}
