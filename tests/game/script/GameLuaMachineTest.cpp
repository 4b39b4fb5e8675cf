#include "GameLuaTestSupport.h"

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <game/app/AppSwitches.h>
#include <game/world/Game.h>
#include <game/script/GameLuaObject.h>
#include <game/config/GameConfig.h>
#include <game/app/UserSettings.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace QNL;
using test::writeFile;

namespace {

const char* mainScript = R"(
    calls = {}
    theUpdateManager = {}
    function theUpdateManager:update(step, frame) calls[#calls + 1] = string.format('%g/%g', step, frame) end
    theSaveManager = {}
    function theSaveManager:save() return {a = 'x', n = 5} end
    function theSaveManager:load(t) loaded = t.k end
    function startDebug() calls[#calls + 1] = 'start' end
    function stopDebug() calls[#calls + 1] = 'stop' end
    function onExit() end
)";

class GameLuaMachineTest : public ::testing::Test {
protected:
    GameLuaMachineTest() {
        UserSettings::clear();
        GameLuaMachine::processorCountOverride = 3;
        GameLuaMachine::extraMods.clear();
        Game::instance().getGameInfo() = GameInfo();
        writeFile("scripts/main.lua", mainScript);
        writeFile("scripts/system/options.lua", "function resetOptionsIndex() end");
    }
    ~GameLuaMachineTest() override {
        GameLuaMachine::destroyInstance();
        debugModeEnabled = false;
        consoleEnabled = false;
    }
    std::string global(const std::string& chunk) {
        lua_State* L = machine().getMainState();
        luaL_loadstring(L, ("return " + chunk).c_str());
        lua_call(L, 0, 1);
        const char* s = lua_tostring(L, -1);
        std::string text = s ? s : (lua_isnil(L, -1) ? "nil" : "?");
        lua_settop(L, 0);
        return text;
    }
    GameLuaMachine& machine() { return *GameLuaMachine::getInstance(); }
};

} // namespace

TEST_F(GameLuaMachineTest, AWorkerUsesItsScriptThreadAndEveryOtherThreadOneOfItsOwn) {
    GameLuaMachine& m = machine();
    test::startSession(m);
    ASSERT_EQ(m.threadStates.size(), 4u);
    lua_State* mine = m.getCurrentState();
    EXPECT_NE(mine, m.getMainState());
    EXPECT_EQ(lua_status(mine), 0);
    EXPECT_EQ(m.getCurrentState(), mine);
    std::thread([&] {
        EXPECT_NE(m.getCurrentState(), mine);
        EXPECT_NE(m.getCurrentState(), m.getMainState());
        currentWorkerIndex = 2;
        EXPECT_EQ(m.getCurrentState(), m.threadStates[2]);
        // A worker index without a script thread is served like any other thread.
        currentWorkerIndex = 7;
        EXPECT_NE(m.getCurrentState(), m.getMainState());
        currentWorkerIndex = 1;
        m.debugMode = true;
        EXPECT_EQ(m.getCurrentState(), m.getMainState());
        m.debugMode = false;
        currentWorkerIndex = -1;
    }).join();
    // A session start makes new threads: the old state is gone.
    test::startSession(m);
    EXPECT_NE(m.getCurrentState(), m.getMainState());
    EXPECT_EQ(lua_gettop(m.getCurrentState()), 0);
}

// An object made or freed while no session's state is open (after one closed, before the next
// opens) has nothing to register with or release, and no script methods.
TEST_F(GameLuaMachineTest, AnObjectOutlivingItsStateIsFreedWithoutIt) {
    test::startSession(machine());
    auto object = std::make_unique<GameLuaObject>(0, "ResourceStorage");
    machine().destroy();
    ASSERT_EQ(machine().getMainState(), nullptr);
    EXPECT_EQ(machine().getCurrentState(), nullptr);
    auto between = std::make_unique<GameLuaObject>(0, "ResourceStorage");
    EXPECT_FALSE(between->hasLuaMethod("update"));
    object.reset();
    between.reset();
    test::startSession(machine());
    EXPECT_EQ(global("(function() local n = 0 for k in pairs(debug.getregistry().__udata) do n = n + 1 end "
                     "return n end)()"),
              "2");
}

TEST_F(GameLuaMachineTest, FirstStateHasOnlyTheEngineGlobals) {
    lua_State* L = machine().getMainState();
    lua_getglobal(L, "getTimeStamp");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_getglobal(L, "regMeta");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_settop(L, 0);
}

TEST_F(GameLuaMachineTest, SessionStartSetsTheGlobalsAndThreads) {
    test::useShippedConfig();
    GameConfig::getInstance()->configsLoaded = false;
    const int resets = Game::instance().resetCount();
    Game::instance().getGameInfo().setTransferData("carried");
    test::startSession(machine(), "island", "{x=1}");
    EXPECT_EQ(global("SCENARIO_NAME"), "island");
    EXPECT_EQ(global("SCENARIO_OPTIONS"), "{x=1}");
    EXPECT_EQ(global("TRANSFER_DATA"), "carried");
    EXPECT_EQ(global("tostring(DEBUG) .. tostring(CONSOLE)"), "nilnil");
    EXPECT_EQ(global("type(ceguiThread)"), "thread");
    EXPECT_EQ(global("tostring(_threads[0] ~= nil) .. #_threads .. type(_threads[3]) .. tostring(_threads[4])"),
              "true3threadnil");
    EXPECT_EQ(global("#MOD_NAMES .. tostring(next(MOD_OPTIONS))"), "0nil");
    EXPECT_EQ(global("type(getTimeStamp) .. type(Array2D_float_) .. type(ProxyMatrix)"), "functiontabletable");
    EXPECT_TRUE(GameConfig::getInstance()->configsLoaded);
    EXPECT_EQ(Game::instance().resetCount(), resets + 1);
    // The game object and the map are registered in the new state.
    EXPECT_EQ(global("(function() local n = 0 for k in pairs(debug.getregistry().__udata) do n = n + 1 end "
                     "return n end)()"),
              "2");
}

TEST_F(GameLuaMachineTest, DebugAndConsoleSwitchesSetTheirGlobals) {
    debugModeEnabled = true;
    consoleEnabled = true;
    GameLuaMachine::destroyInstance();
    test::startSession(machine());
    EXPECT_TRUE(machine().debugMode);
    EXPECT_EQ(global("DEBUG .. CONSOLE"), "TRUETRUE");
}

TEST_F(GameLuaMachineTest, ModsComeFromTheSettingsAndTheExtraList) {
    UserSettings::setValue("ModList", "modA|modB");
    GameLuaMachine::setExtraMods({"modA"});
    writeFile("mods/modA/options.lua", "return {o = {type = 'string', name = loc('k'), default = 'x'}}");
    test::startSession(machine());
    EXPECT_EQ(global("table.concat(MOD_NAMES, ',')"), "modA,modB,modA");
    EXPECT_EQ(global("MOD_OPTIONS.modA"), "{o = \"x\"}");
    EXPECT_EQ(global("MOD_OPTIONS.modB"), "{}");
    EXPECT_EQ(UserSettings::getValue("ModOptions_modA", ""), "{o = \"x\"}");
    EXPECT_EQ(UserSettings::getValue("ModOptions_modB", ""), "{}");
    EXPECT_TRUE(GameLuaMachine::extraMods.empty());
    // Stored options are not computed again.
    UserSettings::setValue("ModOptions_modA", "{stored}");
    test::startSession(machine());
    EXPECT_EQ(global("MOD_OPTIONS.modA"), "{stored}");
}

// A mod's options file that fails gives "{}" and a line with the cause; a mod without one
// gives "{}" and no line.
TEST_F(GameLuaMachineTest, AModsBrokenOptionsFileIsLogged) {
    openLogFile();
    UserSettings::setValue("ModList", "broken|odd|plain");
    writeFile("mods/broken/options.lua", "return {o = {type = 'int', default = }}");
    writeFile("mods/odd/options.lua", "return 5");
    test::startSession(machine());
    EXPECT_EQ(global("MOD_OPTIONS.broken .. MOD_OPTIONS.odd .. MOD_OPTIONS.plain"), "{}{}{}");
    const std::string log = test::readFile("log.log");
    for (const char* line :
         {"Mod options of [broken] not loaded, {} is used: mods/broken/options.lua:1: unexpected symbol near '}'",
          "Mod options of [odd] not loaded, {} is used: Invalid options file"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Mod options of [plain]"), std::string::npos);
}

TEST_F(GameLuaMachineTest, TutorialRunsWithoutModsAndStillConsumesExtraMods) {
    UserSettings::setValue("ModList", "modA");
    GameLuaMachine::setExtraMods({"modB"});
    Game::instance().getGameInfo().startGameInfo.gameType = GAMETYPE_TUTORIAL;
    test::startSession(machine());
    EXPECT_EQ(global("#MOD_NAMES .. tostring(next(MOD_OPTIONS))"), "0nil");
    EXPECT_TRUE(GameLuaMachine::extraMods.empty());
}

TEST_F(GameLuaMachineTest, UpdateCallsTheUpdateManagerAndTogglesDebug) {
    test::startSession(machine());
    machine().update(0.f, 0.016f);
    machine().doString("toggleDebugRequired = false");
    lua_settop(machine().getMainState(), 0);
    machine().update(0.05f, 0.02f);
    EXPECT_TRUE(machine().debugMode);
    EXPECT_EQ(global("tostring(toggleDebugRequired)"), "nil");
    machine().doString("toggleDebugRequired = true");
    machine().update(0.05f, 0.02f);
    EXPECT_FALSE(machine().debugMode);
    EXPECT_EQ(global("table.concat(calls, ',')"), "0/0.016,start,0.05/0.02,stop,0.05/0.02");
    EXPECT_EQ(lua_gettop(machine().getMainState()), 0);
}

TEST_F(GameLuaMachineTest, SaveAndLoadHandTheScriptsTheirData) {
    test::startSession(machine());
    EXPECT_EQ(machine().callSave(), (std::map<std::string, std::string>{{"a", "x"}, {"n", "5"}}));
    machine().callLoad({{"k", "v"}});
    EXPECT_EQ(global("loaded"), "v");
    machine().doString("function theSaveManager:save() return nil end");
    EXPECT_TRUE(machine().callSave().empty());
    EXPECT_EQ(lua_gettop(machine().getMainState()), 0);
}

// The shipped save manager: a part whose save or load fails is logged and costs the other
// parts nothing.
TEST_F(GameLuaMachineTest, AFailingScriptSavePartCostsTheOtherPartsNothing) {
    openLogFile();
    test::startSession(machine());
    machine().doString("theSaveManager = nil dofile('" BRK_SOURCE_DIR "/data/scripts/savemanager.lua') "
                       "theSaveManager:register('kept', function() return 7 end, function(t) kept = t end) "
                       "theSaveManager:register('broken', function() error('no save') end, "
                       "function() error('no load') end) "
                       "theSaveManager:register('odd', function() return setmetatable({}, "
                       "{__tostring = function() error('no text') end}) end, function() end)");
    EXPECT_EQ(machine().callSave(), (std::map<std::string, std::string>{{"kept", "7"}}));
    machine().callLoad({{"broken", "x"}, {"kept", "9"}});
    EXPECT_EQ(global("kept"), "9");
    const std::string log = test::readFile("log.log");
    for (const char* line : {"Lua Error:theSaveManager part \"broken\" save: ", "Lua Error:theSaveManager part \"odd\" save: ",
                             "Lua Error:theSaveManager part \"broken\" load: "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(lua_gettop(machine().getMainState()), 0);
}

TEST_F(GameLuaMachineTest, GlobalStringsAndOnExit) {
    GameLuaMachine& m = machine();
    m.doString("five = 5 t = {} b = true");
    EXPECT_EQ(m.getGlobalString("five"), "5");
    EXPECT_EQ(m.getGlobalString("t"), "");
    EXPECT_EQ(m.getGlobalString("b"), "");
    EXPECT_EQ(m.getGlobalString("missing"), "");
    m.setGlobalString("s", "text");
    EXPECT_EQ(m.getGlobalString("s"), "text");
    m.doString("exits = 0 function onExit() exits = exits + 1 end");
    m.destroy();
    EXPECT_EQ(m.getMainState(), nullptr);
}

TEST_F(GameLuaMachineTest, CallStacksAreDumpedOncePerRun) {
    openLogFile();
    test::startSession(machine());
    machine().dumpValueStacks();
    machine().dumpCallStacks();
    machine().dumpCallStacks();
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Main Stack:\nCegui stack:\nThread#0 stack:\nThread#1 stack:\nThread#2 stack:\nThread#3 stack:\n"),
              std::string::npos)
        << log;
    const std::string once = "\nMain Call Stack: empty\nCegui call stack: empty\nThread#0 call stack: empty\n";
    ASSERT_NE(log.find(once), std::string::npos) << log;
    EXPECT_EQ(log.find(once, log.find(once) + 1), std::string::npos);
}

TEST(GameLuaMachineDeath, MainScriptErrorStopsWithItsMessage) {
    EXPECT_EXIT(
        {
            openLogFile();
            GameLuaMachine::processorCountOverride = 1;
            writeFile("scripts/main.lua", "local x = nil + 1");
            test::startSession(*GameLuaMachine::getInstance());
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Lua: execute main script"), std::string::npos);
    EXPECT_NE(log.find("\tscripts/main.lua:1: attempt to perform arithmetic on a nil value\t["), std::string::npos)
        << log;
}

// ---- a mod's "strict" globals ----

namespace {

// The end of a main script that makes the globals strict after the configuration is defined.
// "declare" defines a global the way the form lets scripts define one.
struct StrictForm {
    const char* name;
    const char* script;
};

const char* strictFields = R"(
    local function raise(what)
        return function(t, k) error('undefined ' .. what .. ' ' .. tostring(k), 2) end
    end
    local fields = {__index = raise('field')}
    setmetatable(config, fields)
    setmetatable(buildingConfigTables, fields)
    for _, name in ipairs(getBuildingNames()) do
        local holders = {rawget(_G, name), rawget(buildingConfigTables, name)}
        for i = 1, 2 do
            local t = holders[i]
            if type(t) == 'table' and getmetatable(t) == nil then
                setmetatable(t, fields)
                if type(rawget(t, 'config')) == 'table' then setmetatable(t.config, fields) end
            end
        end
    end
    loaded = ''
    declare = rawset
    function strictGlobals(stores)
        setmetatable(_G, {__index = raise('global'), __newindex = stores and raise('global') or nil})
    end
)";

const StrictForm strictForms[] = {
    {"LookUpsRaise", "strictGlobals(false)"},
    {"StoresRaiseToo", "strictGlobals(true)"},
    // The game's globals live in a table of the mod's that the metatable reaches.
    {"Proxy", R"(
        local hidden = {}
        for _, k in ipairs({'theUpdateManager', 'theSaveManager', 'startDebug', 'stopDebug', 'onExit',
                            'config', 'getBuildingNames', 'getBuildingTypeFromString',
                            'buildingConfigTables'}) do
            hidden[k] = rawget(_G, k)
            rawset(_G, k, nil)
        end
        declare = function(t, k, v) hidden[k] = v end
        setmetatable(_G, {__index = hidden, __newindex = hidden})
    )"},
};

// What a session start read into the configuration: the parameters and the building kinds.
std::string configFingerprint() {
    const GameConfig* config = GameConfig::getInstance();
    std::string text;
    for (int32_t v : config->params.intValues)
        text += std::to_string(v) + ",";
    for (uint32_t v : config->params.uintValues)
        text += std::to_string(v) + ",";
    for (float v : config->params.floatValues)
        text += std::to_string(v) + ",";
    for (const std::string& v : config->params.stringValues)
        text += v + ",";
    if (config->buildingCfgs)
        for (const auto& [name, b] : *config->buildingCfgs)
            text += name + ":" + std::to_string(b.type) + "/" + std::to_string(b.buildTime) + "/" +
                    b.upgrade + "/" + b.icon + ";";
    return text;
}

class StrictSession : public GameLuaMachineTest, public ::testing::WithParamInterface<StrictForm> {
protected:
    void writeStrictMain() {
        writeFile("scripts/main.lua", std::string(mainScript) + "\nrequire 'scripts/gameconfig'\n" +
                                          strictFields + GetParam().script + "\n");
    }
};

} // namespace

TEST_P(StrictSession, NativeLookUpsAndStoresEndInAResult) {
    test::useShippedConfig();
    GameConfig::getInstance()->configsLoaded = false;
    test::startSession(machine());
    const std::string plain = configFingerprint();
    ASSERT_NE(plain.find(";Pavement:18/"), std::string::npos) << plain;
    GameLuaMachine::destroyInstance();
    GameConfig::getInstance()->configsLoaded = false;
    writeStrictMain();
    test::startSession(machine(), "island");
    ASSERT_TRUE(GameConfig::getInstance()->configsLoaded);
    EXPECT_EQ(configFingerprint(), plain);
    EXPECT_EQ(global("type(_threads[3])"), "thread");

    GameLuaMachine& m = machine();
    m.update(0.f, 0.016f);
    m.doString("declare(_G, 'toggleDebugRequired', true)");
    m.update(0.05f, 0.02f);
    m.update(0.05f, 0.02f);
    EXPECT_TRUE(m.debugMode);
    EXPECT_EQ(global("table.concat(calls, ',')"), "0/0.016,start,0.05/0.02,0.05/0.02");

    EXPECT_EQ(m.callSave(), (std::map<std::string, std::string>{{"a", "x"}, {"n", "5"}}));
    m.callLoad({{"k", "v"}});
    EXPECT_EQ(global("rawget(_G, 'loaded')"), "v");

    EXPECT_EQ(m.getGlobalString("SCENARIO_NAME"), "island");
    EXPECT_EQ(m.getGlobalString("absent"), "");
    m.setGlobalString("madeHere", "text");
    EXPECT_EQ(m.getGlobalString("madeHere"), "text");
    EXPECT_EQ(global("madeHere"), "text");
    m.call("absent");
    EXPECT_EQ(lua_gettop(m.getMainState()), 0);

    // Without a save manager nothing is saved or loaded.
    m.doString(
        "rawset(_G, 'theSaveManager', nil) if getmetatable(_G).__index ~= nil and "
        "type(getmetatable(_G).__index) == 'table' then getmetatable(_G).__index.theSaveManager = nil end");
    EXPECT_TRUE(m.callSave().empty());
    m.callLoad({{"k", "w"}});
    EXPECT_EQ(global("rawget(_G, 'loaded')"), "v");
    m.destroy();
}

INSTANTIATE_TEST_SUITE_P(StrictForms, StrictSession, ::testing::ValuesIn(strictForms),
                         [](const ::testing::TestParamInfo<StrictForm>& info) {
                             return std::string(info.param.name);
                         });

// A function the toggle needs and a strict metatable hides is a script error of the game's own.
TEST(GameLuaMachineDeath, AStrictGlobalsToggleWithoutItsFunctionStopsWithTheScriptError) {
    EXPECT_EXIT(
        {
            openLogFile();
            GameLuaMachine::processorCountOverride = 1;
            writeFile("scripts/main.lua", std::string(mainScript) + "\nrequire 'scripts/gameconfig'\n" +
                                              strictFields + "startDebug = nil strictGlobals(false)\n");
            GameLuaMachine& m = *GameLuaMachine::getInstance();
            test::startSession(m);
            m.doString("declare(_G, 'toggleDebugRequired', true)");
            m.update(0.05f, 0.02f);
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Lua Error:attempt to call a nil value\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tLua error\t["), std::string::npos) << log;
}

// A mod's options file that makes the globals strict: the session still stores its own
// globals and runs the main script, whose first undeclared global is its error.
TEST(GameLuaMachineDeath, AModOptionsFileWithStrictGlobalsStopsTheMainScriptWithItsError) {
    EXPECT_EXIT(
        {
            openLogFile();
            GameLuaMachine::processorCountOverride = 1;
            UserSettings::clear();
            UserSettings::setValue("ModList", "strictMod");
            writeFile("scripts/system/options.lua", "function resetOptionsIndex() end");
            writeFile("scripts/main.lua", mainScript);
            writeFile(
                "mods/strictMod/options.lua",
                "setmetatable(_G, {__newindex = function(t, k) error('undeclared global ' .. k, 2) end}) "
                "return {}");
            test::startSession(*GameLuaMachine::getInstance(), "island");
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::string log = test::readFile("log.log");
    EXPECT_NE(log.find("Lua: execute main script"), std::string::npos) << log;
    EXPECT_NE(log.find("scripts/main.lua:2: undeclared global calls\t["), std::string::npos) << log;
}
