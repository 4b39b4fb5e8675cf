#include "game/store/ModInfo.h"

#include "game/app/UserSettings.h"

#include <engine/core/FS.h>
#include <engine/lua/LuaMachine.h>

namespace QNL {

namespace {

std::wstring widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

} // namespace

ModInfo::ModInfo(std::string modId) : id(std::move(modId)) {
    version = FS::readFile(widen("mods/" + id + "/version.txt")).toString();
}

int ModInfo::checkGameVersion() const {
    static const char* const shortVersion = "1.1.4217";
    static const long parts[3] = {1, 1, 4217};
    if (version == shortVersion)
        return 1;
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        if (start > version.size())
            return 4;
        const size_t dot = version.find('.', start);
        const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9)
            return 4;
        const long value = std::stol(part);
        if (value < parts[i])
            return 0;
        if (value > parts[i])
            return 2;
        start = dot == std::string::npos ? version.size() + 1 : dot + 1;
    }
    return 3;
}

std::vector<ModInfo> readModList() {
    std::vector<ModInfo> mods;
    const std::string list = UserSettings::getValue("ModList", "");
    if (list.empty())
        return mods;
    size_t start = 0;
    for (;;) {
        const size_t bar = list.find('|', start);
        mods.emplace_back(list.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return mods;
}

bool loadModOptions(lua_State* L, std::vector<std::string>& options, unsigned, std::string& error,
                    const std::string& id) {
    const std::string path = "mods/" + id + "/options.lua";
    if (!FS::fileExists(widen(path))) {
        error = "Options file not exist";
        return false;
    }
    const int top = lua_gettop(L);
    const std::string prelude = "require 'scripts/system/options'; resetOptionsIndex(); "
                                "function loc(key) return '@" + id + ":'..key..'@' end";
    if (luaL_loadstring(L, prelude.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, top);
        return false;
    }
    const std::string text = FS::readFile(widen(path)).toString();
    if (luaL_loadbuffer(L, text.data(), text.size(), ("@" + path).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, top);
        return false;
    }
    if (!lua_istable(L, -1)) {
        error = "Invalid options file";
        lua_settop(L, top);
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pushvalue(L, -1);
        const char* value = lua_tostring(L, -1);
        options.emplace_back(value ? value : "");
        lua_pop(L, 2);
    }
    lua_settop(L, top);
    return true;
}

std::string modOptionsToText(const std::vector<std::string>& options) {
    std::string text = "{";
    for (size_t i = 0; i < options.size(); ++i)
        text += (i ? "," : "") + options[i];
    return text + "}";
}

} // namespace QNL
