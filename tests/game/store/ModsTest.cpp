#include "OptionsTestSupport.h"
#include "StoreTestSupport.h"

#include "game/app/UserSettings.h"
#include "game/store/ModId.h"
#include "game/store/ModInfo.h"
#include "game/store/ModOption.h"
#include "game/store/WindowInstalledMods.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <utility>

using namespace QNL;
using namespace storetest;

namespace modstest_cases {

TEST(ModInfo, VersionFilesEnabledListAndTheSavesMods) {
    writeText("mods/a/version.txt", "1.1.4217\r\n12");
    writeText("mods/b/version.txt", "1.1.4217");
    writeText("mods/c/version.txt", "1.0\n");
    fs::create_directories("mods/d");
    EXPECT_EQ(ModInfo("a").gameVersion, "1.1.4217");
    EXPECT_EQ(ModInfo("a").modVersion, "12");
    EXPECT_EQ(ModInfo("b").modVersion, std::string(1, '\0'));
    EXPECT_EQ(ModInfo("c").modVersion, "");
    EXPECT_EQ(ModInfo("d").gameVersion, "");
    // Only the start of a huge version file is read.
    writeText("mods/e/version.txt", std::string(100000, '9') + "\r\n3");
    EXPECT_EQ(ModInfo("e").gameVersion, std::string(4096, '9'));
    EXPECT_EQ(ModInfo("e").modVersion, std::string(1, '\0'));

    UserSettings::setValue("ModList", "a||c|");
    const std::vector<ModInfo> enabled = getEnabledMods();
    ASSERT_EQ(enabled.size(), 3u);
    EXPECT_EQ(enabled[1].id, "");
    EXPECT_EQ(enabled[2].id, "c");

    std::vector<ModInfo> changed, notEnabled, missing;
    checkModsVersions({ModInfo("a", "1.1.4217", "12"), ModInfo("c", "1.0", "3"), ModInfo("d", "", ""),
                       ModInfo("x", "", "")},
                      changed, notEnabled, missing);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].id, "c");
    ASSERT_EQ(notEnabled.size(), 1u);
    EXPECT_EQ(notEnabled[0].id, "d");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].id, "x");
    UserSettings::setValue("ModList", "");
    EXPECT_TRUE(getEnabledMods().empty());

    const std::pair<const char*, int> versions[] = {{"1.1.4217", 1}, {"1.1.4218", 2}, {"1.0.9999", 0}, {"2", 2},
                                                    {"1.1", 4},      {"1.1.4217.3", 3}, {"1.1.x", 4}, {"", 4}};
    for (const auto& [text, result] : versions)
        EXPECT_EQ(ModInfo("z", text, "").checkGameVersion(), result) << text;
    EXPECT_EQ(getContentTypeByName("map"), 0);
    EXPECT_EQ(getContentTypeByName("Map"), 3);
    EXPECT_EQ(getContentFolder(4), "colorcorrection");
    EXPECT_EQ(getContentFolder(5), "");
}

TEST(ModInfo, InstalledModsListEachModFolderOnce) {
    for (const char* id : {"a", "b", "c", "a|b", "it's"})
        writeText(std::string("mods/") + id + "/localization.csv", "\"ID\",\"shortCode\",\"en\"\n");
    UserSettings::setValue("ModList", "b|b|../mods/a|a|b");
    size_t enabledCount = 0;
    const std::vector<std::wstring> list = getInstalledModList(enabledCount);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"b", L"a", L"c"}));
    EXPECT_EQ(enabledCount, 2u);
    UserSettings::setValue("ModList", "");
}

