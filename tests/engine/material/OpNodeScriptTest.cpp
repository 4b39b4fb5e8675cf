// Script-side graph nodes: scripts make OpNode objects by script class name (a class the
// machine knows); their peers live in the material graph's own machine whichever machine
// the script runs on, for exactly as long as the objects; MatOpLUA answers its fixed values.
#include <engine/lua/LuaMachine.h>
#include <engine/material/MatOpLUA.h>
#include <engine/material/OpNode.h>

#include <gtest/gtest.h>
#include <tolua++.h>

#include <string>

int tolua_ENGINE_open(lua_State* L);

using namespace QNL;

namespace {

// Entries of the peer registry "__udata" of a state.
int opNodePeerCount(lua_State* L) {
    LuaMutexGuard lock(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "__udata");
    int count = 0;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return count;
}

// Runs a chunk under pcall; its error text, or "" and its one result left as a string.
std::string opNodeRun(lua_State* L, const std::string& chunk, std::string* result = nullptr) {
    LuaMutexGuard lock(L);
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    if (result)
        *result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return "";
}

void opNodeCollect(lua_State* L) {
    LuaMutexGuard lock(L);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST(OpNodeScript, aScriptMakesOpNodesByClassNameInTheGraphMachine) {
    lua_State* G = materialGraphMachine().getMainState();
    EXPECT_EQ(&materialGraphMachine(), &engineLuaMachine());
    opNodeCollect(G);
    const int before = opNodePeerCount(G);
    std::string types;
    ASSERT_EQ(
        opNodeRun(
            G,
            "kept = OpNode:new('OpNode') local a = OpNode('OpNode') local b = OpNode:new_local('OpNode') "
            "return tolua.type(kept) .. ' ' .. tolua.type(a) .. ' ' .. tolua.type(b)",
            &types),
        "");
    EXPECT_EQ(types, "OpNode OpNode OpNode");
    // Each has its peer in this machine. (Here the peer registry holds the script values
    // strongly, so the collector leaves them; a script on another machine loses its object
    // to the collector, see below.)
    opNodeCollect(G);
    EXPECT_EQ(opNodePeerCount(G), before + 3);
    // The one made by new belongs to native code, which ends it here.
    LuaMutexGuard lock(G);
    lua_getglobal(G, "kept");
    delete static_cast<OpNode*>(tolua_tousertype(G, -1, nullptr));
    lua_pop(G, 1);
    EXPECT_EQ(opNodePeerCount(G), before + 2);
    lua_pushnil(G);
    lua_setglobal(G, "kept");
}

TEST(OpNodeScript, aPeerLivesInTheGraphMachineNotInTheCallingScriptsMachine) {
    LuaMachine caller;
    lua_State* C = caller.getMainState();
    tolua_ENGINE_open(C);
    caller.initUdataRegistry();
    lua_State* G = materialGraphMachine().getMainState();
    opNodeCollect(G);
    const int graphBefore = opNodePeerCount(G);
    std::string made;
    ASSERT_EQ(opNodeRun(C, "held = OpNode('OpNode') return tolua.type(held)", &made), "");
    EXPECT_EQ(made, "OpNode");
    EXPECT_EQ(opNodePeerCount(G), graphBefore + 1);
    EXPECT_EQ(opNodePeerCount(C), 0);
    ASSERT_EQ(opNodeRun(C, "held = nil return ''"), "");
    opNodeCollect(C);
    EXPECT_EQ(opNodePeerCount(G), graphBefore);
}

TEST(OpNodeScript, anEmptyNameMakesNoPeerAndANamedOneRegistersUntilDestroyed) {
    lua_State* G = materialGraphMachine().getMainState();
    opNodeCollect(G);
    const int before = opNodePeerCount(G);
    {
        OpNode plain("");
        EXPECT_EQ(plain.getLuaClassName(), "");
        EXPECT_EQ(opNodePeerCount(G), before);
    }
    EXPECT_EQ(opNodePeerCount(G), before);
    {
        OpNode named("OpNode");
        EXPECT_EQ(named.getLuaClassName(), "OpNode");
        EXPECT_EQ(named.getLuaMachine(), &materialGraphMachine());
        EXPECT_EQ(opNodePeerCount(G), before + 1);
    }
    EXPECT_EQ(opNodePeerCount(G), before);
}

TEST(OpNodeScript, wrongArgumentsAreScriptErrors) {
    lua_State* G = materialGraphMachine().getMainState();
    for (const char* chunk : {"return OpNode:new({})", "return OpNode:new()", "return OpNode.new({}, 'x')",
                              "return OpNode:new('a', 'b')", "return OpNode:new_local()"}) {
        const std::string error = opNodeRun(G, chunk);
        EXPECT_NE(error.find("error in function 'new'."), std::string::npos) << chunk << ": " << error;
    }
}

TEST(OpNodeScript, matOpLuaAnswersItsFixedValues) {
    lua_State* G = materialGraphMachine().getMainState();
    MatOpLUA op;
    {
        LuaMutexGuard lock(G);
        tolua_pushusertype(G, &op, "MatOpLUA");
        lua_setglobal(G, "op");
    }
    std::string values;
    ASSERT_EQ(
        opNodeRun(G,
                  "return table.concat({op:name(), op:type(), op:inSlotsCount(), op:outSlotsCount(), "
                  "op:inSlotName(), op:outSlotName(), op:inSlotDimension(), op:outSlotDimensions()}, ' ')",
                  &values),
        "");
    EXPECT_EQ(values, "undefined undefined 0 0 noname noname 1 1");
    EXPECT_NE(opNodeRun(G, "return op.name(5)").find("name"), std::string::npos);
    opNodeRun(G, "op = nil return ''");
}

} // namespace
