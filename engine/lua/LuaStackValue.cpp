#include "engine/lua/LuaStackValue.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtils.h"
#include "engine/lua/LuaMachine.h"

#include <tolua++.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace QNL {

LuaStackValue& LuaStackValue::operator=(LuaStackValue&& other) noexcept {
    if (this != &other) {
        release();
        L_ = other.L_;
        other.L_ = nullptr;
    }
    return *this;
}

LuaStackValue::~LuaStackValue() {
    release();
}

void LuaStackValue::release() {
    if (L_) {
        lua_pop(L_, 1);
        L_ = nullptr;
    }
}

int LuaStackValue::toInt(int def) const {
    if (!hasValue() || !lua_isnumber(L_, -1))
        return def;
    // Lua's own integer conversion is undefined for NaN and numbers beyond 64 bits.
    const lua_Number value = lua_tonumber(L_, -1);
    if (std::isnan(value))
        return def;
    // The unsigned range keeps its bits, for the fields read as unsigned.
    if (value > -2147483649.0 && value < 4294967296.0)
        return static_cast<int>(static_cast<int64_t>(value));
    return truncateToInt32(value);
}

float LuaStackValue::toNumber(float def) const {
    if (!hasValue() || !lua_isnumber(L_, -1))
        return def;
    return static_cast<float>(lua_tonumber(L_, -1));
}

bool LuaStackValue::toBool(bool def) const {
    if (!hasValue() || lua_type(L_, -1) != LUA_TBOOLEAN)
        return def;
    return lua_toboolean(L_, -1) != 0;
}

std::string LuaStackValue::toString(const std::string& def) const {
    if (!hasValue() || (lua_type(L_, -1) != LUA_TSTRING && lua_type(L_, -1) != LUA_TNUMBER))
        return def;
    return lua_tostring(L_, -1);
}

namespace {

template <class Accept, class Convert>
void readArray(lua_State* L, Accept accept, Convert convert) {
    if (!lua_istable(L, -1))
        return;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (!accept(L)) {
            lua_pop(L, 1);
            return;
        }
        convert(L);
        lua_pop(L, 1);
    }
}

bool isText(lua_State* L) {
    const int t = lua_type(L, -1);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// Key text without converting the traversal key in place.
std::string keyText(lua_State* L) {
    lua_pushvalue(L, -2);
    const char* s = lua_tostring(L, -1);
    std::string key = s ? s : "";
    lua_pop(L, 1);
    return key;
}

} // namespace

std::vector<float> LuaStackValue::toFloatArray() const {
    std::vector<float> out;
    if (hasValue())
        readArray(L_, isText, [&](lua_State* L) { out.push_back(static_cast<float>(lua_tonumber(L, -1))); });
    return out;
}

std::vector<std::string> LuaStackValue::toStringArray() const {
    std::vector<std::string> out;
    if (hasValue())
        readArray(L_, isText, [&](lua_State* L) { out.emplace_back(lua_tostring(L, -1)); });
    return out;
}

namespace {

// A light pointer, or a box of the binding runtime: a pointer-sized userdata whose metatable
// the runtime registered under a type name. Any other userdata (a bare or a library one) would
// be read as a pointer it does not hold.
bool isObjectBox(lua_State* L) {
    if (lua_islightuserdata(L, -1))
        return true;
    if (lua_type(L, -1) != LUA_TUSERDATA || lua_objlen(L, -1) < sizeof(void*) || !lua_getmetatable(L, -1))
        return false;
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return named;
}

} // namespace

std::vector<void*> LuaStackValue::toObjectArray() const {
    std::vector<void*> out;
    if (hasValue())
        readArray(
            L_, isObjectBox,
            [&](lua_State* L) {
                void** box = static_cast<void**>(lua_touserdata(L, -1));
                out.push_back(lua_islightuserdata(L, -1) ? static_cast<void*>(box) : (box ? *box : nullptr));
            });
    return out;
}

