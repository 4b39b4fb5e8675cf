// The map's debug step and the accessors the frame driver reads.
#include "game/map/GameMap.h"

#include "game/script/GameLuaMachine.h"
#include "game/terrain/CollisionModel.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <lua.hpp>

namespace QNL {

void GameMap::printDebugInfo() {
    DebugInfo::printGeneralInfo();
    printLevelInfo();
    QLOG(0) << "\n\tbld remove:" << getBuildingsRemovingCount();
    QLOG(0) << "\n\tcollision:" << CollisionModel::liveCount.load();
}

void logLuaMemoryUsage() {
    if (!GameLuaMachine::hasInstance())
        return;
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    if (!L)
        return;
    int kib = 0;
    {
        LuaMutexGuard lock(L);
        kib = lua_gc(L, LUA_GCCOUNT, 0);
    }
    QLOG(0) << "LUA mem [Shared lua: " << kib << " KiB]";
}

} // namespace QNL
