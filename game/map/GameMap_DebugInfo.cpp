// The map's debug step and the accessors the frame driver reads.
#include "game/map/GameMap.h"

#include "game/script/GameLuaMachine.h"
#include "game/terrain/CollisionModel.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <lua.hpp>

#include <chrono>

namespace QNL {

void GameMap::printDebugInfo() {
    DebugInfo::printGeneralInfo();
    printLevelInfo();
    QLOG(0) << "\n\tbld remove:" << getBuildingsRemovingCount();
    QLOG(0) << "\n\tcollision:" << CollisionModel::liveCount.load();
}

void logLuaMemoryUsage(std::chrono::milliseconds lockWait) {
    if (!GameLuaMachine::hasInstance())
        return;
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    if (!L)
        return;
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
