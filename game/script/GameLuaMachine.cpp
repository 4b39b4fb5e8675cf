#include "game/script/GameLuaMachine.h"

#include "game/store/FSUtils.h"
#include "game/store/ModId.h"
#include "game/store/ModInfo.h"
#include "game/store/ModOption.h"

#include <game/script/BindingConversions.h>

#include "game/app/AppSwitches.h"
#include "game/world/Game.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/script/CheckedCalls.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/app/UserSettings.h"

#include <engine/gui/GUIManager.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaObjectBase.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/jobs/TaskManager.h>

#include <CEGUI/System.h>
#include <CEGUI/ScriptModules/Lua/ScriptModule.h>

#include <plat/win.h>

#include <algorithm>
#include <thread>
#include <utility>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

namespace QNL {

namespace {
GameLuaMachine* g_instance = nullptr;
CEGUI::LuaScriptModule* g_guiModule = nullptr;

// Detaches and deletes the GUI script module while its state is still open.
void releaseGuiModule() {
    if (!g_guiModule)
        return;
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    if (system && system->getScriptingModule() == g_guiModule)
        system->setScriptingModule(nullptr);
    CEGUI::LuaScriptModule::destroy(*g_guiModule);
    g_guiModule = nullptr;
}
} // namespace

std::vector<std::string> GameLuaMachine::extraMods;
GameLuaMachine* GameLuaMachine::guiRequest = nullptr;
std::mutex GameLuaMachine::guiRequestMutex;
std::condition_variable GameLuaMachine::guiRequestCondition;
std::atomic<bool> GameLuaMachine::callStacksDumped{false};
unsigned GameLuaMachine::processorCountOverride = 0;

GameLuaMachine* GameLuaMachine::getInstance() {
    if (!g_instance)
        g_instance = new GameLuaMachine();
    return g_instance;
}

bool GameLuaMachine::hasInstance() {
    return g_instance != nullptr;
}

void GameLuaMachine::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

GameLuaMachine::GameLuaMachine() {
    debugMode = debugModeEnabled;
}

GameLuaMachine::~GameLuaMachine() {
    destroy();
    threadStates.clear();
    mods.clear();
}

lua_State* GameLuaMachine::getCurrentState() const {
    if (!L_)
        return nullptr;
    const int index = currentWorkerIndex;
    const bool worker = index >= 0 && static_cast<size_t>(index) < threadStates.size();
    if (worker)
        return debugMode ? L_ : threadStates[static_cast<size_t>(index)];
    return callerState();
}

bool GameLuaMachine::isMachineThread(const lua_State* thread) const {
    if (!thread)
        return false;
    if (thread == L_ || thread == guiState ||
        std::find(threadStates.begin(), threadStates.end(), thread) != threadStates.end())
        return true;
    std::lock_guard<std::mutex> lock(callerStatesMutex_);
    for (const auto& entry : callerStates_)
        if (entry.second == thread)
            return true;
    return false;
}

lua_State* GameLuaMachine::callerState() const {
    const std::thread::id caller = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(callerStatesMutex_);
        auto known = callerStates_.find(caller);
        if (known != callerStates_.end())
            return known->second;
    }
    // Made outside the map's mutex: a thread that holds the state lock may be asking for its
    // own entry meanwhile. Only this thread adds its entry.
    lua_State* state = nullptr;
    {
        LuaMutexGuard lock(L_);
        state = lua_newthread(L_);
        luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    std::lock_guard<std::mutex> lock(callerStatesMutex_);
    callerStates_.emplace(caller, state);
    return state;
}

void GameLuaMachine::destroy() {
    guardedStep(QNL_HERE, "GameLuaMachine.destroy", [&] {
        if (L_)
            call("onExit");
        mods.clear();
        CEGUI::System* system = CEGUI::System::getSingletonPtr();
        if (GUI::Manager::getInstance()->getRootWindow() && system && system->getScriptingModule())
            system->setScriptingModule(nullptr);
        releaseGuiModule();
        releaseThreadRefs();
        guiState = nullptr;
        threadStates.clear();
        {
            std::lock_guard<std::mutex> lock(callerStatesMutex_);
            callerStates_.clear();
        }
        LuaMachine::destroy();
    });
}

void GameLuaMachine::releaseThreadRefs() {
    if (L_) {
        LuaMutexGuard lock(L_);
        luaL_unref(L_, LUA_REGISTRYINDEX, guiStateRef_);
        for (int ref : threadStateRefs_)
            luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    }
    guiStateRef_ = LUA_NOREF;
    threadStateRefs_.clear();
}

namespace {

// coroutine.resume, refusing the machine's own threads: they sit idle between native calls, and
// a script that resumed one would run on it beside the native thread it belongs to (or leave it
// suspended for that thread's next call). Upvalue 1 is the library's resume.
int resumeScriptCoroutine(lua_State* L) {
    const lua_State* thread = lua_tothread(L, 1);
    if (thread && GameLuaMachine::hasInstance() && GameLuaMachine::getInstance()->isMachineThread(thread))
        return luaL_error(L, "coroutine.resume: a script thread of the machine cannot be resumed");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void guardCoroutineResume(lua_State* L) {
    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "resume");
        lua_pushcclosure(L, resumeScriptCoroutine, 1);
        lua_setfield(L, -2, "resume");
    }
    lua_pop(L, 1);
}

} // namespace