std::map<std::string, std::string> LuaStackValue::toStringMap() const {
    std::map<std::string, std::string> out;
    if (!hasValue() || !lua_istable(L_, -1))
        return out;
    lua_pushnil(L_);
    while (lua_next(L_, -2)) {
        if (isText(L_)) {
            std::string key = keyText(L_);
            lua_pushvalue(L_, -1);
            out[key] = lua_tostring(L_, -1);
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
    }
    return out;
}

std::map<std::string, int32_t> LuaStackValue::toIntMap() const {
    std::map<std::string, int32_t> out;
    if (!hasValue() || !lua_istable(L_, -1))
        return out;
    lua_pushnil(L_);
    while (lua_next(L_, -2)) {
        const int32_t value = lua_type(L_, -1) == LUA_TNUMBER ? truncateToInt32(lua_tonumber(L_, -1)) : 0;
        out[keyText(L_)] = value;
        lua_pop(L_, 1);
    }
    return out;
}

bool luaPush(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return true;
}

bool luaPush(lua_State* L, int32_t value) {
    lua_pushnumber(L, value);
    return true;
}

bool luaPush(lua_State* L, uint32_t value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return true;
}

bool luaPush(lua_State* L, float value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return true;
}

bool luaPush(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return true;
}

bool luaPush(lua_State* L, std::string value) {
    lua_pushstring(L, value.c_str());
    return true;
}

bool luaPush(lua_State* L, const char* value) {
    lua_pushstring(L, value);
    return true;
}

bool pushObjectBox(lua_State* L, const ILuaClass* object) {
    const std::string className = object->getLuaClassName();
    LuaMutexGuard lock(L);
    // The runtime pushes nothing for a class it does not know.
    luaL_getmetatable(L, className.c_str());
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known)
        return false;
    tolua_pushusertype(L, const_cast<void*>(static_cast<const void*>(object)), className.c_str());
    return lua_type(L, -1) == LUA_TUSERDATA;
}

namespace {

// The registry's keys of the table from member boxes to the boxes of their objects and of the
// table from object boxes to the sets of their member boxes; all weak in their keys.
const char memberOwnersKey = 0;
const char memberListsKey = 0;

void newWeakKeyedTable(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "k");
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

// Pushes the registry's table under key, made on first use.
void pushRegistryTable(lua_State* L, const char* key) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    newWeakKeyedTable(L);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Drops the entry of the box at index from the box cache on top when the entry is that box.
void uncacheBox(lua_State* L, int index, void* pointer) {
    if (!lua_istable(L, -1))
        return;
    lua_pushlightuserdata(L, pointer);
    lua_rawget(L, -2);
    const bool cached = lua_rawequal(L, -1, index) != 0;
    lua_pop(L, 1);
    if (cached) {
        lua_pushlightuserdata(L, pointer);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
}

// The box at index holds no object from now on, and a new object at the same address gets a
// box of its own: the box leaves the cache of its class and the runtime's shared one.
void detachBox(lua_State* L, int index) {
    void** box = static_cast<void**>(lua_touserdata(L, index));
    if (!box || !*box)
        return;
    if (lua_getmetatable(L, index)) {
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, -2);
        uncacheBox(L, index, *box);
        lua_pop(L, 2);
    }
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    uncacheBox(L, index, *box);
    lua_pop(L, 1);
    *box = nullptr;
}

} // namespace

void pushMemberUserType(lua_State* L, void* member, const char* type) {
    LuaMutexGuard lock(L);
    tolua_pushusertype(L, member, type);
    // A member at its object's own address shares the object's box.
    if (lua_type(L, -1) != LUA_TUSERDATA || lua_type(L, 1) != LUA_TUSERDATA || lua_rawequal(L, 1, -1))
        return;
    const int memberBox = lua_gettop(L);
    pushRegistryTable(L, &memberOwnersKey);
    lua_pushvalue(L, memberBox);
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    pushRegistryTable(L, &memberListsKey);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newWeakKeyedTable(L);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushvalue(L, memberBox);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 3);
}

