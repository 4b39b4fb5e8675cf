// Adaptations of Debian's tolua++ runtime; its own functions are renamed at build time.
//
// - The usertype pushers run under the state lock. The runtime stores a new box before it
//   sets the box's metatable; another thread that finds the box in between would crash.
//   A null pointer is pushed as nil without the lock.
// - Class tables accept new fields. The runtime's newindex event of a class table forwards
//   to the newindex event of its metatable's metatable with the same table; for a class
//   whose base has a base of its own (a script class declared over a bound class) that is
//   the same event again, without end. Here a class table stores its new field itself
//   (after the runtime's setters of static variables), and boxes keep the runtime's event.
// - The collection event of a box whose metatable has no entry in "tolua_super" (a box
//   pushed under a "const T" type) does nothing: the runtime's event would index that
//   missing entry as a table.
// - The type checks of arguments and the index and arithmetic events of class metatables
//   hold the state lock for their whole run: the many API calls inside each then take it
//   again on the holding thread, which costs a compare instead of a mutex. Only the
//   runtime's own work runs under it (the index event's variable getters and the operators
//   of the value classes are bound functions that take no other lock). The index event
//   answers a box's method of its own class itself, without the runtime's number test of the
//   key.
// - The usertype check remembers its passes for boxes: per main state, the pairs of a box's
//   metatable and a type name that passed. A pass stays a pass (the runtime never takes back
//   a class's base), and a metatable that passed is a registered class's, which the registry
//   keeps for the life of the state; the name is compared as text too, so a caller's reused
//   buffer never matches a stale pair. Failures and tables are checked by the runtime.
#include <lua.hpp>

#include "luauser.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" {
void brk_unlocked_tolua_pushusertype(lua_State* L, void* value, const char* type);
void brk_unlocked_tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type);
void brk_unlocked_tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type);
void brk_unlocked_tolua_classevents(lua_State* L);
void brk_unlocked_tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                                           const char* type);
struct tolua_Error;
int brk_unlocked_tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int brk_unlocked_tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int brk_unlocked_tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err);
}

namespace {

// Inlined: on the thread that holds the lock already (the usual case inside a script call)
// taking it only counts.
struct StateLock {
    explicit StateLock(lua_State* state) : L(state) { luamutex_lock_inline(L); }
    ~StateLock() { luamutex_unlock_inline(L); }
    lua_State* L;
};

struct TypePass {
    const void* metatable;
    const char* type;
    char name[56];
};

// Direct-mapped: a pair that collides replaces the one before.
struct TypePasses {
    static constexpr unsigned slotBits = 8;
    TypePass slots[1u << slotBits];

