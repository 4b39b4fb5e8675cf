// Adaptations of Debian's tolua++ runtime; its own functions are renamed at build time.
//
// - The usertype pushers run under the state lock. The runtime stores a new box before it
//   sets the box's metatable; another thread that finds the box in between would crash.
// - Class tables accept new fields. The runtime's newindex event of a class table forwards
//   to the newindex event of its metatable's metatable with the same table; for a class
//   whose base has a base of its own (a script class declared over a bound class) that is
//   the same event again, without end. Here a class table stores its new field itself
//   (after the runtime's setters of static variables), and boxes keep the runtime's event.
// - The collection event of a box whose metatable has no entry in "tolua_super" (a box
//   pushed under a "const T" type) does nothing: the runtime's event would index that
//   missing entry as a table.
#include <lua.hpp>

extern "C" {
void luamutex_lock_ex(lua_State* L);
void luamutex_unlock_ex(lua_State* L);
void brk_unlocked_tolua_pushusertype(lua_State* L, void* value, const char* type);
void brk_unlocked_tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type);
void brk_unlocked_tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type);
void brk_unlocked_tolua_classevents(lua_State* L);
void brk_unlocked_tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                                           const char* type);
}

namespace {

struct StateLock {
    explicit StateLock(lua_State* state) : L(state) { luamutex_lock_ex(L); }
    ~StateLock() { luamutex_unlock_ex(L); }
    lua_State* L;
};

// __newindex of class metatables; upvalue 1 is the runtime's own event.
int classNewIndex(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    lua_settop(L, 3);
    if (lua_getmetatable(L, 1)) {
        lua_pushstring(L, ".set");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
        }
        lua_settop(L, 3);
    }
    lua_rawset(L, 1);
    return 0;
}

// __gc of class metatables; upvalue 1 is the runtime's own event.
int classGc(lua_State* L) {
    if (lua_getmetatable(L, 1)) {
        bool known = false;
        lua_pushstring(L, "tolua_super");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, -2);
            known = lua_istable(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        if (!known)
            return 0;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

} // namespace

extern "C" {

void tolua_classevents(lua_State* L) {
    brk_unlocked_tolua_classevents(L);
    lua_pushstring(L, "__newindex");
    lua_pushstring(L, "__newindex");
    lua_rawget(L, -3);
    lua_pushcclosure(L, classNewIndex, 1);
    lua_rawset(L, -3);
    lua_pushstring(L, "__gc");
    lua_pushstring(L, "__gc");
    lua_rawget(L, -3);
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, classGc, 1);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 2);
    }
}

void tolua_pushusertype(lua_State* L, void* value, const char* type) {
    StateLock lock(L);
    brk_unlocked_tolua_pushusertype(L, value, type);
}

void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type) {
    StateLock lock(L);
    brk_unlocked_tolua_pushusertype_and_takeownership(L, value, type);
}

void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type) {
    StateLock lock(L);
    brk_unlocked_tolua_pushfieldusertype(L, lo, index, v, type);
}

void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v, const char* type) {
    StateLock lock(L);
    brk_unlocked_tolua_pushfieldusertype_and_takeownership(L, lo, index, v, type);
}

} // extern "C"
