#include "game/world/Game.h"

#include "game/script/BindingConversions.h"

#include <engine/lua/LuaStackValue.h>
#include <plat/d3dx.h>

#include <lua.hpp>
#include <tolua++.h>

namespace QNL {

namespace {

// A D3DXVECTOR4 copy owned by Lua.
int gameScriptPushColour(lua_State* L, const std::array<float, 4>& colour) {
    pushVector4(L, D3DXVECTOR4(colour[0], colour[1], colour[2], colour[3]));
    return lua_gettop(L);
}

} // namespace

int luaGameGetSelectedObject(const Game* game, lua_State* L) {
    const ObjectUID uid = game->getSelectedObject();
    if (uid == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(uid));
    return lua_gettop(L);
}

int luaGameFsmState(Game* game, lua_State* L) {
    tolua_pushusertype(L, &game->fsmState(), "FSM<int,int>");
    return lua_gettop(L);
}

void luaGameSelectObject(Game* game, int uidIndex, bool, lua_State* L) {
    ObjectUID uid = 0;
    if (uidIndex > 0 && uidIndex <= lua_gettop(L) && lua_isnumber(L, uidIndex))
        uid = toObjectUID(L, uidIndex);
    game->selectObject(uid);
}

int luaGameGetSunColor(const Game* game, lua_State* L) {
    return gameScriptPushColour(L, game->getSunColor());
}

int luaGameGetSkyAmbientColor(const Game* game, lua_State* L) {
    return gameScriptPushColour(L, game->getSkyAmbientColor());
}

int luaGameGetSkyFogColor(const Game* game, lua_State* L) {
    return gameScriptPushColour(L, game->getSkyFogColor());
}

} // namespace QNL
