// The game's script machine: the one Lua state of a session with a script thread per worker
// of the task manager and one for the GUI library's script module; the session start, the
// per-frame script update, the scripts' save data and stack dumps of every script thread.
#pragma once

#include "game/store/ModInfo.h"

#include <engine/lua/LuaMachine.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QNL {

class GameLuaMachine : public LuaMachine {
public:
    static GameLuaMachine* getInstance();
    static void destroyInstance();
    static bool hasInstance();

    GameLuaMachine();
    ~GameLuaMachine() override;

    void destroy() override;
    void registerGlobals(lua_State* L) override;
    void initUdataRegistry() override;

    // The state for the calling thread: a worker's own script thread (the main state while
    // debugMode is set); any other thread gets a script thread of its own, made on its first
    // call, so no two threads ever share a stack. Null while no state is open.
    lua_State* getCurrentState() const;
    // Whether the thread is the main state or one of the machine's script threads (the GUI's,
    // a worker's or another thread's own), which only native code may run.
    bool isMachineThread(const lua_State* thread) const;

    // Main thread: runs a pending request for the GUI script module.
    static void serviceMainThreadRequest();
    void initGuiScriptingModule();
    static void setExtraMods(const std::vector<std::string>& ids);

    std::string getGlobalString(const std::string& name);
    void setGlobalString(const std::string& name, const std::string& value);

    void dumpValueStacks();
    void dumpCallStacks();

    // Resets the state and brings the game's scripts up; never on the main thread.
    void startNewGameSession(std::string scenarioName, std::string scenarioOptions);
    void initBindings();
    // The per-frame script step: game step and frame time in seconds.
    void update(float gameStep, float frameTime);
    std::map<std::string, std::string> callSave();
    void callLoad(const std::map<std::string, std::string>& data);

    bool debugMode = false;
    std::vector<ModInfo> mods;
    lua_State* guiState = nullptr;
    std::vector<lua_State*> threadStates;

    static std::vector<std::string> extraMods;
    static GameLuaMachine* guiRequest;
    static std::mutex guiRequestMutex;
    static std::condition_variable guiRequestCondition;
    // Set by the first call stack dump of the run, which only one of several callers writes.
    static std::atomic<bool> callStacksDumped;
    // The processor count that the session start makes worker threads for (0: ask the system).
    static unsigned processorCountOverride;

private:
    // The calling thread's own script thread, made and kept in the registry on first use.
    lua_State* callerState() const;
    // Registry references that keep the GUI and worker threads alive whatever scripts do
    // with the globals "ceguiThread" and "_threads"; released when the threads are dropped.
    void releaseThreadRefs();

    // Script threads of the threads that are not workers, by native thread; emptied with the
    // state. The mutex is never held while the state lock is taken.
    mutable std::mutex callerStatesMutex_;
    mutable std::map<std::thread::id, lua_State*> callerStates_;

    int guiStateRef_ = LUA_NOREF;
    std::vector<int> threadStateRefs_;
};

} // namespace QNL
