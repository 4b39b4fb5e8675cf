// The usertype check of the binding runtime: boxes of a class pass for the class, its bases
// and their const forms, again and again; a base registered later counts from then on; the
// checked name is read as text each time.
#include <engine/lua/LuaMachine.h>

#include <gtest/gtest.h>
#include <tolua++.h>

#include <cstring>
#include <iterator>
#include <string>

using namespace QNL;

namespace {

int classA, classB, classC;

class UsertypeCheckTest : public ::testing::Test {
protected:
    UsertypeCheckTest() {
        tolua_open(L);
        for (const char* name : {"Base", "Derived", "Other", "Late", "Deeper"})
            tolua_usertype(L, name);
        registerClass("Base", "");
        registerClass("Derived", "Base");
        registerClass("Other", "");
        lua_settop(L, 0);
    }

    void registerClass(const char* name, const char* base) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        tolua_cclass(L, name, name, base, nullptr);
        lua_pop(L, 1);
    }

    // Checks the value at the top against type; err.type names the expected type on a failure.
    bool check(const char* type, tolua_Error& err) {
        err = tolua_Error{};
        return tolua_isusertype(L, lua_gettop(L), type, 0, &err) != 0;
    }
    bool check(const char* type) {
        tolua_Error err;
        return check(type, err);
    }

    LuaMachine machine;
    lua_State* L = machine.getMainState();
};

TEST_F(UsertypeCheckTest, BoxesPassForTheirClassesAndBasesOnEveryCheck) {
    struct Case {
        void* object;
        const char* pushedAs;
        const char* type;
        bool passes;
    };
    const Case cases[] = {
        {&classA, "Derived", "Derived", true},       {&classA, "Derived", "const Derived", true},
        {&classA, "Derived", "Base", true},          {&classA, "Derived", "const Base", true},
        {&classA, "Derived", "Other", false},        {&classA, "Derived", "const Other", false},
        {&classB, "Base", "Base", true},             {&classB, "Base", "Derived", false},
        {&classB, "Base", "const Derived", false},   {&classC, "const Derived", "Derived", false},
        {&classC, "const Derived", "const Base", true}, {&classA, "Derived", "Missing", false},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pushedAs) + " checked as " + c.type);
            tolua_pushusertype(L, c.object, c.pushedAs);
            tolua_Error err;
            EXPECT_EQ(check(c.type, err), c.passes);
            if (!c.passes) {
                EXPECT_EQ(err.index, lua_gettop(L));
                EXPECT_STREQ(err.type, c.type);
            }
            lua_settop(L, 0);
        }
    }
}

TEST_F(UsertypeCheckTest, OtherValuesAreCheckedAsBefore) {
    struct Case {
        const char* chunk;
        bool passes;
    };
    const Case cases[] = {
        {"return nil", true},
        {"return 5", false},
        {"return {}", false},
        {"return setmetatable({}, Base)", false},
        {"return {['.c_instance'] = derived}", true},
    };
    tolua_pushusertype(L, &classA, "Derived");
    lua_setglobal(L, "derived");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(luaL_dostring(L, c.chunk), 0);
            EXPECT_EQ(check("Base"), c.passes);
            lua_settop(L, 0);
        }
    }
    tolua_Error err;
    EXPECT_EQ(tolua_isusertype(L, 2, "Base", 1, &err), 1) << "an absent argument with a default";
}

TEST_F(UsertypeCheckTest, ABaseRegisteredAfterTheFirstCheckCountsFromThen) {
    tolua_pushusertype(L, &classA, "Derived");
    EXPECT_TRUE(check("Base"));
    EXPECT_FALSE(check("Late"));
    registerClass("Derived", "Late");
    EXPECT_TRUE(check("Late"));
    EXPECT_TRUE(check("const Late"));
    EXPECT_TRUE(check("Base"));

    registerClass("Deeper", "Derived");
    lua_settop(L, 0);
    tolua_pushusertype(L, &classB, "Deeper");
    for (const char* type : {"Deeper", "Derived", "Base", "Late", "const Base"})
        EXPECT_TRUE(check(type)) << type;
    EXPECT_FALSE(check("Other"));
}

TEST_F(UsertypeCheckTest, TheCheckedNameIsReadAsTextEachTime) {
    char type[16];
    std::strcpy(type, "Base");
    tolua_pushusertype(L, &classA, "Derived");
    EXPECT_TRUE(check(type));
    std::strcpy(type, "Other");
    EXPECT_FALSE(check(type));
    std::strcpy(type, "const Base");
    EXPECT_TRUE(check(type));
}

// An address pushed again gives its box again and leaves the rest of the stack as it was,
// also under the const form of a type named without a class table (a container a binding
// hands out by reference) and under a type that box was not made for.
TEST_F(UsertypeCheckTest, AnAddressPushedAgainGivesItsBoxAndKeepsTheStack) {
    struct Case {
        const char* first;
        const char* again;
    };
    const Case cases[] = {
        {"const Late", "const Late"}, {"Late", "Late"},       {"const Base", "const Base"},
        {"Derived", "Derived"},       {"const Late", "Late"}, {"Late", "const Deeper"},
    };
    int objects[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].first) + " then " + cases[i].again);
        lua_settop(L, 0);
        lua_pushinteger(L, 7);
        lua_pushinteger(L, 8);
        tolua_pushusertype(L, &objects[i], cases[i].first);
        tolua_pushusertype(L, &objects[i], cases[i].again);
        ASSERT_EQ(lua_gettop(L), 4);
        EXPECT_EQ(lua_tointeger(L, 1), 7);
        EXPECT_EQ(lua_tointeger(L, 2), 8);
        EXPECT_TRUE(lua_rawequal(L, 3, 4));
        EXPECT_EQ(tolua_tousertype(L, 4, nullptr), &objects[i]);
        EXPECT_TRUE(check(cases[i].again));
    }
}

} // namespace