TEST(ModOption, DescriptorsReadAsTheirTypesSay) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "package.preload['scripts/system/options'] = function() "
                     "function resetOptionsIndex() end end");
    const struct {
        const char* descriptor;
        const char* text;
    } cases[] = {{"{type = 'boolean', default = 1}", "{o = false}"},
                 {"{type = 'boolean', default = true}", "{o = true}"},
                 {"{type = 'int', default = '5'}", "{o = 5}"},
                 {"{type = 'number', default = 0.5}", "{o = 0.500000}"},
                 {"{type = 'string', default = 'abc'}", "{o = \"abc\"}"},
                 {"{type = 'enum', values = {'a', 'b', 'c'}, default = 3}", "{o = 3}"},
                 {"{type = 'enum', values = {'a'}}", "{o = 1}"},
                 {"{type = 'string', name = loc('n')}", "{o = \"\"}"},
                 // Numbers beyond the integer range are bounded, NaN gives the type's default.
                 {"{type = 'int', default = 1e300}", "{o = 9223372036854775807}"},
                 {"{type = 'int', default = -1/0}", "{o = -9223372036854775808}"},
                 {"{type = 'int', default = 0/0}", "{o = 0}"},
                 {"{type = 'int', default = -2.7}", "{o = -2}"},
                 {"{type = 'enum', values = {'a'}, default = 0/0}", "{o = 1}"},
                 {"{type = 'enum', values = {'a'}, default = 1/0}", "{o = 9223372036854775807}"},
                 // Infinities as numbers the scripts' reader takes; NaN, which it cannot read,
                 // is left out.
                 {"{type = 'number', default = 1/0}", "{o = 1e999}"},
                 {"{type = 'number', default = -1e300}", "{o = -1e999}"},
                 {"{type = 'number'}", "{}"},
                 {"{type = 'number', default = 0/0}", "{}"},
                 // A metatable whose look-ups raise is never consulted.
                 {"setmetatable({type = 'int', default = 4}, {__index = function() error('boom') end})", "{o = 4}"}};
    for (const auto& c : cases) {
        writeText("mods/m/options.lua", std::string("return {}, {o = ") + c.descriptor + "}");
        std::vector<ModOption> options;
        std::string error;
        ASSERT_TRUE(loadModOptions(false, error, "m", L, options)) << error;
        EXPECT_EQ(modOptionsToString(options), c.text) << c.descriptor;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    const std::pair<const char*, int32_t> indices[] = {{"2.9", 2},           {"-2.9", -2},
                                                       {"4294967297", INT32_MAX}, {"-1e10", INT32_MIN},
                                                       {"1/0", INT32_MAX},        {"0/0", 0}};
    for (const auto& [index, expected] : indices) {
        writeText("mods/m/options.lua", std::string("return {o = {type = 'int', index = ") + index + "}}");
        std::vector<ModOption> options;
        std::string error;
        ASSERT_TRUE(loadModOptions(false, error, "m", L, options)) << error;
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].index, expected) << index;
    }
    // The options text reads back through the scripts' reader.
    luaL_dostring(L, "function log() end");
    ASSERT_EQ(luaL_dofile(L, BRK_SOURCE_DIR "/data/scripts/level/tables.lua"), 0) << lua_tostring(L, -1);
    writeText("mods/m/options.lua", "return {a = {type = 'number'}, b = {type = 'number', default = -1/0}, "
                                    "c = {type = 'int', default = 3}}");
    {
        const std::string text = readBackOptions(L, "m");
        lua_getfield(L, -1, "c");
        EXPECT_EQ(lua_tonumber(L, -1), 3) << text;
        lua_getfield(L, -2, "b");
        EXPECT_EQ(lua_tonumber(L, -1), -HUGE_VAL) << text;
        lua_settop(L, 0);
    }
    writeText("mods/m/options.lua", "return {o = {type = 'string', name = loc('n')}}");
    std::vector<ModOption> named;
    std::string error;
    ASSERT_TRUE(loadModOptions(false, error, "m", L, named));
    EXPECT_EQ(named[0].name, "@m:n@");

    const std::pair<const char*, const char*> failures[] = {{"return 5", "Invalid options file"},
                                                            {"return", "Invalid options file"},
                                                            {"return {", "options.lua"},
                                                            {"\033LuaQ", "precompiled chunk refused"},
                                                            {"#!x\n\033LuaQ", "precompiled chunk refused"}};
    for (const auto& [text, message] : failures) {
        writeText("mods/m/options.lua", text);
        std::vector<ModOption> options;
        EXPECT_FALSE(loadModOptions(false, error, "m", L, options));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    // An identifier that is no plain folder name never reaches a path or the script text.
    const std::string injected = "q' end injected = true --";
    for (const std::string& id : {injected, std::string("m/../m"), std::string("m\\..\\m")}) {
        writeText("mods/" + id + "/options.lua", "return {o = {type = 'string'}}");
        std::vector<ModOption> options;
        EXPECT_FALSE(loadModOptions(false, error, id, L, options)) << id;
        EXPECT_EQ(error, "Invalid mod id") << id;
        EXPECT_TRUE(options.empty()) << id;
    }
    lua_getglobal(L, "injected");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    for (const char* id : {"m", "My Mod-2", "12345", "a.b"})
        EXPECT_TRUE(isPlainModId(id)) << id;
    for (const char* id : {"", ".", "..", "a/b", "a\\b", "..x", "a'b", "a\"b", "a\nb", "a\tb", "\x7f", "a|b"})
        EXPECT_FALSE(isPlainModId(id)) << id;
    std::vector<ModOption> none;
    EXPECT_FALSE(loadModOptions(false, error, "nothing", L, none));
    EXPECT_EQ(error, "Options file not exist");
    EXPECT_EQ(modOptionsToString(none), "{}");
    lua_close(L);
}

} // namespace modstest_cases
