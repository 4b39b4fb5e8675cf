#include "game/save/MapInfo.h"

#include "game/store/FSUtils.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <lua.hpp>

#include <algorithm>
#include <cctype>

namespace QNL {

namespace mapinfo {

// The field of the table at index as a number; false when absent or not convertible.
bool numberField(lua_State* L, int table, const char* key, float& out) {
    lua_getfield(L, table, key);
    const bool number = lua_isnumber(L, -1) != 0;
    if (number)
        out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return number;
}

// A file that would never end stops with an error instead.
void stopLongRun(lua_State* L, lua_Debug*) {
    luaL_error(L, "options file runs too long");
}
constexpr int instructionBudget = 10000000;

} // namespace mapinfo

bool MapInfo::readOptions(lua_State* L, std::string& error, const std::string& path) {
    if (!FSUtils::isFile(utf8ToWide(path))) {
        error = "Options file not exist";
        return false;
    }
    const int base = lua_gettop(L);
    const lua_Hook hook = lua_gethook(L);
    const int mask = lua_gethookmask(L), count = lua_gethookcount(L);
    lua_sethook(L, mapinfo::stopLongRun, LUA_MASKCOUNT, mapinfo::instructionBudget);
    const bool ran = luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
    lua_sethook(L, hook, mask, count);
    if (!ran) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "error object is not a string";
        lua_settop(L, base);
        return false;
    }
    if (lua_gettop(L) == base || !lua_istable(L, -1)) {
        error = "Invalid options file";
        lua_settop(L, base);
        return false;
    }
    const int table = lua_gettop(L);
    lua_getfield(L, table, "format");
    if (lua_isstring(L, -1)) {
        std::string text = lua_tostring(L, -1);
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text == "float")
            format = HEIGHTMAP_FORMAT_FLOAT;
        else if (text == "int" || text == "int32")
            format = HEIGHTMAP_FORMAT_INT32;
        else if (text == "uint" || text == "uint32")
            format = HEIGHTMAP_FORMAT_UINT32;
    }
    lua_pop(L, 1);
    mapinfo::numberField(L, table, "scale", scale);
    mapinfo::numberField(L, table, "offset", offset);
    lua_getfield(L, table, "landingPlace");
    if (lua_istable(L, -1)) {
        const int place = lua_gettop(L);
        landingInfo.valid = true;
        landingInfo.x = landingInfo.y = std::numeric_limits<float>::quiet_NaN();
        landingInfo.radius = 20.0f;
        mapinfo::numberField(L, place, "x", landingInfo.x);
        mapinfo::numberField(L, place, "y", landingInfo.y);
        mapinfo::numberField(L, place, "radius", landingInfo.radius);
    }
    lua_settop(L, base);
    return true;
}

bool MapInfo::loadFromFile(const std::string& path) {
    lua_State* L = luaL_newstate();
    if (!L) {
        QLOG(0) << "Error: no memory for the options state";
        return false;
    }
    std::string error;
    const bool read = readOptions(L, error, path);
    lua_close(L);
    if (!read) {
        QLOG(0) << "Error: " << error;
    }
    return read;
}

} // namespace QNL
