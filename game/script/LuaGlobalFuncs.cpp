#include "game/script/LuaGlobalFuncs.h"

#include "game/app/Brackenmoor.h"
#include "game/config/GameConfig.h"
#include "game/script/CheckedCalls.h"
#include "game/script/GameLuaMachine.h"
#include "game/config/LanguageManager.h"
#include "game/world/ResourceStorage.h"
#include "game/script/ShareToScripts.h"
#include "game/app/SoundEngine.h"
#include "game/store/StorePlatform.h"
#include "game/store/StoreStatistics.h"

#include <engine/gui/GUIManager.h>
#include <engine/lua/ILuaClass.h>
#include <engine/core/Log.h>
#include <engine/lua/LuaObjectBase.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/Window.h>
#include <CEGUI/widgets/Spinner.h>
#include <tolua++.h>

#include <chrono>
#include <cstring>
#include <string>

namespace QNL {

namespace {

uint64_t steadyNanoseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The native pointer of a script object of the class (or its const form) or one derived from
// it; null for any other value, also for a box of another class or a stamp.
void* boxedPointer(lua_State* L, int index, const char* className) {
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    tolua_Error error;
    const std::string constName = std::string("const ") + className;
    if (!tolua_isusertype(L, index, className, 0, &error) &&
        !tolua_isusertype(L, index, constName.c_str(), 0, &error))
        return nullptr;
    return *static_cast<void**>(lua_touserdata(L, index));
}

CEGUI::Spinner* spinnerArgument(lua_State* L, const char* function) {
    auto* spinner = static_cast<CEGUI::Spinner*>(boxedPointer(L, 1, "CEGUI::Spinner"));
    if (!spinner)
        luaL_error(L, "%s: a spinner expected", function);
    return spinner;
}

int getMainLayer(lua_State* L) {
    CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("script");
    if (layer)
        tolua_pushusertype(L, layer, "CEGUI::Window");
    else
        lua_pushnil(L);
    return 1;
}

int isWindowActive(lua_State* L) {
    if (auto* window = static_cast<CEGUI::Window*>(boxedPointer(L, 1, "CEGUI::Window"))) {
        try {
            lua_pushboolean(L, window->isActive());
            return 1;
        } catch (...) {
        }
    }
    QLOG(1) << "window->isActive() cause unknown error";
    lua_pushboolean(L, false);
    return 1;
}

int getCurrentLanguage(lua_State* L) {
    lua_pushstring(L, LanguageManager::getInstance()->locale.c_str());
    return 1;
}

int loadLocalizationFile(lua_State* L) {
    // The last three arguments; with fewer the names would come from below the call.
    if (lua_gettop(L) < 3)
        return luaL_error(L, "loadLocalizationFile: a file name, a folder and a key prefix expected");
    const std::string file = lua_tostring(L, -3) ? lua_tostring(L, -3) : "";
    const std::string folder = lua_tostring(L, -2) ? lua_tostring(L, -2) : "";
    const std::string prefix = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 3);
    const std::string path = luaGetAbsPath(file, folder, L);
    LanguageManager::getInstance()->loadFile(utf8ToWide(path), utf8ToWide(prefix));
    return 0;
}

int dumpAllStacks(lua_State*) {
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    machine->dumpValueStacks();
    machine->dumpCallStacks();
    return 0;
}

int resetAllAchievements(lua_State*) {
    StoreStatistics::getInstance();
    StorePlatform::getInstance()->resetAllStats();
    return 0;
}

int getTimeStamp(lua_State* L) {
    auto* stamp = static_cast<uint64_t*>(lua_newuserdata(L, sizeof(uint64_t)));
    *stamp = steadyNanoseconds();
    return 1;
}

int getElapsedTime(lua_State* L) {
    const uint64_t now = steadyNanoseconds();
    // A stamp is a bare userdata of 8 bytes; a shorter one or an object box is none.
    const bool userdata = lua_type(L, -1) == LUA_TUSERDATA;
    const bool boxed = userdata && lua_getmetatable(L, -1);
    const bool stamp = userdata && !boxed && lua_objlen(L, -1) >= sizeof(uint64_t);
    if (userdata && !stamp)
        return luaL_error(L, "getElapsedTime: a stamp of getTimeStamp expected");
    uint64_t then = now;
    if (stamp)
        std::memcpy(&then, lua_touserdata(L, -1), sizeof then);
    const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
    lua_pushinteger(L, elapsed);
    return 1;
}

// object, slot, value: stores value in object.luaCacheValues[slot], making the table when
// the field is nil.
int storeCachedValue(lua_State* L) {
    lua_getfield(L, 1, "luaCacheValues");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, 1, "luaCacheValues");
    }
    if (!lua_istable(L, -1))
        return luaL_error(L, "getLuaCachedValue: the field luaCacheValues of the object holds no table");
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

