#include "game/store/ModOption.h"

#include "game/store/FSUtils.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cmath>
#include <cstdio>

namespace QNL {

namespace {

// The field of the table on top as text when it is a string or a number.
std::string optionFieldText(lua_State* L, const char* field) {
    lua_getfield(L, -1, field);
    std::string text;
    if (lua_isstring(L, -1)) {
        size_t size = 0;
        const char* chars = lua_tolstring(L, -1, &size);
        text.assign(chars, size);
    }
    lua_pop(L, 1);
    return text;
}

std::string formatOptionNumber(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

} // namespace

void ModOption::readFromLua(lua_State* L) {
    key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    name = optionFieldText(L, "name");
    tooltip = optionFieldText(L, "tooltip");
    lua_getfield(L, -1, "index");
    index = lua_isnumber(L, -1) ? static_cast<int32_t>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    const std::string typeText = lua_type(L, -1) == LUA_TTABLE ? optionFieldText(L, "type") : std::string();
    lua_getfield(L, -1, "default");
    if (typeText == "boolean") {
        type = MOD_OPTION_BOOLEAN;
        value = lua_isboolean(L, -1) && lua_toboolean(L, -1) ? "true" : "false";
    } else if (typeText == "int") {
        type = MOD_OPTION_INT;
        value = std::to_string(lua_isnumber(L, -1) ? static_cast<long long>(lua_tointeger(L, -1)) : 0);
    } else if (typeText == "number") {
        type = MOD_OPTION_NUMBER;
        value = formatOptionNumber(lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : NAN);
    } else if (typeText == "string") {
        type = MOD_OPTION_STRING;
        std::string text;
        if (lua_isstring(L, -1)) {
            size_t size = 0;
            const char* chars = lua_tolstring(L, -1, &size);
            text.assign(chars, size);
        }
        value = "\"" + text + "\"";
    } else if (typeText == "enum") {
        type = MOD_OPTION_ENUM;
        value = std::to_string(lua_isnumber(L, -1) ? static_cast<long long>(lua_tointeger(L, -1)) : 1);
    } else {
        type = MOD_OPTION_UNKNOWN;
        QLOG(3) << "unknown option type";
    }
    lua_pop(L, 1);
}

std::string ModOption::toString() const {
    if (type == MOD_OPTION_UNKNOWN)
        return std::string();
    return key + " = " + value;
}

bool loadModOptions(bool, std::string& error, const std::string& id, lua_State* L, std::vector<ModOption>& options) {
    const std::string path = "mods/" + id + "/options.lua";
    if (!FSUtils::isFile(utf8ToWide(path))) {
        error = "Options file not exist";
        return false;
    }
    const int top = lua_gettop(L);
    auto fail = [&] {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "";
        lua_settop(L, top);
        return false;
    };
    const std::string prelude = "require 'scripts/system/options'; resetOptionsIndex();"
                                "function loc(key) return '@" +
                                id + ":'..key..'@' end";
    if (luaL_loadstring(L, prelude.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        return fail();
    if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        return fail();
    if (lua_gettop(L) == top || !lua_istable(L, -1)) {
        error = "Invalid options file";
        lua_settop(L, top);
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Only string keys name options; converting another key in place would break the walk.
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            ModOption option;
            option.readFromLua(L);
            options.push_back(option);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

std::string modOptionsToString(const std::vector<ModOption>& options) {
    std::string text = "{";
    bool first = true;
    for (const ModOption& option : options) {
        const std::string part = option.toString();
        if (part.empty())
            continue;
        text += (first ? "" : ",") + part;
        first = false;
    }
    return text + "}";
}

} // namespace QNL
