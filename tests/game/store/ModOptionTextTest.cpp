#include "StoreTestSupport.h"

#include "game/store/ModOption.h"

#include <lua.hpp>

#include <string>
#include <vector>

using namespace QNL;
using namespace storetest;

namespace modoptiontext_cases {

// The options text of a mod reads back through the scripts' reader with every option's value,
// whatever characters a string value or a key holds.
TEST(ModOptionText, ReadsBackWithEveryValue) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "package.preload['scripts/system/options'] = function() "
                     "function resetOptionsIndex() end end "
                     "function log() end");
    ASSERT_EQ(luaL_dofile(L, BRK_SOURCE_DIR "/data/scripts/level/tables.lua"), 0) << lua_tostring(L, -1);
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"name", "Bob \"the builder\""}, {"path", "C:\\games\\town"}, {"tail", "ends in \\"},
                 {"plain", "abc"},               {"my-option", "x"},            {"2nd", "y"},
                 {"gr\xc3\xb6\xc3\x9f" "e", "z"},  {"", "empty key"}};
    for (const auto& c : cases) {
        lua_newtable(L);
        lua_pushstring(L, c.key);
        luaL_dostring(L, "return {type = 'string'}");
        lua_pushstring(L, c.value);
        lua_setfield(L, -2, "default");
        lua_settable(L, -3);
        lua_setglobal(L, "descriptors");
        // The string option of the case, and an int option beside it.
        writeText("mods/m/options.lua", "local t = descriptors t.count = {type = 'int', default = 7} return t");
        std::vector<ModOption> options;
        std::string error;
        ASSERT_TRUE(loadModOptions(false, error, "m", L, options)) << error;
        const std::string text = modOptionsToString(options);
        lua_getglobal(L, "stringToTable");
        lua_pushlstring(L, text.data(), text.size());
        ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
        lua_getfield(L, -1, c.key);
        EXPECT_STREQ(lua_tostring(L, -1), c.value) << text;
        lua_getfield(L, -2, "count");
        EXPECT_EQ(lua_tonumber(L, -1), 7) << text;
        lua_settop(L, 0);
    }
    lua_close(L);
}

} // namespace modoptiontext_cases
