// The options of a prepared map, and their reader: a map folder's "mapinfo.lua" returns a
// table that says how to read its "map.data" and where the settlers land.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

struct lua_State;

namespace QNL {

enum HeightmapFormat : int32_t {
    HEIGHTMAP_FORMAT_FLOAT = 0,
    HEIGHTMAP_FORMAT_INT32 = 1,
    HEIGHTMAP_FORMAT_UINT32 = 2,
    HEIGHTMAP_FORMAT_UNKNOWN = 3,
};

// The quiet NaN with the sign bit set that marks "no value" (bits FFC00000).
float unsetFloat();

// A custom map's landing place; position and radius unset until given.
struct LandingInfo {
    bool isValid = false;
    D3DXVECTOR2 position{unsetFloat(), unsetFloat()};
    float radius = unsetFloat();
};

namespace mapinfo {
// Loads the Lua file at path (UTF-8, at most 1 MiB) as a text chunk named as luaL_loadfile
// names it; a precompiled chunk is refused. False with the reason in error; on success the
// chunk is on the stack.
bool loadText(lua_State* L, std::string& error, const std::string& path);
} // namespace mapinfo

struct MapInfo {
    int32_t format = HEIGHTMAP_FORMAT_UNKNOWN;
    // Unset: computed from the heights at each import.
    float scale = unsetFloat();
    float offset = unsetFloat();
    LandingInfo landingInfo;

    MapInfo() = default;
    // The initial values, then loadFromFile(path); a file it cannot read leaves them.
    explicit MapInfo(const std::string& path);

    // The options file at path (UTF-8) into this record. A downloaded map's file runs in a
    // bare state of its own that has no library at all: it can only compute and return its
    // table. On failure logs "Error: " and the reason and answers false.
    bool loadFromFile(const std::string& path);
    // The same read without its log line: false with the reason in error.
    bool readInBareState(const std::string& path, std::string& error);
    // The reader in a given state: "format" ("float", "int"/"int32", "uint"/"uint32", any
    // case), "scale", "offset" and "landingPlace" ("x", "y", "radius" 20 when missing) of
    // the file's last result. False with the reason in error for a missing file ("Options
    // file not exist"), a chunk that fails, or a result that is no table ("Invalid options
    // file"); the fields read so far stay. The file runs within an instruction budget and may
    // grow the state by at most 32 MiB ("not enough memory"). The stack is left as found.
    bool readOptions(lua_State* L, std::string& error, const std::string& path);
};

} // namespace QNL