void GameLuaMachine::registerGlobals(lua_State* L) {
    LuaMachine::registerGlobals(L);
    registerGameGlobals(L);
    guardCoroutineResume(L);
}

void GameLuaMachine::initUdataRegistry() {
    guardedStep(QNL_HERE, "GameLuaMachine.initUdataRegistry", [&] {
        LuaMachine::initUdataRegistry();
        Game::instance().registerUdata();
        GameMap::getInstance()->registerUdata();
    });
}

void GameLuaMachine::serviceMainThreadRequest() {
    std::lock_guard<std::mutex> lock(guiRequestMutex);
    if (guiRequest) {
        guiRequest->initGuiScriptingModule();
        guiRequest = nullptr;
        guiRequestCondition.notify_all();
    }
}

void GameLuaMachine::initGuiScriptingModule() {
    guardedStep(QNL_HERE, "GameLuaMachine.initGuiScriptingModule", [&] {
        {
            LuaMutexGuard lock(L_);
            luaL_unref(L_, LUA_REGISTRYINDEX, guiStateRef_);
            guiState = lua_newthread(L_);
            lua_pushvalue(L_, -1);
            guiStateRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
            lua_setglobal(L_, "ceguiThread");
        }
        CEGUI::LuaScriptModule* module = &CEGUI::LuaScriptModule::create(guiState);
        CEGUI::System* system = CEGUI::System::getSingletonPtr();
        if (system)
            system->setScriptingModule(module);
        if (g_guiModule) {
            if (!system || system->getScriptingModule() != g_guiModule)
                CEGUI::LuaScriptModule::destroy(*g_guiModule);
        }
        g_guiModule = module;
    });
}

void GameLuaMachine::setExtraMods(const std::vector<std::string>& ids) {
    extraMods.clear();
    for (const std::string& id : ids) {
        if (isPlainModId(id))
            extraMods.push_back(id);
        else
            QLOG(0) << "Skipped mod id that is no folder name: " << id;
    }
}

std::string GameLuaMachine::getGlobalString(const std::string& name) {
    protectedGetGlobal(L_, name.c_str());
    std::string text;
    if (lua_type(L_, -1) == LUA_TSTRING || lua_type(L_, -1) == LUA_TNUMBER)
        text = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return text;
}

void GameLuaMachine::setGlobalString(const std::string& name, const std::string& value) {
    lua_pushstring(L_, value.c_str());
    protectedSetGlobal(L_, name.c_str());
}

void GameLuaMachine::dumpValueStacks() {
    std::string text = "Main Stack:\n";
    text += L_ ? dumpLuaStack(L_) : std::string();
    text += "Cegui stack:\n";
    text += guiState ? dumpLuaStack(guiState) : std::string();
    for (size_t i = 0; i < threadStates.size(); ++i)
        text += "Thread#" + std::to_string(i) + " stack:\n" + dumpLuaStack(threadStates[i]);
    QLOG(0) << text;
}

