#include "game/save/MapInfo.h"

#include "game/store/FSUtils.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace QNL {

float unsetFloat() {
    const uint32_t bits = 0xFFC00000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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
// What an options file may grow the state by while it runs: a few tables and numbers.
constexpr int64_t memoryCeiling = 32 << 20;

// The state's allocator wrapped while the file runs: a growth beyond the ceiling fails as
// Lua's out-of-memory, shrinking and freeing never do.
struct CappedAllocator {
    lua_Alloc inner;
    void* innerData;
    int64_t grown;
};

void* cappedAllocate(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* capped = static_cast<CappedAllocator*>(data);
    const int64_t change = static_cast<int64_t>(newSize) - static_cast<int64_t>(oldSize);
    if (newSize > oldSize && capped->grown + change > memoryCeiling)
        return nullptr;
    void* result = capped->inner(capped->innerData, block, oldSize, newSize);
    if (result || newSize == 0)
        capped->grown += change;
    return result;
}

// The instruction budget and the memory ceiling of one run, lifted before anything that may
// raise an error outside a protected call, and on every way out.
class RunLimits {
public:
    explicit RunLimits(lua_State* L)
        : L_(L), hook_(lua_gethook(L)), mask_(lua_gethookmask(L)), count_(lua_gethookcount(L)) {
        capped_.inner = lua_getallocf(L, &capped_.innerData);
        lua_sethook(L, stopLongRun, LUA_MASKCOUNT, instructionBudget);
        lua_setallocf(L, cappedAllocate, &capped_);
    }
    ~RunLimits() { lift(); }
    RunLimits(const RunLimits&) = delete;
    RunLimits& operator=(const RunLimits&) = delete;
    void lift() {
        if (lifted_)
            return;
        lifted_ = true;
        lua_setallocf(L_, capped_.inner, capped_.innerData);
        lua_sethook(L_, hook_, mask_, count_);
    }

private:
    lua_State* L_;
    lua_Hook hook_;
    int mask_, count_;
    CappedAllocator capped_{nullptr, nullptr, 0};
    bool lifted_ = false;
};
// An options file is a few lines; a larger one is refused before it is read.
constexpr std::streamoff maxFileBytes = 1 << 20;

// Loads the file as a text chunk named as luaL_loadfile names it. Precompiled chunks
// ("\033Lua") are refused: Lua 5.1's loader of them trusts their sizes. False with the
// reason in error; on success the chunk is on the stack.
bool loadText(lua_State* L, std::string& error, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    if (!file || length < 0) {
        error = "cannot read " + path;
        return false;
    }
    if (length > maxFileBytes) {
        error = path + ": options file too large";
        return false;
    }
    std::string text(static_cast<size_t>(length), '\0');
    file.seekg(0, std::ios::beg);
    if (!file.read(&text[0], length)) {
        error = "cannot read " + path;
        return false;
    }
    // A first line starting with '#' is skipped, as luaL_loadfile does; its line still counts.
    size_t start = 0;
    if (!text.empty() && text[0] == '#') {
        const size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end);
        start = 1;
    }
    if (text.size() > start && text[start] == LUA_SIGNATURE[0]) {
        error = path + ": precompiled chunk refused, options files are loaded as text only";
        return false;
    }
    const std::string name = "@" + path;
    if (luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) != 0) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "error object is not a string";
        lua_pop(L, 1);
        return false;
    }
    return true;
}

} // namespace mapinfo

bool MapInfo::readOptions(lua_State* L, std::string& error, const std::string& path) {
    if (!FSUtils::isFile(utf8ToWide(path))) {
        error = "Options file not exist";
        return false;
    }
    const int base = lua_gettop(L);
    mapinfo::RunLimits limits(L);
    if (!mapinfo::loadText(L, error, path)) {
        limits.lift();
        lua_settop(L, base);
        return false;
    }
    const bool ran = lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
    limits.lift();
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
        landingInfo.isValid = true;
        landingInfo.position.x = landingInfo.position.y = unsetFloat();
        landingInfo.radius = 20.0f;
        mapinfo::numberField(L, place, "x", landingInfo.position.x);
        mapinfo::numberField(L, place, "y", landingInfo.position.y);
        mapinfo::numberField(L, place, "radius", landingInfo.radius);
    }
    lua_settop(L, base);
    return true;
}

MapInfo::MapInfo(const std::string& path) {
    loadFromFile(path);
}

bool MapInfo::loadFromFile(const std::string& path) {
    std::string error;
    const bool read = readInBareState(path, error);
    if (!read) {
        QLOG(0) << "Error: " << error;
    }
    return read;
}

bool MapInfo::readInBareState(const std::string& path, std::string& error) {
    lua_State* L = luaL_newstate();
    if (!L) {
        error = "no memory for the options state";
        return false;
    }
    const bool read = readOptions(L, error, path);
    lua_close(L);
    return read;
}

} // namespace QNL
