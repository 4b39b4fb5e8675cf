#include "LuaTestSupport.h"

#include <engine/lua/LuaTableReader.h>

#include <gtest/gtest.h>

#include <string>

using namespace QNL;

namespace {

class LuaTableReaderTest : public ::testing::Test {
protected:
    LuaMachine machine;
    lua_State* L = machine.getMainState();
};

} // namespace

TEST_F(LuaTableReaderTest, MissingGlobalGivesNoTableAndPopsOneValue) {
    lua_pushstring(L, "below");
    {
        LuaTableReader reader("animalsConfig", L);
        EXPECT_FALSE(reader.isTable);
        EXPECT_EQ(lua_gettop(L), 2);
        EXPECT_EQ(reader.getKey(), "");
    }
    EXPECT_EQ(lua_gettop(L), 1);
}

// A global of another kind has no entries and no fields: no traversal or index of it.
TEST_F(LuaTableReaderTest, GlobalOfAnotherKindHasNoEntriesOrFields) {
    for (const char* value : {"5", "'text'", "true", "print"}) {
        SCOPED_TRACE(value);
        machine.doString(std::string("cfg = ") + value);
        lua_pushstring(L, "below");
        {
            LuaTableReader reader("cfg", L);
            EXPECT_FALSE(reader.isTable);
            EXPECT_FALSE(reader.nextEntry());
            EXPECT_EQ(reader.getField("x").toInt(3), 3);
            EXPECT_FALSE(reader.findEntry("a"));
            EXPECT_EQ(reader.getField("x").toInt(3), 3);
            EXPECT_FALSE(reader.nextEntry());
        }
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_STREQ(lua_tostring(L, 1), "below");
        lua_settop(L, 0);
    }
}

// Entries whose values are no tables end the traversal; their fields read as absent.
TEST_F(LuaTableReaderTest, FieldsOfAnEntryThatIsNoTableReadAsAbsent) {
    machine.doString("cfg = {a = 5}");
    {
        LuaTableReader reader("cfg", L);
        EXPECT_FALSE(reader.findEntry("a"));
        EXPECT_EQ(reader.getField("x").toInt(3), 3);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTableReaderTest, TraversalVisitsTableEntriesAndReadsFieldsWithDefaults) {
    machine.doString("cfg = {a = {x = 1, name = 'first'}, b = {x = 2}}");
    std::map<std::string, int> seen;
    {
        LuaTableReader reader("cfg", L);
        ASSERT_TRUE(reader.isTable);
        EXPECT_EQ(reader.getKey(), "");
        while (reader.nextEntry()) {
            const std::string key = reader.getKey();
            seen[key] = reader.getField("x").toInt(0);
            EXPECT_EQ(reader.getField("missing").toInt(3), 3);
            EXPECT_EQ(reader.getField("name").toString("none"), key == "a" ? "first" : "none");
        }
        EXPECT_EQ(reader.depth(), 1);
        // A further step starts again from the first entry.
        EXPECT_TRUE(reader.nextEntry());
    }
    EXPECT_EQ(seen, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTableReaderTest, TraversalStopsAtAnEntryThatIsNoTable) {
    machine.doString("list = {{x = 1}, 5, {x = 2}}");
    LuaTableReader reader("list", L);
    int visited = 0;
    while (reader.nextEntry())
        ++visited;
    EXPECT_EQ(visited, 1);
    // The reader stands on the entry 5, its number key readable without breaking the walk.
    EXPECT_EQ(reader.depth(), 3);
    EXPECT_EQ(reader.getKey(), "2");
    EXPECT_TRUE(reader.nextEntry());
    EXPECT_EQ(reader.getField("x").toInt(0), 2);
}

TEST_F(LuaTableReaderTest, FindEntryJumpsToANamedEntry) {
    machine.doString("Sawmill = {config = {cost = 7}, other = 1, third = {}}");
    {
        LuaTableReader reader("Sawmill", L);
        EXPECT_EQ(reader.getField("other").toInt(0), 1);
        EXPECT_TRUE(reader.findEntry("config"));
        EXPECT_EQ(reader.getKey(), "config");
        EXPECT_EQ(reader.getField("cost").toInt(0), 7);
        EXPECT_FALSE(reader.findEntry("other"));
        EXPECT_TRUE(reader.findEntry("config"));
        EXPECT_EQ(lua_gettop(L), 3);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}
