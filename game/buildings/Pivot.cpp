#include "game/buildings/Pivot.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <tolua++.h>

namespace QNL {

bool luaPush(lua_State* L, const Pivot& pivot) {
    LuaMutexGuard lock(L);
    Pivot* copy = new Pivot(pivot);
    tolua_pushusertype(L, copy, "Pivot");
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        delete copy;
        QLOG_STOP << "can't pushusertype";
    }
    tolua_register_gc(L, lua_gettop(L));
    return true;
}

} // namespace QNL