namespace {

// Detaches the member boxes of the set on top whose objects lie in [begin, end), every box for
// a null begin, and takes them out of the set.
void detachMemberBoxes(lua_State* L, const void* begin, const void* end) {
    const int set = lua_gettop(L);
    const uintptr_t low = reinterpret_cast<uintptr_t>(begin), high = reinterpret_cast<uintptr_t>(end);
    lua_pushnil(L);
    while (lua_next(L, set)) {
        lua_pop(L, 1);
        const int box = lua_gettop(L);
        void* const* held = static_cast<void* const*>(lua_touserdata(L, box));
        const uintptr_t member = held ? reinterpret_cast<uintptr_t>(*held) : 0;
        if (begin && (member < low || member >= high))
            continue;
        detachBox(L, box);
        // Clearing the current entry keeps the traversal valid.
        lua_pushvalue(L, box);
        lua_pushnil(L);
        lua_rawset(L, set);
    }
}

void releaseMemberBoxesOf(lua_State* L, int ownerIndex, const void* begin, const void* end) {
    LuaMutexGuard lock(L);
    ownerIndex = ownerIndex < 0 ? lua_gettop(L) + 1 + ownerIndex : ownerIndex;
    lua_pushlightuserdata(L, const_cast<char*>(&memberListsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, ownerIndex);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            detachMemberBoxes(L, begin, end);
            if (!begin) {
                lua_pushvalue(L, ownerIndex);
                lua_pushnil(L);
                lua_rawset(L, -4);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace

void releaseMemberBoxes(lua_State* L, int ownerIndex) {
    releaseMemberBoxesOf(L, ownerIndex, nullptr, nullptr);
}

void releaseMemberBoxesIn(lua_State* L, int ownerIndex, const void* begin, const void* end) {
    if (begin != end)
        releaseMemberBoxesOf(L, ownerIndex, begin, end);
}

bool luaPush(lua_State* L, const ILuaClass* object) {
    // No object (a script passed nil for it) reaches the script as nil.
    if (!object) {
        lua_pushnil(L);
        return true;
    }
    if (!pushObjectBox(L, object))
        QLOG_STOP << "can't pushusertype";
    return true;
}

namespace {

template <class V>
bool pushValueCopy(lua_State* L, const V& v, const char* type) {
    LuaMutexGuard lock(L);
    V* copy = new V(v);
    tolua_pushusertype(L, copy, type);
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        delete copy;
        QLOG_STOP << "can't pushusertype";
    }
    tolua_register_gc(L, lua_gettop(L));
    return true;
}

} // namespace

bool pushVector2(lua_State* L, const D3DXVECTOR2& v) {
    return pushValueCopy(L, v, "D3DXVECTOR2");
}

bool pushVector3(lua_State* L, const D3DXVECTOR3& v) {
    return pushValueCopy(L, v, "D3DXVECTOR3");
}

bool pushVector4(lua_State* L, const D3DXVECTOR4& v) {
    return pushValueCopy(L, v, "D3DXVECTOR4");
}

void pushStringMap(lua_State* L, const std::map<std::string, std::string>& map) {
    lua_newtable(L);
    for (const auto& [key, value] : map) {
        lua_pushstring(L, key.c_str());
        lua_pushstring(L, value.c_str());
        lua_settable(L, -3);
    }
}

void pushIntMap(lua_State* L, const std::map<std::string, int32_t>& map) {
    lua_newtable(L);
    for (const auto& [key, value] : map) {
        lua_pushstring(L, key.c_str());
        lua_pushnumber(L, value);
        lua_settable(L, -3);
    }
}

void pushBoolMap(lua_State* L, const std::map<std::string, bool>& map) {
    lua_newtable(L);
    for (const auto& [key, value] : map) {
        lua_pushstring(L, key.c_str());
        lua_pushboolean(L, value);
        lua_settable(L, -3);
    }
}

void pushStringArray(lua_State* L, const std::vector<std::string>& list) {
    lua_newtable(L);
    int i = 1;
    for (const std::string& text : list) {
        lua_pushstring(L, text.c_str());
        lua_rawseti(L, -2, i++);
    }
}

void pushStdString(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
}

std::string toStdString(lua_State* L, int index, const char* def) {
    const int magnitude = index < 0 ? -index : index;
    if (lua_gettop(L) < magnitude)
        return def ? def : "";
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return s ? std::string(s, len) : std::string();
}

lua_Number toBindingWholeNumber(lua_State* L, int index, lua_Number def, lua_Number low, const char* label) {
    const lua_Number value = tolua_tonumber(L, index, def);
    const lua_Number whole = std::trunc(value);
    if (whole >= low && whole < -low)
        return whole;
    char shown[32];
    if (std::isnan(value))
        std::snprintf(shown, sizeof shown, "nan");
    else
        std::snprintf(shown, sizeof shown, LUA_NUMBER_FMT, value);
    const long long first = static_cast<long long>(low);
    char range[64];
    std::snprintf(range, sizeof range, "%lld to %lld", first, -(first + 1));
    const bool assigned = label[0] == '#' && label[1] == 'v';
    const char* lead = label[0] == '#' && label[1] != '\0' ? label + 2 : label;
    if (assigned)
        luaL_error(L, "%s\n     value is %s; an integer from %s expected.\n", lead, shown, range);
    else
        luaL_error(L, "%s\n     argument #%d is %s; an integer from %s expected.\n", lead, index, shown, range);
    return 0;
}

} // namespace QNL
