// Helpers of the game script tests: script files written by the test, and a session start
// on a level thread while this thread serves the GUI request like the frame driver.
#pragma once

#include <game/script/GameLuaMachine.h>
#include <engine/lua/LuaMachine.h>

#include <gtest/gtest.h>
#include <tolua++.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "plat/testing/copies.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/TestFiles.h"

namespace QNL::test {

using testsupport::writeFile;

using testsupport::readFile;

// The count the main script state's global table "calls" holds under the key; 0 without one.
inline int scriptCallCount(const std::string& key) {
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    lua_getglobal(L, "calls");
    int n = 0;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, key.c_str());
        n = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
}

// The shipped cfg tables and configuration scripts, linked into the working folder; every
// session start reads the configuration tables and the game configuration reads the cfg tables.
inline void useShippedConfig() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(BRK_SOURCE_DIR) / "data";
    fs::create_directories("scripts");
    // Links left by another checkout may point at a folder that is gone: make them again.
    for (const char* item : {"cfg", "scripts/gameconfig", "scripts/gameconfig.lua"})
        if (fs::is_symlink(fs::symlink_status(item)))
            fs::remove(item);
    for (const char* item : {"cfg", "scripts/gameconfig"})
        if (!fs::exists(item))
            plat::testing::linkToCopy(data / item, item);
    if (!fs::exists("scripts/gameconfig.lua"))
        plat::testing::linkToCopy(data / "scripts/gameconfig.lua", "scripts/gameconfig.lua");
}

// The shipped building, citizen and animal script classes, the level scripts and the
// buildings' prefab descriptions, linked into the working folder beside the configuration; a
// script loads them with require 'scripts/buildings' and require 'scripts/citizens'. The
// built characters of the shipped human kinds go into "anim": a new citizen takes one.
inline void useShippedBuildingScripts() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(BRK_SOURCE_DIR) / "data";
    useShippedConfig();
    fs::create_directories("models");
    for (const char* item : {"scripts/buildings", "scripts/buildings.lua", "models/buildings", "scripts/citizens",
                             "scripts/citizens.lua", "scripts/classmask.lua", "scripts/animals.lua", "scripts/level",
                             "scripts/level.lua", "scripts/buildmenu.lua", "scripts/firstperson.lua",
                             "scripts/cornerwindow.lua", "scripts/buildingwindow.lua", "scripts/savemanager.lua"})
        if (fs::is_symlink(fs::symlink_status(item)))
            fs::remove(item);
    plat::testing::linkToCopy(data / "scripts/buildings", "scripts/buildings");
    plat::testing::linkToCopy(data / "models/buildings", "models/buildings");
    plat::testing::linkToCopy(data / "scripts/buildings.lua", "scripts/buildings.lua");
    plat::testing::linkToCopy(data / "scripts/citizens", "scripts/citizens");
    plat::testing::linkToCopy(data / "scripts/citizens.lua", "scripts/citizens.lua");
    plat::testing::linkToCopy(data / "scripts/classmask.lua", "scripts/classmask.lua");
    // The rest of what the shipped main script requires: the scripts' save parts, the animal
    // classes, the level scripts, the build menu, the citizen and building windows.
    plat::testing::linkToCopy(data / "scripts/savemanager.lua", "scripts/savemanager.lua");
    plat::testing::linkToCopy(data / "scripts/animals.lua", "scripts/animals.lua");
    plat::testing::linkToCopy(data / "scripts/buildmenu.lua", "scripts/buildmenu.lua");
    plat::testing::linkToCopy(data / "scripts/firstperson.lua", "scripts/firstperson.lua");
    plat::testing::linkToCopy(data / "scripts/cornerwindow.lua", "scripts/cornerwindow.lua");
    plat::testing::linkToCopy(data / "scripts/buildingwindow.lua", "scripts/buildingwindow.lua");
    plat::testing::linkToCopy(data / "scripts/level", "scripts/level");
    plat::testing::linkToCopy(data / "scripts/level.lua", "scripts/level.lua");
    for (const char* skeleton : {"man", "woman", "viking"})
        testsupport::copyBuiltCharacter(skeleton);
}