    static TypePass& slot(TypePasses& passes, const void* metatable, const char* type) {
        const std::uint64_t key = reinterpret_cast<std::uintptr_t>(metatable) ^
                                  reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull;
        return passes.slots[(key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits)];
    }
};

// Registry key (a light userdata) of the box that holds a state's passes.
const char typePassesKey = 0;

TypePasses* typePassesOf(lua_State* L) {
    return static_cast<TypePasses*>(luamutex_of(L)->runtime);
}

// The metatable of the box at lo; null for any other value and for a box without one.
const void* boxMetatable(lua_State* L, int lo) {
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
        return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    return metatable;
}

bool knownPass(lua_State* L, const void* metatable, const char* type) {
    TypePasses* passes = typePassesOf(L);
    if (!passes)
        return false;
    const TypePass& pass = TypePasses::slot(*passes, metatable, type);
    return pass.metatable == metatable && pass.type == type && std::strcmp(pass.name, type) == 0;
}

void rememberPass(lua_State* L, const void* metatable, const char* type) {
    const std::size_t length = std::strlen(type);
    if (length >= sizeof(TypePass::name))
        return;
    TypePasses* passes = typePassesOf(L);
    if (!passes) {
        lua_pushlightuserdata(L, const_cast<char*>(&typePassesKey));
        passes = static_cast<TypePasses*>(lua_newuserdata(L, sizeof(TypePasses)));
        std::memset(passes, 0, sizeof(TypePasses));
        lua_rawset(L, LUA_REGISTRYINDEX);
        luamutex_of(L)->runtime = passes;
    }
    TypePass& pass = TypePasses::slot(*passes, metatable, type);
    pass.metatable = metatable;
    pass.type = type;
    std::memcpy(pass.name, type, length + 1);
}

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

// The runtime's push of an address it has a box for reads the supertypes table of the box's
// class, and without one (the const form of a type named without a class table, such as a
// "const std::set<uint32_t>" result) works on the wrong stack slots. Every class a box is
// pushed under gets one, empty when the class has no supertypes.
void ensureSupertypes(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_super");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, -2);
            const bool known = lua_istable(L, -1);
            lua_pop(L, 1);
            if (!known) {
                lua_pushvalue(L, -2);
                lua_newtable(L);
                lua_rawset(L, -3);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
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

// A class event of the runtime (upvalue 1) run under the state lock.
int lockedEvent(lua_State* L) {
    const lua_CFunction event = lua_tocfunction(L, lua_upvalueindex(1));
    StateLock lock(L);
    return event(L);
}

// A key Lua never reads as a number: a name that starts with an underscore or with a letter
// other than the first ones of "inf" and "nan".
bool plainName(const char* key) {
    const char c = key[0];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c == '_' || (letter && c != 'i' && c != 'I' && c != 'n' && c != 'N');
}

// __index of class metatables: the runtime's event (upvalue 1) under the state lock, with its
// most common case first. For a box without a peer and a plain name the event looks the name
// up raw in the box's metatable first; what it finds there is the answer.
int classIndex(lua_State* L) {
    StateLock lock(L);
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING && plainName(lua_tostring(L, 2))) {
        lua_getfenv(L, 1);
        const bool peer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
        if (!peer && lua_getmetatable(L, 1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 2);
        }
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// Wraps the metatable's (at the top) event of that name in wrapper, when it is a C function
// not wrapped yet (the runtime sets the events of a metatable again when a class is registered).
void lockEvent(lua_State* L, const char* name, lua_CFunction wrapper = lockedEvent) {
    lua_pushstring(L, name);
    lua_pushstring(L, name);
    lua_rawget(L, -3);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushcclosure(L, wrapper, 1);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 2);
    }
}

} // namespace

extern "C" {

void tolua_classevents(lua_State* L) {
    brk_unlocked_tolua_classevents(L);
    lockEvent(L, "__index", classIndex);
    for (const char* name : {"__add", "__sub", "__mul", "__div"})
        lockEvent(L, name);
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

int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    StateLock lock(L);
    const void* metatable = boxMetatable(L, lo);
    if (metatable && knownPass(L, metatable, type))
        return 1;
    const int passed = brk_unlocked_tolua_isusertype(L, lo, type, def, err);
    if (passed && metatable)
        rememberPass(L, metatable, type);
    return passed;
}

int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    StateLock lock(L);
    return brk_unlocked_tolua_isusertable(L, lo, type, def, err);
}

int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err) {
    StateLock lock(L);
    return brk_unlocked_tolua_isvaluenil(L, lo, err);
}

// A null pointer is pushed as nil and never reaches the cache of boxes: no lock.
void tolua_pushusertype(lua_State* L, void* value, const char* type) {
    if (!value) {
        lua_pushnil(L);
        return;
    }
    StateLock lock(L);
    ensureSupertypes(L, type);
    brk_unlocked_tolua_pushusertype(L, value, type);
}

void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type) {
    if (!value) {
        lua_pushnil(L);
        return;
    }
    StateLock lock(L);
    ensureSupertypes(L, type);
    brk_unlocked_tolua_pushusertype_and_takeownership(L, value, type);
}

void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type) {
    if (!v) {
        brk_unlocked_tolua_pushfieldusertype(L, lo, index, v, type);
        return;
    }
    StateLock lock(L);
    ensureSupertypes(L, type);
    brk_unlocked_tolua_pushfieldusertype(L, lo, index, v, type);
}

void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v, const char* type) {
    if (!v) {
        brk_unlocked_tolua_pushfieldusertype_and_takeownership(L, lo, index, v, type);
        return;
    }
    StateLock lock(L);
    ensureSupertypes(L, type);
    brk_unlocked_tolua_pushfieldusertype_and_takeownership(L, lo, index, v, type);
}

} // extern "C"