void GameLuaMachine::dumpCallStacks() {
    // Workers may ask at the same time (map queries do): the first one writes the dump.
    if (callStacksDumped.exchange(true))
        return;
    auto callStack = [](lua_State* state) {
        const std::string text = state ? dumpLuaCallStack(state) : std::string();
        return text.empty() ? std::string("empty") : "\n" + text;
    };
    std::string text = "\nMain Call Stack: " + callStack(L_) + "\nCegui call stack: " + callStack(guiState) + "\n";
    for (size_t i = 0; i < threadStates.size(); ++i)
        text += "Thread#" + std::to_string(i) + " call stack: " + callStack(threadStates[i]) + "\n";
    QLOG(0) << text;
}

void GameLuaMachine::startNewGameSession(std::string scenarioName, std::string scenarioOptions) {
    QLOG(0) << "startNewGameSession";
    guardedStep(QNL_HERE, "GameLuaMachine.startNewGameSession", [&] {
        QLOG(0) << "Lua: reset";
        destroy();
        init();
        QLOG(0) << "Lua: init binding";
        initBindings();
        QLOG(0) << "Lua: init udata";
        initUdataRegistry();
        try {
            QLOG(0) << "Lua: set mod list";
            mods.clear();
            for (ModInfo& mod : getEnabledMods()) {
                if (isPlainModId(mod.id))
                    mods.push_back(std::move(mod));
                else
                    QLOG(0) << "Skipped mod id that is no folder name: " << mod.id;
            }
            for (const std::string& id : extraMods)
                mods.emplace_back(id);
            extraMods.clear();
            if (Game::instance().getGameInfo().startGameInfo.gameType == GAMETYPE_TUTORIAL)
                mods.clear();
            lua_newtable(L_);
            for (size_t i = 0; i < mods.size(); ++i) {
                lua_pushstring(L_, mods[i].id.c_str());
                lua_rawseti(L_, -2, static_cast<int>(i + 1));
            }
            protectedSetGlobal(L_, "MOD_NAMES");

            QLOG(0) << "Lua: set mod options";
            lua_newtable(L_);
            for (const ModInfo& mod : mods) {
                const std::string key = "ModOptions_" + mod.id;
                std::string text = UserSettings::getValue(key, "ABSENT");
                if (text == "ABSENT") {
                    std::vector<ModOption> options;
                    std::string error;
                    const bool loaded = loadModOptions(false, error, mod.id, L_, options);
                    text = loaded ? modOptionsToString(options) : "{}";
                    // A mod without an options file has none; any other failure is the modder's.
                    if (!loaded && FSUtils::isFile(utf8ToWide("mods/" + mod.id + "/options.lua"))) {
                        QLOG(0) << "Mod options of [" << mod.id << "] not loaded, {} is used: " << error;
                    }
                    UserSettings::setValue(key, text);
                }
                lua_pushstring(L_, text.c_str());
                lua_setfield(L_, -2, mod.id.c_str());
            }
            protectedSetGlobal(L_, "MOD_OPTIONS");

            QLOG(0) << "Lua: set globals";
            setGlobalString("SCENARIO_NAME", scenarioName);
            setGlobalString("SCENARIO_OPTIONS", scenarioOptions);
            setGlobalString("TRANSFER_DATA", Game::instance().getGameInfo().transferData);
            if (debugMode)
                setGlobalString("DEBUG", "TRUE");
            if (consoleEnabled)
                setGlobalString("CONSOLE", "TRUE");

            QLOG(0) << "Lua: execute main script";
            if (luaL_loadstring(L_, "require 'scripts/main'") != 0 || lua_pcall(L_, 0, LUA_MULTRET, 0) != 0) {
                const char* message = lua_tostring(L_, -1);
                QLOG_STOP << (message ? message : "");
            }
            lua_settop(L_, 0);

            QLOG(0) << "Lua: init threads";
            SYSTEM_INFO system{};
            GetSystemInfo(&system);
            const unsigned n = processorCountOverride ? processorCountOverride : system.dwNumberOfProcessors;
            lua_newtable(L_);
            for (unsigned i = 0; i <= n; ++i) {
                lua_pushinteger(L_, static_cast<lua_Integer>(i));
                threadStates.push_back(lua_newthread(L_));
                lua_pushvalue(L_, -1);
                threadStateRefs_.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
                lua_settable(L_, -3);
            }
            protectedSetGlobal(L_, "_threads");

            QLOG(0) << "Lua: update game config";
            GameConfig::getInstance()->updateGameConfigs(L_);
            Game::instance().reset();
        } catch (const std::exception& e) {
            dumpCallStacks();
            QLOG_STOP << "GameLuaMachine::startNewGameSession: " << e.what();
        } catch (...) {
            dumpCallStacks();
            QLOG_STOP << "GameLuaMachine::startNewGameSession";
        }
    });
    QLOG(0) << "startNewGameSession done";
}