// One computation per object and slot, and no deadlock when compute asks for a cached value
// itself or changes the storage: the state lock (recursive) is held for the whole request,
// which keeps the requests of all threads apart, while the slot's lock is held only to read
// or write the flag, never while a script runs. The flag is raised before compute runs: a
// change of the storage meanwhile lowers it, and the value is then returned but not kept. A
// request for the slot being computed, from inside compute, answers the value stored before.
// A request that fails (a memory error, which the error handler never sees, or a failed
// store) lowers the flag and raises the error to the caller.
int getLuaCachedValue(lua_State* L) {
    auto* object = static_cast<ILuaClass*>(boxedPointer(L, 1, "ILuaClass"));
    auto* storage = dynamic_cast<ResourceStorage*>(object);
    // Checked as a number first: converting NaN or a huge number to an integer is undefined.
    const lua_Number slotNumber = lua_tonumber(L, 2);
    const bool slotValid = slotNumber > -1.0 && slotNumber < 3.0;
    const int slot = slotValid ? static_cast<int>(slotNumber) : -1;
    if (!storage || !slotValid)
        return luaL_error(L, "getLuaCachedValue: an object with a resource storage and a slot 0 to 2 expected");
    // Without its function the call would run another argument, or the object itself.
    if (lua_gettop(L) != 3 || !lua_isfunction(L, 3))
        return luaL_error(L,
                          "getLuaCachedValue: a function to compute the value as the last of three arguments expected");
    LuaMutexGuard stateLock(L);
    bool filled = false;
    {
        std::lock_guard<std::mutex> lock(storage->cacheLock(slot));
        filled = storage->luaCacheFilled[slot];
        storage->luaCacheFilled[slot] = true;
    }
    if (filled) {
        lua_settop(L, 1);
        lua_getfield(L, 1, "luaCacheValues");
        if (lua_istable(L, -1))
            lua_rawgeti(L, -1, slot);
        else
            lua_pushnil(L);
        return 1;
    }
    lua_remove(L, 2);                                  // object, compute
    lua_pushvalue(L, 1);                               // object, compute, object
    lua_pushcfunction(L, &LuaMachine::luaErrorHandler);
    lua_insert(L, -3);                                 // object, handler, compute, object
    int status = doLuaCall(L, "<getLuaCachedValue>", 1); // object, result
    if (status == 0) {
        lua_pushcfunction(L, storeCachedValue);
        lua_pushvalue(L, 1);
        lua_pushinteger(L, slot);
        lua_pushvalue(L, -4);
        status = lua_pcall(L, 3, 0, 0);                // object, result[, error]
    }
    if (status != 0) {
        {
            std::lock_guard<std::mutex> lock(storage->cacheLock(slot));
            storage->luaCacheFilled[slot] = false;
        }
        return lua_error(L);
    }
    return 1;
}

int getTips(lua_State* L) {
    const std::vector<Tip> tips = GameConfig::getInstance()->tips;
    lua_newtable(L);
    int i = 1;
    for (const Tip& tip : tips) {
        lua_newtable(L);
        lua_pushstring(L, tip.icon.c_str());
        lua_setfield(L, -2, "icon");
        lua_pushstring(L, tip.text.c_str());
        lua_setfield(L, -2, "text");
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

int getSpinnerCurrentValueDouble(lua_State* L) {
    CEGUI::Spinner* spinner = spinnerArgument(L, "getSpinnerCurrentValueDouble");
    lua_pushnumber(L, spinner->getCurrentValue());
    return 1;
}

int setSpinnerMaxValueDouble(lua_State* L) {
    CEGUI::Spinner* spinner = spinnerArgument(L, "setSpinnerMaxValueDouble");
    spinner->setMaximumValue(lua_tonumber(L, 2));
    return 0;
}

} // namespace

void playSound2D(const std::string& fileName) {
    SoundEngine* engine = SoundEngine::getInstance();
    if (!engine->hasDevice() || fileName.empty())
        return;
    irrklang::ISound* sound = engine->play2D(fileName, false, true);
    if (!sound)
        return;
    sound->setVolume(soundVolume);
    sound->setIsPaused(false);
    engine->addPlayingSound(sound);
}

void registerGameGlobals(lua_State* L) {
    lua_register(L, "getMainLayer", getMainLayer);
    lua_register(L, "isWindowActive", isWindowActive);
    lua_register(L, "getCurrentLanguage", getCurrentLanguage);
    lua_register(L, "loadLocalizationFile", loadLocalizationFile);
    lua_register(L, "dumpAllStacks", dumpAllStacks);
    lua_register(L, "resetAllAchievements", resetAllAchievements);
    lua_register(L, "getTimeStamp", getTimeStamp);
    lua_register(L, "getElapsedTime", getElapsedTime);
    lua_register(L, "getLuaCachedValue", getLuaCachedValue);
    lua_register(L, "getTips", getTips);
    lua_register(L, "getSpinnerCurrentValueDouble", getSpinnerCurrentValueDouble);
    lua_register(L, "setSpinnerMaxValueDouble", setSpinnerMaxValueDouble);
}

} // namespace QNL
