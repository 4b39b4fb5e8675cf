// A map folder's options file: its table read key by key, its failures, and the bare state it
// runs in, which has no library a downloaded file could reach the machine with.
#include "game/save/MapInfo.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace QNL;

namespace mapinfo_test {

class MapInfoTest : public ::testing::Test {
protected:
    MapInfoTest() {
        openLogFile();
        std::filesystem::create_directories(folder);
    }
    ~MapInfoTest() override { std::filesystem::remove_all(folder); }
    std::string write(const std::string& chunk) {
        const std::string path = folder + "/mapinfo.lua";
        std::ofstream(path, std::ios::binary) << chunk;
        return path;
    }
    const std::string folder = "mapinfo_test_folder";
};

TEST_F(MapInfoTest, aNewRecordHasTheFormatUnknownAndEveryNumberUnset) {
    const auto bits = [](float value) {
        uint32_t out;
        std::memcpy(&out, &value, sizeof out);
        return out;
    };
    const MapInfo info;
    EXPECT_EQ(info.format, HEIGHTMAP_FORMAT_UNKNOWN);
    EXPECT_FALSE(info.landingInfo.isValid);
    for (const float value : {info.scale, info.offset, info.landingInfo.position.x,
                              info.landingInfo.position.y, info.landingInfo.radius})
        EXPECT_EQ(bits(value), 0xFFC00000u);
}

TEST_F(MapInfoTest, theTableSetsWhatItNamesAndLeavesTheRest) {
    const struct {
        const char* chunk;
        int32_t format;
        float scale, offset; // NaN: left as it was
        bool landing;
        float x, y, radius;
    } cases[] = {
        {"return { format = 'FLOAT', scale = 0.5, offset = -3 }", 0, 0.5f, -3.0f, false, 0, 0, 0},
        {"return { format = 'Int32', scale = '2' }", 1, 2.0f, NAN, false, 0, 0, 0},
        {"return { format = 'uint' }", 2, NAN, NAN, false, 0, 0, 0},
        {"return { format = 'double', scale = {} }", 3, NAN, NAN, false, 0, 0, 0},
        {"return { landingPlace = {} }", 3, NAN, NAN, true, NAN, NAN, 20.0f},
        {"return { landingPlace = { x = 100, y = 200, radius = -5 } }", 3, NAN, NAN, true, 100, 200, -5.0f},
        {"return { landingPlace = 7 }", 3, NAN, NAN, false, 0, 0, 0},
        {"local t = {} for i = 1, 3 do t[i] = i end return 1, { scale = #t }", 3, 3.0f, NAN, false, 0, 0, 0},
    };
    const auto same = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (const auto& c : cases) {
        MapInfo info;
        info.scale = info.offset = NAN;
        ASSERT_TRUE(info.loadFromFile(write(c.chunk))) << c.chunk;
        EXPECT_EQ(info.format, c.format) << c.chunk;
        EXPECT_TRUE(same(c.scale, info.scale)) << c.chunk << " scale " << info.scale;
        EXPECT_TRUE(same(c.offset, info.offset)) << c.chunk << " offset " << info.offset;
        EXPECT_EQ(info.landingInfo.isValid, c.landing) << c.chunk;
        if (c.landing) {
            EXPECT_TRUE(same(c.x, info.landingInfo.position.x)) << c.chunk;
            EXPECT_TRUE(same(c.y, info.landingInfo.position.y)) << c.chunk;
            EXPECT_TRUE(same(c.radius, info.landingInfo.radius)) << c.chunk;
        }
    }
}

TEST_F(MapInfoTest, aFileThatFailsOrReachesForTheMachineLeavesTheRecordAndTheStackAsTheyWere) {
    const struct {
        const char* chunk; // null: no file
        const char* error;
    } cases[] = {
        {nullptr, "Options file not exist"},
        {"return 5", "Invalid options file"},
        {"local x = 1", "Invalid options file"},
        {"return {", "expected"},
        {"os.execute('touch mapinfo_test_folder/owned') return {}", "os"},
        {"local f = io.open('mapinfo_test_folder/owned', 'w') return {}", "io"},
        {"require('os') return {}", "require"},
        {"return loadstring('return {}')()", "loadstring"},
        {"while true do end", "runs too long"},
        // Memory the file grows without end: a text doubled to 256 MiB, a long array.
        {"local s = 'x' for i = 1, 28 do s = s .. s end return {}", "not enough memory"},
        {"local t = {} for i = 1, 3000000 do t[i] = i end return {}", "not enough memory"},
    };
    lua_State* L = luaL_newstate(); // bare, as the import's
    for (const auto& c : cases) {
        const std::string path = c.chunk ? write(c.chunk) : folder + "/missing.lua";
        MapInfo info;
        info.scale = 4.0f;
        std::string error;
        lua_pushinteger(L, 1);
        EXPECT_FALSE(info.readOptions(L, error, path)) << path;
        EXPECT_EQ(lua_gettop(L), 1) << "the stack as it was";
        lua_settop(L, 0);
        EXPECT_NE(error.find(c.error), std::string::npos) << path << ": " << error;
        EXPECT_FALSE(info.loadFromFile(path)) << (c.chunk ? c.chunk : "missing");
        EXPECT_EQ(info.format, HEIGHTMAP_FORMAT_UNKNOWN);
        EXPECT_EQ(info.scale, 4.0f);
        EXPECT_FALSE(info.landingInfo.isValid);
        EXPECT_FALSE(std::filesystem::exists(folder + "/owned")) << c.chunk;
    }
    lua_close(L);
    EXPECT_TRUE(testsupport::logHas("Error: Options file not exist"));
    EXPECT_TRUE(testsupport::logHas("Error: Invalid options file"));
}

int appendChunk(lua_State*, const void* p, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

TEST_F(MapInfoTest, aPrecompiledChunkIsRefusedWithoutBeingRead) {
    // A chunk compiled from a good options file, and as the fuzzer's 20 bytes: Lua 5.1's
    // header, then a source name of 2^64 - 1 bytes.
    std::string compiled;
    lua_State* full = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(full, "return { format = 'float' }"), 0);
    ASSERT_EQ(lua_dump(full, appendChunk, &compiled), 0);
    lua_close(full);
    const std::string huge = std::string("\033Lua\x51\0\1\4\x08\4\x08\0", 12) + std::string(8, '\xff');
    ASSERT_EQ(huge.size(), 20u);
    for (const std::string& chunk : {compiled, huge, "#!/bin/lua\n" + compiled}) {
        MapInfo info;
        const std::string path = write(chunk);
        EXPECT_FALSE(info.loadFromFile(path));
        EXPECT_EQ(info.format, HEIGHTMAP_FORMAT_UNKNOWN);
        EXPECT_TRUE(testsupport::logHas("Error: " + path +
                                        ": precompiled chunk refused, options files are loaded as text only"));
    }
}

TEST_F(MapInfoTest, textChunksReadAsLuaReadsThem) {
    const struct {
        const char* chunk;
        int32_t format;
        float scale;
    } cases[] = {
        // Keys and numbers past the integer's range (the fuzzer's "q=1e11").
        {"q=1e11 return { scale = q, [1e11] = 1, [-1e300] = 2, [0/0 ~= 0/0 and 1 or 2] = 3 }", 3, 1e11f},
        {"#!/bin/lua\nreturn { format = 'float', scale = 2 }", 0, 2.0f},
        {"local t = { [2^31] = 1, [2^63] = 2 } return { scale = t[2^31] + t[2^63] }", 3, 3.0f},
    };
    for (const auto& c : cases) {
        MapInfo info;
        ASSERT_TRUE(info.loadFromFile(write(c.chunk))) << c.chunk;
        EXPECT_EQ(info.format, c.format) << c.chunk;
        EXPECT_EQ(info.scale, c.scale) << c.chunk;
    }
}

} // namespace mapinfo_test