// Adds the shipped configuration tables to the test's main script.
inline void addShippedConfigToMainScript() {
    useShippedConfig();
    const std::string line = "\nrequire 'scripts/gameconfig'\n";
    const std::string text = readFile("scripts/main.lua");
    if (text.find(line) == std::string::npos)
        std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app) << line;
}

// Runs startNewGameSession on its own thread and serves the main-thread requests here.
inline void startSession(GameLuaMachine& machine, const std::string& scenario = "",
                         const std::string& options = "{}") {
    addShippedConfigToMainScript();
    bool done = false;
    std::thread level([&] {
        machine.startNewGameSession(scenario, options);
        std::lock_guard<std::mutex> lock(GameLuaMachine::guiRequestMutex);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        GameLuaMachine::serviceMainThreadRequest();
        {
            std::lock_guard<std::mutex> lock(GameLuaMachine::guiRequestMutex);
            if (done)
                break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::yield();
    }
    level.join();
}

// A bound object as a global of the session's main state.
inline void setScriptGlobal(const char* name, void* object, const char* type) {
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    tolua_pushusertype(L, object, type);
    lua_setglobal(L, name);
}

// Runs a chunk on the session's main state (or on the script thread L), holding the state
// lock: its first result as text, or "error: <message>".
inline std::string scriptResultText(const std::string& code, lua_State* L = nullptr) {
    if (!L)
        L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    if (luaL_dostring(L, code.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, 0);
        return "error: " + message;
    }
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "";
    lua_settop(L, 0);
    return result;
}

// Waits for two script threads that a lock cycle would deadlock. Deadlocked threads cannot be
// joined: the program ends with the failure.
inline void expectBothFinish(const std::future<void>& first, const std::future<void>& second) {
    constexpr std::chrono::seconds patience{60};
    if (first.wait_for(patience) != std::future_status::ready ||
        second.wait_for(patience) != std::future_status::ready) {
        ADD_FAILURE() << "the two script threads deadlocked";
        std::fflush(stdout);
        std::_Exit(1);
    }
}

// Runs a chunk on the script thread L holding the state lock over the whole call, as the
// game's updates do. The lock is tried first and `tried` set, so that the other thread of a
// deadlock test goes on once it is known whether this one holds the lock.
inline std::string scriptResultUnderStateLock(const std::string& code, lua_State* L, std::promise<void>& tried) {
    const bool taken = luamutex_trylock_ex(L) != 0;
    tried.set_value();
    if (!taken)
        luamutex_lock_ex(L);
    std::string result = scriptResultText(code, L);
    luamutex_unlock_ex(L);
    return result;
}

// The script function "rendezvous" of the deadlock tests: its first call after `inside` is set
// tells the test that the script runs (inside), then waits until the other thread has tried
// the state lock (tried).
struct ScriptRendezvous {
    static inline std::promise<void>* inside = nullptr;
    static inline std::shared_future<void> tried;

    static int call(lua_State*) {
        if (std::promise<void>* running = inside) {
            inside = nullptr;
            running->set_value();
            tried.wait();
        }
        return 0;
    }
};

// The two threads of a deadlock test: `work` on one and, once it has met ScriptRendezvous, the
// chunk `code` on a script thread holding the state lock over the whole call. The chunk's
// result, once both have finished.
inline std::string workAndChunkUnderStateLock(const std::function<void()>& work, const std::string& code) {
    std::promise<void> inside, tried, workDone, chunkDone;
    std::future<void> insideSeen = inside.get_future(), workFinished = workDone.get_future(),
                      chunkFinished = chunkDone.get_future();
    ScriptRendezvous::tried = tried.get_future().share();
    ScriptRendezvous::inside = &inside;
    std::string result;
    std::thread worker([&] {
        work();
        workDone.set_value();
    });
    std::thread script([&] {
        lua_State* own = GameLuaMachine::getInstance()->getCurrentState();
        insideSeen.wait();
        result = scriptResultUnderStateLock(code, own, tried);
        chunkDone.set_value();
    });
    expectBothFinish(workFinished, chunkFinished);
    worker.join();
    script.join();
    return result;
}

} // namespace QNL::test
