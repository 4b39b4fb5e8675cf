// The map's debug step and the accessors the frame driver reads.
#include "game/map/GameMap.h"

#include "game/app/CrashReporter.h"
#include "game/app/WndFunc.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <lua.hpp>

#include <chrono>

namespace QNL {

void GameMap::printDebugInfo() {
    // The crash report writes the same counters and state.
    if (getLogLevel() == 0) {
        QLOG(0) << crashDiagnosticsText();
    }
    DebugInfo::printGeneralInfo();
    logLuaMemoryUsage(std::chrono::milliseconds(1000));
    if (getLogLevel() == 0) {
        QLOG(0) << "APP mem: " << getAppMemUsage();
    }
}

void logLuaMemoryUsage(std::chrono::milliseconds lockWait) {
    lua_State* L = GameLuaMachine::hasInstance() ? GameLuaMachine::getInstance()->getMainState() : nullptr;
    if (!L) {
        QLOG(0) << "LUA mem [Shared lua: 0 KiB]";
        return;
    }
    // The crash report calls this while the crashed thread waits, perhaps holding the state
    // lock for good.
    if (!lockStateWithin(L, lockWait)) {
        QLOG(0) << "LUA mem [Shared lua: skipped, the script state is locked]";
        return;
    }
    const int kib = lua_gc(L, LUA_GCCOUNT, 0);
    luamutex_unlock_ex(L);
    QLOG(0) << "LUA mem [Shared lua: " << kib << " KiB]";
}

} // namespace QNL
