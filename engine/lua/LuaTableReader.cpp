#include "engine/lua/LuaTableReader.h"

#include "engine/lua/LuaMachine.h"

namespace QNL {

LuaTableReader::LuaTableReader(std::string name, lua_State* L) : name_(std::move(name)), L_(L) {
    protectedGetGlobal(L_, name_.c_str());
    depth_ = 1;
    isTable = lua_istable(L_, -1);
}

LuaTableReader::~LuaTableReader() {
    if (depth_ > 0) {
        lua_settop(L_, -depth_ - 1);
        depth_ = 0;
    }
}

bool LuaTableReader::nextEntry() {
    // Lua's traversal of a value that is no table reads memory that is no table.
    if (!isTable)
        return false;
    while (depth_ > 2) {
        lua_pop(L_, 1);
        --depth_;
    }
    if (depth_ == 1) {
        lua_pushnil(L_);
        depth_ = 2;
    }
    if (lua_next(L_, -2)) {
        depth_ = 3;
        return lua_istable(L_, -1);
    }
    depth_ = 1;
    return false;
}

bool LuaTableReader::findEntry(std::string key) {
    if (!isTable)
        return false;
    if (depth_ > 1)
        lua_settop(L_, -depth_);
    lua_pushstring(L_, key.c_str());
    protectedGetField(L_, -2, key.c_str());
    depth_ = 3;
    return lua_istable(L_, -1);
}

std::string LuaTableReader::getKey() const {
    if (depth_ != 3)
        return std::string();
    const int type = lua_type(L_, -2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    // A copy, so that a number key stays a number for the traversal.
    lua_pushvalue(L_, -2);
    std::string key = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return key;
}

LuaStackValue LuaTableReader::getField(std::string name) {
    // Any other value has no fields here (a string's would come from the string library).
    if (lua_istable(L_, -1) || lua_isuserdata(L_, -1))
        protectedGetField(L_, -1, name.c_str());
    else
        lua_pushnil(L_);
    return LuaStackValue(L_);
}

} // namespace QNL