void GameLuaMachine::initBindings() {
    guardedStep(QNL_HERE, "GameLuaMachine.initBindings", [&] {
        guardedStep(QNL_HERE, "GameLuaMachine.initBindings(cegui)", [&] {
            std::unique_lock<std::mutex> lock(guiRequestMutex);
            guiRequest = this;
            guiRequestCondition.wait(lock, [] { return guiRequest == nullptr; });
        });
        guardedStep(QNL_HERE, "GameLuaMachine.initBindings(ENGINE)", [&] { tolua_ENGINE_open(L_); });
        guardedStep(QNL_HERE, "GameLuaMachine.initBindings(BKM)", [&] {
            tolua_BKM_open(L_);
            registerCopyCollectors(L_);
            installPivotLockRelease(L_);
        });
    });
}

void GameLuaMachine::update(float gameStep, float frameTime) {
    guardedStep(QNL_HERE, "GameLuaMachine.update", [&] {
        protectedGetGlobal(L_, "toggleDebugRequired");
        const bool toggle = !lua_isnil(L_, -1);
        lua_pop(L_, 1);
        if (toggle) {
            guardedStep(QNL_HERE, "GameLuaMachine.update(debug)", [&] {
                debugMode = !debugMode;
                protectedGetGlobal(L_, debugMode ? "startDebug" : "stopDebug");
                protectedCall(L_, 0, 0);
                lua_pushnil(L_);
                protectedSetGlobal(L_, "toggleDebugRequired");
            });
        }
        lua_settop(L_, 0);
        guardedStep(QNL_HERE, "GameLuaMachine.update(theUpdateManager)",
                    [&] { protectedGetGlobal(L_, "theUpdateManager"); });
        guardedStep(QNL_HERE, "GameLuaMachine.update(main)", [&] {
            if (lua_istable(L_, -1)) {
                protectedGetField(L_, -1, "update");
                lua_pushvalue(L_, -2);
                lua_pushnumber(L_, gameStep);
                lua_pushnumber(L_, frameTime);
                protectedCall(L_, 3, 0);
                lua_settop(L_, 0);
            }
        });
        lua_settop(L_, 0);
    });
}

namespace {

// Pushes theSaveManager's method below the manager; false (nothing pushed) when the scripts
// have no save manager.
bool pushSaveManagerMethod(lua_State* L, const char* method) {
    protectedGetGlobal(L, "theSaveManager");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        QLOG(2) << "theSaveManager is not defined";
        return false;
    }
    protectedGetField(L, -1, method);
    lua_insert(L, -2);
    return true;
}

} // namespace

std::map<std::string, std::string> GameLuaMachine::callSave() {
    if (!pushSaveManagerMethod(L_, "save"))
        return {};
    protectedCall(L_, 1, 1);
    LuaStackValue result(L_);
    return result.toStringMap();
}

void GameLuaMachine::callLoad(const std::map<std::string, std::string>& data) {
    if (!pushSaveManagerMethod(L_, "load"))
        return;
    pushStringMap(L_, data);
    protectedCall(L_, 2, 0);
}

} // namespace QNL
