#include "game/buildings/TransportWay.h"

#include <lua.hpp>

namespace QNL {

namespace {

int pushWayUid(ObjectUID uid, lua_State* L) {
    if (uid == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(uid));
    return lua_gettop(L);
}

} // namespace

int luaTransportWayGetUID(TransportWay* way, lua_State* L) {
    return pushWayUid(way->uid, L);
}

int luaTransportWayGetFrom(TransportWay* way, lua_State* L) {
    return pushWayUid(way->from, L);
}

int luaTransportWayGetTo(TransportWay* way, lua_State* L) {
    return pushWayUid(way->to, L);
}

} // namespace QNL
