#include "LuaTestSupport.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaObjectBase.h>
#include <engine/lua/LuaStackValue.h>

#include <gtest/gtest.h>

#include <csignal>
#include <ios>
#include <new>
#include <stdexcept>

using namespace QNL;
using QNL::test::TestObject;
using QNL::test::expectStops;

namespace {

class LuaObjectBaseTest : public ::testing::Test {
protected:
    LuaObjectBaseTest() {
        test::openTestTypes(L);
        machine.initUdataRegistry();
    }
    int udataCount() {
        lua_getfield(L, LUA_REGISTRYINDEX, "__udata");
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++n;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return n;
    }
    LuaMachine machine;
    lua_State* L = machine.getMainState();
};

} // namespace

TEST_F(LuaObjectBaseTest, ObjectsKeepTheirBoxInUdataWhileTheyLive) {
    auto* object = new TestObject(machine);
    EXPECT_EQ(udataCount(), 1);
    // Script state on the box survives collection while the object lives.
    machine.doString("function TestObject:remember(v) self.kept = v end function TestObject:recall() return self.kept end");
    object->luaCall("remember", 42);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(object->luaCall("recall").toInt(0), 42);
    delete object;
    EXPECT_EQ(udataCount(), 0);
    // Nothing of it is left in the runtime's box cache.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

TEST_F(LuaObjectBaseTest, ANewObjectAtAFreedAddressGetsAFreshBox) {
    machine.doString("function TestObject:mark(v) if v then self.mark_ = v end return self.mark_ end");
    alignas(TestObject) unsigned char storage[sizeof(TestObject)];
    auto* first = new (storage) TestObject(machine);
    first->luaCall("mark", 5);
    first->~TestObject();
    auto* second = new (storage) TestObject(machine);
    EXPECT_EQ(second->luaCall("mark").toInt(-1), -1);
    second->~TestObject();
}

TEST_F(LuaObjectBaseTest, ABoxKeptByAScriptHoldsNoObjectOnceTheObjectIsGone) {
    machine.doString("function TestObject:keep() kept = self end");
    auto* object = new TestObject(machine);
    object->luaCall("keep");
    delete object;
    lua_getglobal(L, "kept");
    ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    // What the bound methods read as their receiver: null, which they refuse.
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// So do the boxes of its members (a field's value handed out by reference), and a new object
// at the same address gets member boxes of its own.
TEST_F(LuaObjectBaseTest, MemberBoxesHoldNoObjectOnceTheirObjectIsGone) {
    struct Owner : TestObject {
        using TestObject::TestObject;
        D3DXVECTOR3 where{1, 2, 3};
    };
    auto keepMember = [&](Owner* owner) {
        luaPush(L, static_cast<const ILuaClass*>(owner));
        pushMemberUserType(L, &owner->where, "D3DXVECTOR3");
        lua_setglobal(L, "kept");
        lua_settop(L, 0);
    };
    auto kept = [&] {
        lua_getglobal(L, "kept");
        void* member = tolua_tousertype(L, -1, nullptr);
        lua_settop(L, 0);
        return member;
    };
    alignas(Owner) unsigned char storage[sizeof(Owner)];
    auto* first = new (storage) Owner(machine);
    keepMember(first);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(kept(), &first->where);
    first->~Owner();
    EXPECT_EQ(kept(), nullptr);
    machine.doString("old = kept");
    auto* second = new (storage) Owner(machine);
    keepMember(second);
    EXPECT_EQ(kept(), &second->where);
    second->~Owner();
    EXPECT_EQ(kept(), nullptr);
    machine.doString("old, kept = nil, nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(LuaObjectBaseTest, ObjectsWithoutClassNameOrRegistryAreNotRegistered) {
    { TestObject unnamed(machine, ""); }
    EXPECT_EQ(udataCount(), 0);
    LuaMachine bare;
    test::openTestTypes(bare.getMainState());
    { TestObject object(bare); }
    lua_getfield(bare.getMainState(), LUA_REGISTRYINDEX, "__udata");
    EXPECT_TRUE(lua_isnil(bare.getMainState(), -1));
}

TEST_F(LuaObjectBaseTest, ScriptReceivesTheObjectFirstAndTheArgumentsInScriptOrder) {
    TestObject object(machine);
    machine.doString("function TestObject:args(...) local t = {tostring(self == last)} "
                     "for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end "
                     "return table.concat(t, ' ') end "
                     "function TestObject:same(o) last = o return 'x' end "
                     "function TestObject:none() end function TestObject:many() return 1, 2 end");
    EXPECT_EQ(object.luaCall("same", &object).toString(""), "x");
    EXPECT_EQ(object.luaCall("args", 7u, 9u, std::string("evt")).toString(""), "true evt 7 9");
    EXPECT_EQ(object.luaCall("args", 0.5f).toString(""), "true 0.5");
    EXPECT_EQ(object.luaCall("args", 4294967295u).toString(""), "true 4294967295");
    EXPECT_EQ(object.luaCall("args", true).toString(""), "true true");
    EXPECT_EQ(object.luaCall("args", &object, false).toString("").substr(0, 10), "true userd");
    // No object (a native caller handing on a script's nil) arrives as nil.
    EXPECT_EQ(object.luaCall("args", static_cast<TestObject*>(nullptr), 1u).toString(""), "true nil 1");
    EXPECT_EQ(object.luaCall("args", 3u, D3DXVECTOR2(1, 2), D3DXVECTOR2(3, 4)).toString("").substr(0, 10),
              "true userd");
    {
        LuaStackValue nothing = object.luaCall("none");
        EXPECT_TRUE(lua_isnil(L, -1));
        EXPECT_EQ(nothing.toInt(3), 3);
    }
    EXPECT_EQ(object.luaCall("many").toInt(0), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaObjectBaseTest, GlobalCallsAcceptNativeFunctions) {
    TestObject object(machine);
    machine.doString("function add(a, b) return a + b end");
    EXPECT_EQ(object.luaCallGlobal("add", 2, 3).toInt(0), 5);
    EXPECT_EQ(object.luaCallGlobal("tostring", 12).toString(""), "12");
    EXPECT_EQ(lua_gettop(L), 0);
}

namespace {

template <class E>
int throwing(lua_State*) {
    throw E("why");
}

int throwsInt(lua_State*) {
    throw 5;
}

int throwsBadArray(lua_State*) {
    throw std::bad_array_new_length();
}

} // namespace

using LuaObjectBaseDeath = ::testing::Test;

TEST(LuaObjectBaseDeath, MissingOrNativeMethodStops) {
    expectStops([](LuaMachine&, TestObject& o) { o.luaCall("absent"); }, "\tno absent function\t[", false);
    expectStops(
        [](LuaMachine& m, TestObject& o) {
            lua_register(m.getMainState(), "nativeOne", throwsInt);
            m.doString("TestObject.native = nativeOne");
            o.luaCall("native");
        },
        "\tno native function\t[", false);
    expectStops([](LuaMachine&, TestObject& o) { o.luaCallGlobal("absentGlobal"); }, "\tno absentGlobal function\t[",
                false);
}

TEST(LuaObjectBaseDeath, ObjectOfAnUnknownClassStops) {
    expectStops(
        [](LuaMachine& m, TestObject&) {
            m.initUdataRegistry();
            TestObject stranger(m, "NoSuchClass");
        },
        "\tcan't pushusertype\t[", false);
    expectStops(
        [](LuaMachine&, TestObject&) {
            LuaMachine other;
            TestObject stranger(other, "TestObject");
            stranger.luaCall("x");
        },
        "\tno object\t[", false);
}

TEST(LuaObjectBaseDeath, ScriptErrorInsideACallGoesToTheErrorHandler) {
    expectStops(
        [](LuaMachine& m, TestObject& o) {
            m.doString("function TestObject:fail() error('my failure') end");
            o.luaCall("fail");
        },
        "\"]:1: my failure\n", false);
}

TEST(LuaObjectBaseDeath, NativeExceptionsAreNamedByTheirStandardClass) {
    struct Case {
        lua_CFunction f;
        std::string line;
        bool stop;
    };
    const Case cases[] = {
        {throwing<std::runtime_error>, "doLuaCall(boom): C++ exception runtime_error thrown (reason=[why]", true},
        {throwing<std::ios_base::failure>, "doLuaCall(boom): C++ exception ios_base::failure thrown (reason=[why",
         true},
        {throwing<std::out_of_range>, "doLuaCall(boom): C++ exception out_of_range thrown (reason=[why]", true},
        {throwsBadArray, "doLuaCall(boom): C++ exception bad_array_new_length thrown", true},
        {throwsInt, "doLuaCall(boom): unknown C++ exception thrown", false},
    };
    for (const Case& c : cases) {
        expectStops(
            [&](LuaMachine& m, TestObject& o) {
                lua_register(m.getMainState(), "nativeThrow", c.f);
                m.doString("function TestObject:boom() local here = 1; nativeThrow() end");
                o.luaCall("boom");
            },
            c.line, c.stop);
        // The call stack at the throw is logged first.
        EXPECT_NE(test::readFile("log.log").find("nativeThrow() end:1 (unknown)\n        self = userdata"), std::string::npos)
            << test::readFile("log.log");
    }
}
