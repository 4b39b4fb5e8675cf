#include "LuaTestSupport.h"

#include <engine/lua/LuaStackValue.h>

#include <cstdint>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace QNL;

namespace {

class LuaStackValueTest : public ::testing::Test {
protected:
    LuaMachine machine;
    lua_State* L = machine.getMainState();

    LuaStackValue value(const char* expression) {
        machine.doString(std::string("return ") + expression);
        return LuaStackValue(L);
    }
};

} // namespace

TEST_F(LuaStackValueTest, ScalarReadersTakeTheirKindAndFallBackOtherwise) {
    {
        LuaStackValue v = value("nil");
        EXPECT_EQ(v.toInt(7), 7);
        EXPECT_TRUE(v.toBool(true));
        EXPECT_EQ(v.toString("d"), "d");
        EXPECT_FLOAT_EQ(v.toNumber(2.f), 2.f);
    }
    {
        LuaStackValue v = value("'12'");
        EXPECT_EQ(v.toInt(0), 12);
        EXPECT_FLOAT_EQ(v.toNumber(0.f), 12.f);
        EXPECT_FALSE(v.toBool(false));
        EXPECT_EQ(v.toString(""), "12");
    }
    {
        LuaStackValue v = value("3.75");
        EXPECT_EQ(v.toInt(0), 3);
        EXPECT_EQ(v.toString(""), "3.75");
    }
    {
        LuaStackValue v = value("false");
        EXPECT_FALSE(v.toBool(true));
        EXPECT_EQ(v.toInt(5), 5);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// Lua's own integer conversion is undefined for these numbers: they never reach it.
TEST_F(LuaStackValueTest, IntReaderHoldsNumbersBeyondTheIntRangeAndDefaultsForNaN) {
    const std::pair<const char*, int> cases[] = {
        {"-2.9", -2},
        {"2^31", static_cast<int>(2147483648u)}, // the unsigned fields' bits
        {"2^32 - 1", -1},
        {"-2^31", INT32_MIN},
        {"2^32", INT32_MAX},
        {"-2^31 - 1", INT32_MIN},
        {"1e300", INT32_MAX},
        {"-1e300", INT32_MIN},
        {"2^63", INT32_MAX},
        {"1/0", INT32_MAX},
        {"-1/0", INT32_MIN},
        {"0/0", 7},
        {"'nan'", 7},
        {"'1e300'", INT32_MAX},
    };
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(value(expression).toInt(7), expected);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackValueTest, EmptyHolderGivesDefaultsAndPopsNothing) {
    lua_pushnumber(L, 1);
    {
        LuaStackValue v;
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(v.toInt(9), 9);
        EXPECT_TRUE(v.toFloatArray().empty());
    }
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaStackValueTest, ArrayReadersStopAtTheFirstElementOfAnotherKind) {
    EXPECT_EQ(value("{1.5, '2', 'a', 4}").toFloatArray(), (std::vector<float>{1.5f, 2.f, 0.f, 4.f}));
    EXPECT_EQ(value("{1, nil, 3}").toFloatArray(), (std::vector<float>{1.f}));
    EXPECT_EQ(value("{1, true, 3}").toFloatArray(), (std::vector<float>{1.f}));
    EXPECT_EQ(value("{'a', 2, {}, 'b'}").toStringArray(), (std::vector<std::string>{"a", "2"}));
    EXPECT_TRUE(value("5").toStringArray().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackValueTest, MapReadersConvertKeysAndValues) {
    EXPECT_EQ(value("{a = 2.9, b = -2.9, c = 'x'}").toIntMap(),
              (std::map<std::string, int32_t>{{"a", 2}, {"b", -2}, {"c", 0}}));
    // Beyond the 32-bit range a value is held at the nearest end; a NaN reads 0.
    EXPECT_EQ(value("{a = 1e20, b = -1e20, c = 0/0}").toIntMap(),
              (std::map<std::string, int32_t>{{"a", INT32_MAX}, {"b", INT32_MIN}, {"c", 0}}));
    EXPECT_EQ(value("{a = 'x', b = 3}").toStringMap(), (std::map<std::string, std::string>{{"a", "x"}, {"b", "3"}}));
    {
        LuaStackValue v = value("{[1] = 'one', two = 'b'}");
        EXPECT_EQ(v.toStringMap(), (std::map<std::string, std::string>{{"1", "one"}, {"two", "b"}}));
        EXPECT_TRUE(lua_istable(L, -1));
    }
    EXPECT_TRUE(value("'x'").toStringMap().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackValueTest, PushersAndContainerConversionsBuildTheirValues) {
    machine.doString("function describe(...) local t = {} for i = 1, select('#', ...) do "
                     "t[i] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end "
                     "return table.concat(t, ',') end");
    lua_getglobal(L, "describe");
    luaPush(L, true);
    luaPush(L, int32_t(-3));
    luaPush(L, uint32_t(4294967295u));
    luaPush(L, 0.5f);
    luaPush(L, 2.25);
    luaPush(L, std::string("ab\0cd", 5));
    lua_call(L, 6, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "boolean:true,number:-3,number:4294967295,number:0.5,number:2.25,string:ab");
    lua_settop(L, 0);

    pushStdString(L, std::string("ab\0cd", 5));
    EXPECT_EQ(lua_objlen(L, -1), 5u);
    lua_settop(L, 0);

    pushStringArray(L, {"x", "y"});
    lua_setglobal(L, "arr");
    pushIntMap(L, {{"a", 1}, {"b", -2}});
    lua_setglobal(L, "im");
    pushStringMap(L, {{"k", "v"}});
    lua_setglobal(L, "sm");
    pushBoolMap(L, {{"t", true}, {"f", false}});
    lua_setglobal(L, "bm");
    machine.doString("return #arr .. arr[1] .. arr[2] .. im.a .. im.b .. sm.k .. tostring(bm.t) .. tostring(bm.f)");
    EXPECT_STREQ(lua_tostring(L, -1), "2xy1-2vtruefalse");
    lua_settop(L, 0);
}

TEST_F(LuaStackValueTest, TextArgumentsUseTheDefaultOnlyWhenNotGiven) {
    lua_pushstring(L, "a");
    lua_pushnumber(L, 2);
    EXPECT_EQ(toStdString(L, 3, "def"), "def");
    EXPECT_EQ(toStdString(L, 3), "");
    EXPECT_EQ(toStdString(L, 2, "def"), "2");
    lua_pushnil(L);
    EXPECT_EQ(toStdString(L, 3, "def"), "");
    lua_pushlstring(L, "a\0b", 3);
    EXPECT_EQ(toStdString(L, 4), std::string("a\0b", 3));
}

// Only binding boxes and light pointers are objects: a bare or a foreign userdata holds no
// pointer to read, and the array ends there.
TEST_F(LuaStackValueTest, ObjectArrayReaderTakesOnlyBindingBoxesAndLightPointers) {
    test::openTestTypes(L);
    int marker = 0;
    const auto arrayOf = [&](const std::function<void()>& pushThird) {
        lua_createtable(L, 4, 0);
        pushVector2(L, D3DXVECTOR2(1.f, 2.f));
        lua_rawseti(L, -2, 1);
        lua_pushlightuserdata(L, &marker);
        lua_rawseti(L, -2, 2);
        pushThird();
        lua_rawseti(L, -2, 3);
        lua_pushlightuserdata(L, &marker);
        lua_rawseti(L, -2, 4);
        return LuaStackValue(L);
    };
    {
        LuaStackValue v = arrayOf([&] { pushVector3(L, D3DXVECTOR3(1.f, 2.f, 3.f)); });
        const std::vector<void*> objects = v.toObjectArray();
        ASSERT_EQ(objects.size(), 4u);
        lua_rawgeti(L, -1, 1);
        EXPECT_EQ(objects[0], tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        EXPECT_EQ(objects[1], &marker);
    }
    const std::pair<const char*, std::function<void()>> foreign[] = {
        {"bare userdata", [&] { lua_newuserdata(L, 0); }},
        {"pointer-sized userdata without a type",
         [&] { *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = &marker; }},
        {"userdata of an unregistered metatable", [&] {
             lua_newuserdata(L, sizeof(void*));
             luaL_newmetatable(L, "ForeignType");
             lua_setmetatable(L, -2);
         }},
    };
    for (const auto& [name, pushThird] : foreign) {
        SCOPED_TRACE(name);
        EXPECT_EQ(arrayOf(pushThird).toObjectArray().size(), 2u);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackValueTest, VectorsArePushedAsCollectedCopies) {
    test::openTestTypes(L);
    const D3DXVECTOR3 v(1.f, 2.f, 3.f);
    pushVector3(L, v);
    auto* copy = static_cast<D3DXVECTOR3*>(tolua_tousertype(L, -1, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &v);
    EXPECT_EQ(copy->y, 2.f);
    EXPECT_EQ(tolua_typename(L, -1), std::string("D3DXVECTOR3"));
    lua_pop(L, 2);
    pushVector2(L, D3DXVECTOR2(4.f, 5.f));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}
