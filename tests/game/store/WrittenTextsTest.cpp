#include "OptionsTestSupport.h"
#include "StoreTestSupport.h"

#include "game/config/LanguageManager.h"
#include "game/store/WorkshopItem.h"

#include <engine/core/CSVReader.h>
#include <engine/core/StringUtils.h>

#include <boost/tokenizer.hpp>

#include <lua.hpp>

#include <cstdint>
#include <string>

using namespace QNL;
using namespace storetest;

namespace writtentexts_cases {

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
        const std::string text = readBackOptions(L, "m");
        lua_getfield(L, -1, c.key);
        EXPECT_STREQ(lua_tostring(L, -1), c.value) << text;
        lua_getfield(L, -2, "count");
        EXPECT_EQ(lua_tonumber(L, -1), 7) << text;
        lua_settop(L, 0);
    }
    lua_close(L);
}

// A new item's localization table gives back the title and description the player typed, to
// the language manager and to the upload's reader alike.
TEST(NewItemTexts, ReadBackAsTyped) {
    const char* const texts[] = {"Fish \\o/", "The \"Big\" One", "ends in \\", "a\\\"b", "plain, with comma"};
    fs::create_directories("mods");
    uint64_t id = 700;
    for (const char* text : texts) {
        const WorkshopItem item(++id, 1, text, std::string("About ") + text);
        ASSERT_TRUE(createItemFolder(item)) << text;
        LanguageManager* language = LanguageManager::getInstance();
        const std::wstring key = utf8ToWide(std::to_string(id));
        EXPECT_EQ(wideToUtf8(language->localize(L"@" + key + L":title@")), text);
        EXPECT_EQ(wideToUtf8(language->localize(L"@" + key + L":description@")), std::string("About ") + text);
        CSVReader table;
        try {
            ASSERT_TRUE(table.readFile(utf8ToWide(item.getLocalizationPath())));
        } catch (const boost::escaped_list_error& e) {
            ADD_FAILURE() << text << ": " << e.what();
            continue;
        }
        ASSERT_EQ(table.getTable().size(), 2u) << text;
        ASSERT_GE(table.getTable()[0].size(), 3u) << text;
        EXPECT_EQ(table.getTable()[0][2], text);
        EXPECT_EQ(table.getTable()[1][2], std::string("About ") + text);
    }
    LanguageManager::destroyInstance();
}

} // namespace writtentexts_cases
