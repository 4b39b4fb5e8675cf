#include "engine/lua/LuaGlobalFuncs.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"

#include <plat/trove.h>
#include <tolua++.h>

#include <cctype>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace QNL {

namespace {

std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from))
        text.replace(pos, from.size(), to);
}

int listFolder(lua_State* L, bool folders) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
        return 0;
    const std::wstring folder = widen(lua_tostring(L, 1));
    lua_newtable(L);
    std::vector<std::wstring> names;
    if (folders)
        Trove::get()->GetSubDirectories(folder, names);
    else
        Trove::get()->GetFiles(folder, names);
    int i = 1;
    for (const std::wstring& name : names) {
        lua_pushstring(L, wideToNarrow(name).c_str());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// The text as the inside of a single-quoted Lua string on one line: quotes, backslashes and
// control bytes escaped, so a folder name can never end the string or add code.
std::string quotedInLuaString(const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 32 || byte == 127) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(byte));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted;
}

} // namespace

std::string normalizeScriptPath(std::string text) {
    replaceAll(text, "\\", "/");
    replaceAll(text, "//", "/");
    replaceAll(text, "/./", "/");
    if (text.compare(0, 2, "./") == 0)
        text.erase(0, 2);
    for (size_t c = text.find("/../"); c != std::string::npos; c = text.find("/../")) {
        const size_t slash = c == 0 ? std::string::npos : text.rfind('/', c - 1);
        const size_t d = slash == std::string::npos ? 0 : slash;
        text.erase(d, c + 3 - d);
    }
    return text;
}

int luaScriptLoader(lua_State* L) {
    const char* given = lua_tostring(L, -1);
    const std::string path = std::string(given ? given : "") + ".lua";
    const std::wstring widePath = widen(path);
    if (!FS::fileExists(widePath))
        return 0;
    bool unreadable = false;
    std::string text = FS::readFile(widePath, &unreadable).toString();
    // A file that cannot be read (a damaged pack entry) is not found either.
    if (unreadable)
        return 0;
    for (const char* prefix : {"mods/", "scenarios/"}) {
        const size_t length = std::char_traits<char>::length(prefix);
        if (path.compare(0, length, prefix) != 0)
            continue;
        const size_t slash = path.find('/', length);
        if (slash == std::string::npos)
            continue;
        text = "setfenv(1, bkm['" + quotedInLuaString(path.substr(length, slash - length)) + "']); " + text;
    }
    const std::string chunkName = "@" + path;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) {
        const char* message = lua_tostring(L, -1);
        QLOG_STOP << "Lua Error: " << (message ? message : "");
    }
    return 1;
}

int luaRequire(lua_State* L) {
    const char* given = lua_tostring(L, -1);
    std::string name = given ? given : "";
    lua_pop(L, 1);
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "S", &ar) && ar.source && ar.source[0] == '@') {
        const std::string source = ar.source + 1;
        const size_t slash = source.rfind('/');
        if (slash != std::string::npos) {
            const std::string candidate = normalizeScriptPath(source.substr(0, slash + 1) + name);
            if (FS::fileExists(widen(candidate + ".lua")))
                name = candidate;
        }
    }
    for (char& c : name)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    lua_getglobal(L, "__require");
    lua_pushstring(L, name.c_str());
    lua_call(L, 1, 1);
    return 1;
}

int luaRegMeta(lua_State* L) {
    const char* given = lua_tostring(L, 1);
    if (!given)
        return 0;
    const std::string name = given;
    lua_pushvalue(L, 2);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return 0;
    }
    const std::string baseName = lua_tostring(L, -1);
    lua_pop(L, 1);
    // Objects of the script class that Lua owns are released by the base's collector.
    lua_CFunction collector = nullptr;
    luaL_getmetatable(L, baseName.c_str());
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        collector = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    tolua_usertype(L, name.c_str());
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_cclass(L, name.c_str(), name.c_str(), baseName.c_str(), collector);
    lua_pop(L, 1);
    lua_getglobal(L, name.c_str());
    return 1;
}

int luaGetFileList(lua_State* L) {
    return listFolder(L, false);
}

int luaGetDirList(lua_State* L) {
    return listFolder(L, true);
}

int luaIsLuaFunction(lua_State* L) {
    const bool script = lua_isfunction(L, -1) && !lua_iscfunction(L, -1);
    lua_pop(L, 1);
    lua_pushboolean(L, script);
    return 1;
}

void registerEngineGlobals(lua_State* L) {
    lua_register(L, "scriptLoader", luaScriptLoader);
    lua_register(L, "regMeta", luaRegMeta);
    lua_getglobal(L, "require");
    lua_setglobal(L, "__require");
    lua_register(L, "require", luaRequire);
    lua_register(L, "getFileList", luaGetFileList);
    lua_register(L, "getDirList", luaGetDirList);
    lua_register(L, "isLuaFunction", luaIsLuaFunction);
}

// ---- 128-bit ids ----

namespace {

const char hexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return c - 'A' + 10;
}

std::string uidText(const uint8_t uid[16]) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text.push_back(hexDigits[uid[i] & 0xF]);
        text.push_back(hexDigits[uid[i] >> 4]);
    }
    return text;
}

} // namespace

void uidToHex(std::ostream& out, const uint8_t uid[16]) {
    out << uidText(uid);
}

void hexToUid(std::istream& in, uint8_t uid[16]) {
    for (int i = 0; i < 16; ++i) {
        char first = 0, second = 0;
        in.get(first);
        in.get(second);
        uid[i] = static_cast<uint8_t>(hexValue(first) | hexValue(second) << 4);
    }
}

void writeUid(std::wostream& out, const uint8_t uid[16]) {
    const std::string text = uidText(uid);
    out << std::wstring(text.begin(), text.end());
}

void readUid(std::wistream& in, uint8_t uid[16]) {
    std::string narrow;
    for (int i = 0; i < 32; ++i) {
        wchar_t c = 0;
        in.get(c);
        narrow.push_back(static_cast<char>(c));
    }
    std::istringstream text(narrow);
    hexToUid(text, uid);
}

std::wstring getPassName(int pass) {
    if (pass == 0)
        return L"Depth";
    if (pass == 1)
        return L"GBuff";
    return L"unknown";
}

} // namespace QNL
