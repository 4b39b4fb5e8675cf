#include "game/script/BindingConversions.h"

#include <engine/lua/LuaStackValue.h>
#include <engine/scene/BrushHandle.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/render/RenderTargets.h>
#include <game/world/Game.h>
#include <game/ui/WindowGame.h>

#include <lua.hpp>
#include <tolua++.h>

namespace QNL {

namespace bindingconversions {

template <class T> int deleteCopy(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

template <class T> void setCollector(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, deleteCopy<T>);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace bindingconversions

void registerCopyCollectors(lua_State* L) {
    bindingconversions::setCollector<SelectedObjectType>(L, "SelectedObjectType");
    bindingconversions::setCollector<RES_SOURCE_DESTROY_ANIMATION>(L, "RES_SOURCE_DESTROY_ANIMATION");
    bindingconversions::setCollector<std::wstring>(L, "std::wstring");
}

void pushObjectUID(lua_State* L, ObjectUID id) {
    if (id == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(id));
}

ObjectUID toObjectUID(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return 0;
    // Lua's own integer conversion is undefined for NaN and numbers beyond 64 bits: no object.
    const lua_Number value = lua_tonumber(L, index);
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<ObjectUID>(static_cast<long long>(value));
}

void pushFloatArray(lua_State* L, const std::vector<float>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void releaseLuaOwnership(lua_State* L, void* object) {
    if (!object)
        return;
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

namespace bindingconversions {

int collectBrushHandle(lua_State* L) {
    delete static_cast<BrushHandle*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

} // namespace bindingconversions

void pushOwnedBrushHandle(lua_State* L, const BrushHandle& brush) {
    tolua_pushusertype(L, new BrushHandle(brush), "BrushHandle");
    tolua_register_gc(L, lua_gettop(L));
    // The type has no class table; its metatable still needs the collector that deletes.
    if (lua_getmetatable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, bindingconversions::collectBrushHandle);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

SunParams& getSunParams() {
    return sunParams;
}

ObjectUID windowGameObjectUID(const WindowGame* window) {
    return window ? window->getObjectUID() : 0;
}

} // namespace QNL

namespace {

template <class Map>
void pushCountMap(lua_State* L, const Map& values) {
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& [name, count] : values) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, static_cast<lua_Number>(count));
        lua_rawset(L, -3);
    }
}

} // namespace

void tolua_pushstringarray(lua_State* L, const std::vector<std::string>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushlstring(L, values[i].data(), values[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void tolua_pushfloatarray(lua_State* L, const std::vector<float>& values) {
    QNL::pushFloatArray(L, values);
}

void tolua_pushresourcelist(lua_State* L, const QNL::ResourceList& values) {
    pushCountMap(L, values);
}

void tolua_pushreservationlist(lua_State* L, const QNL::ReservationList& values) {
    pushCountMap(L, values);
}

int tolua_isobjectuid(lua_State* L, int lo, int def, tolua_Error* err) {
    const int index = lo < 0 ? lua_gettop(L) + lo + 1 : lo;
    const bool present = index <= lua_gettop(L);
    if ((def && !present) || (present && (lua_isnil(L, index) || lua_isnumber(L, index))))
        return 1;
    err->index = lo;
    err->array = 0;
    err->type = "number";
    return 0;
}

unsigned int tolua_toobjectuid(lua_State* L, int lo, unsigned int def, const char* label) {
    if (lua_gettop(L) < lo)
        return def;
    if (lua_isnil(L, lo))
        return 0;
    return static_cast<unsigned int>(QNL::toBindingInteger<long long>(L, lo, 0, label));
}

void tolua_pushobjectuid(lua_State* L, unsigned int id) {
    QNL::pushObjectUID(L, id);
}
