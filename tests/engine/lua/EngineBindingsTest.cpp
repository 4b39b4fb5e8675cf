#include "LuaTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <engine/core/Array2D.h>
#include <engine/core/CSVReader.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/material/MatOpLUA.h>
#include <engine/material/OpNode.h>
#include <engine/scene/SkeletalCharacter.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

int tolua_ENGINE_open(lua_State* L);

using namespace QNL;

namespace {

class EngineBindingsTest : public ::testing::Test {
protected:
    EngineBindingsTest() {
        tolua_ENGINE_open(L);
        lua_settop(L, 0);
    }
    template <class T>
    void expose(const char* name, T* object, const char* type) {
        tolua_pushusertype(L, object, type);
        lua_setglobal(L, name);
    }
    std::string eval(const std::string& chunk) {
        luaL_loadstring(L, ("return " + chunk).c_str());
        const int status = lua_pcall(L, 0, 1, 0);
        const char* s = lua_tostring(L, -1);
        std::string text = (status ? "error: " : "") + std::string(s ? s : (lua_isnil(L, -1) ? "nil" : "?"));
        lua_settop(L, 0);
        return text;
    }
    LuaMachine machine;
    lua_State* L = machine.getMainState();
};

} // namespace

TEST_F(EngineBindingsTest, GridsConvertTheirCellsByType) {
    Array2D<uint8_t> bytes(4, 3);
    Array2D<int8_t> signedBytes(2, 2);
    Array2D<uint32_t> words(2, 2);
    Array2D<float> floats(3, 2);
    expose("bytes", &bytes, "Array2D<uint8_t>");
    expose("sbytes", &signedBytes, "Array2D<int8_t>");
    expose("words", &words, "Array2D<uint32_t>");
    expose("floats", &floats, "Array2D<float>");
    EXPECT_EQ(eval("bytes:index(1, 2) .. ',' .. bytes:width() .. ',' .. bytes:height()"), "9,4,3");
    eval("bytes:setValue(1, 2, 300.7)");
    EXPECT_EQ(bytes.value(1, 2), 44);
    EXPECT_EQ(eval("bytes:value(1, 2)"), "44");
    eval("sbytes:setValue(0, 0, -1.9)");
    EXPECT_EQ(eval("sbytes:value(0, 0)"), "-1");
    words.setValue(0, 0, 3000000000u);
    EXPECT_EQ(eval("words:value(0, 0)"), "-1294967296");
    eval("words:setValue(0, 0, -5)");
    EXPECT_EQ(eval("words:value(0, 0)"), "-5");
    eval("floats:setValue(2, 1, 0.25)");
    EXPECT_EQ(eval("floats:value(2, 1)"), "0.25");
    EXPECT_EQ(eval("Array2D_float_ ~= nil and Array2D_uint8_t_ ~= nil"), "?");
    // The map type is registered with the grids.
    luaL_getmetatable(L, "std::map<std::string,int>");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_settop(L, 0);
    // A method taking only its object ignores further arguments; one more than declared
    // is refused by the others.
    EXPECT_EQ(eval("bytes:width('x')"), "4");
    EXPECT_NE(eval("bytes:index(1, 2, 'x')").find("error: "), std::string::npos);
    EXPECT_NE(eval("Array2D_uint8_t_.width(nil)").find("invalid 'self' in function 'width'"), std::string::npos);
}

// A cell outside the grid neither wraps into the next row nor reaches past the cells: a
// write there changes nothing and a read gives 0.
TEST_F(EngineBindingsTest, GridCellsOutsideAreLeftAloneAndReadZero) {
    Array2D<uint8_t> bytes(4, 3);
    Array2D<float> floats(4, 3);
    expose("bytes", &bytes, "Array2D<uint8_t>");
    expose("floats", &floats, "Array2D<float>");
    bytes.setValue(0, 1, 7);
    bytes.setValue(3, 0, 9);
    floats.setValue(0, 1, 0.5f);
    const std::vector<uint8_t> before = bytes.cells();
    const std::vector<float> floatsBefore = floats.cells();
    for (const char* cell : {"4, 0", "-1, 1", "4, 2", "0, 3", "0, -1", "3, 3", "-100000, 0", "0, 100000"}) {
        SCOPED_TRACE(cell);
        eval(std::string("bytes:setValue(") + cell + ", 1)");
        eval(std::string("floats:setValue(") + cell + ", 2)");
        EXPECT_EQ(eval(std::string("bytes:value(") + cell + ")"), "0");
        EXPECT_EQ(eval(std::string("floats:value(") + cell + ")"), "0");
    }
    EXPECT_EQ(bytes.cells(), before);
    EXPECT_EQ(floats.cells(), floatsBefore);
    EXPECT_EQ(eval("bytes:value(0, 1) .. ',' .. bytes:value(3, 0)"), "7,9");
}

TEST_F(EngineBindingsTest, CsvReaderAnswersFromItsTable) {
    test::writeFile("t.csv", "name,count\nwood,3\nstone,5\n");
    CSVReader reader;
    expose("csv", &reader, "CSVReader");
    std::wstring path = L"t.csv";
    tolua_pushusertype(L, &path, "std::wstring");
    lua_setglobal(L, "path");
    EXPECT_EQ(eval("tostring(csv:readFile(path))"), "true");
    EXPECT_EQ(eval("csv:getNumRows() .. ',' .. csv:getNumCols() .. ',' .. csv:getNumCols(1)"), "2,2,2");
    EXPECT_EQ(eval("csv:getHeaderindex().count .. csv:getHeaderindex().name"), "10");
    EXPECT_EQ(eval("select(2, csv:columnExist('nope')) .. tostring(csv:columnExist('nope'))"), "nopefalse");
    EXPECT_EQ(eval("csv:getColumnIndex('count') .. select(2, csv:getColumnIndex('count'))"), "1count");
    EXPECT_EQ(eval("csv:findRowWithText('name', 'stone')"), "1");
    EXPECT_EQ(eval("tostring(csv:cellExists(5, 0)) .. tostring(csv:cellExists(1, 1))"), "falsetrue");
    EXPECT_EQ(eval("tolua.type(csv:getTable())"), "const TableStrings");
    // A text argument is read whole: a zero byte does not cut it.
    EXPECT_EQ(eval("tostring(csv:columnExist('name\\0x'))"), "false");
}

TEST_F(EngineBindingsTest, MatOpAndCharacterMembers) {
    MatOpLUA op;
    expose("op", &op, "MatOpLUA");
    EXPECT_EQ(eval("op:name() .. op:type() .. op:inSlotsCount() .. op:outSlotName() .. op:outSlotDimensions()"),
              "undefinedundefined0noname1");
    testsupport::CodeMadePrefabs prefabs;
    SkeletalCharacter character;
    expose("ch", &character, "SkeletalCharacter");
    std::wstring prefab = L"models/hat.prefab";
    tolua_pushusertype(L, &prefab, "std::wstring");
    lua_setglobal(L, "prefab");
    EXPECT_EQ(eval("ch:attachModel('hat', prefab)"), "hat");
    eval("ch:attachModel('hat', prefab)");
    eval("ch:attachModel('cape', prefab)");
    EXPECT_EQ(eval("ch:getModelsCount()"), "2") << "a name attached again replaces its model";
    EXPECT_EQ(eval("ch:removeModel('hat')"), "hat");
    EXPECT_EQ(character.getModelsCount(), 1);
    eval("ch:removeAllModels()");
    EXPECT_EQ(character.getModelsCount(), 0);
}

TEST_F(EngineBindingsTest, OpNodesBelongToTheEngineMachine) {
    lua_State* E = engineLuaMachine().getMainState();
    tolua_ENGINE_open(E);
    engineLuaMachine().initUdataRegistry();
    {
        OpNode node("OpNode");
        lua_getfield(E, LUA_REGISTRYINDEX, "__udata");
        lua_pushnil(E);
        EXPECT_NE(lua_next(E, -2), 0);
        lua_settop(E, 0);
    }
    lua_getfield(E, LUA_REGISTRYINDEX, "__udata");
    lua_pushnil(E);
    EXPECT_EQ(lua_next(E, -2), 0);
    lua_settop(E, 0);
    luaL_loadstring(E, "local n = OpNode('OpNode') local m = OpNode:new('OpNode') "
                       "return tolua.type(n) .. tolua.type(m), m");
    lua_call(E, 0, 2);
    EXPECT_STREQ(lua_tostring(E, -2), "OpNodeOpNode");
    // The plain form is owned by native code.
    delete static_cast<OpNode*>(tolua_tousertype(E, -1, nullptr));
    lua_settop(E, 0);
    lua_gc(E, LUA_GCCOLLECT, 0);
}

// The package follows the game's rule for the end of the argument list: only a function
// taking exactly one Lua argument ignores what follows it.
TEST_F(EngineBindingsTest, OnlyOneArgumentFunctionsIgnoreExtraArguments) {
    Array2D<float> grid(3, 2);
    expose("grid", &grid, "Array2D<float>");
    const std::pair<const char*, const char*> cases[] = {
        {"grid:width(1, 2)", "3"},
        {"grid:height('x')", "2"},
        {"grid:index(1, 1)", "4"},
        {"grid:index(1, 1, 1)", "error in function 'index'.\n     argument #4 is 'number'; '[no object]' expected.\n"},
        {"grid:index(1)", "error in function 'index'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
        {"grid.width(nil)", "invalid 'self' in function 'width'"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string result = eval(chunk);
        if (result.rfind("error: ", 0) == 0)
            EXPECT_NE(result.find(expected), std::string::npos) << result;
        else
            EXPECT_EQ(result, expected);
    }
}

// A number read into an int keeps its truncation toward zero; one that no int holds (not
// finite, or out of range) is a Lua error naming the argument, not an undefined conversion.
TEST_F(EngineBindingsTest, IntegerArgumentsOutsideTheirTypeAreLuaErrors) {
    Array2D<uint8_t> bytes(4, 3);
    expose("bytes", &bytes, "Array2D<uint8_t>");
    const std::string range = "; an integer from -2147483648 to 2147483647 expected.\n";
    const std::pair<const char*, std::string> cases[] = {
        {"bytes:index(1.7, 2.9)", "9"},
        {"bytes:index(-1.7, 0)", "-1"},
        {"bytes:index(2147483647.9, 0)", "2147483647"},
        {"bytes:index(-2147483648.9, 0)", "-2147483648"},
        // an index beyond the int range is still x + y * width, not an int overflow
        {"bytes:index(2147483647, 1)", "2147483651"},
        {"bytes:index(0, 2147483647)", "8589934588"},
        {"bytes:index(-2147483648, -2147483648)", "-10737418240"},
        {"bytes:index(0/0, 0)", "error in function 'index'.\n     argument #2 is nan" + range},
        {"bytes:index(0, 1/0)", "error in function 'index'.\n     argument #3 is inf" + range},
        {"bytes:index(-1/0, 0)", "error in function 'index'.\n     argument #2 is -inf" + range},
        {"bytes:index(1e30, 0)", "error in function 'index'.\n     argument #2 is 1e+30" + range},
        {"bytes:index(-1e30, 0)", "error in function 'index'.\n     argument #2 is -1e+30" + range},
        {"bytes:index(2147483648, 0)", "error in function 'index'.\n     argument #2 is 2147483648" + range},
        {"bytes:index(-2147483649, 0)", "error in function 'index'.\n     argument #2 is -2147483649" + range},
        {"bytes:value(0/0, 0)", "error in function 'value'.\n     argument #2 is nan" + range},
        {"bytes:setValue(1, 1, 1e30)", "error in function 'setValue'.\n     argument #4 is 1e+30" + range},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string result = eval(chunk);
        if (expected.rfind("error in", 0) == 0)
            EXPECT_EQ(result, "error: [string \"return " + std::string(chunk) + "\"]:1: " + expected);
        else
            EXPECT_EQ(result, expected);
    }
    EXPECT_EQ(bytes.value(1, 1), 0);
    // A read in range still writes.
    eval("bytes:setValue(1, 1, 300.7)");
    EXPECT_EQ(bytes.value(1, 1), 44);
}

// An object taken by reference whose box lost its object (its owner was freed) is a script
// error naming the argument and the function, never a null reference in native code.
TEST_F(EngineBindingsTest, AnEmptiedBoxGivenForAReferenceArgumentIsAScriptError) {
    CSVReader reader;
    SkeletalCharacter character;
    expose("csv", &reader, "CSVReader");
    expose("ch", &character, "SkeletalCharacter");
    std::wstring path = L"t.csv";
    tolua_pushusertype(L, &reader, "CSVReader");
    pushMemberUserType(L, &path, "std::wstring");
    lua_setglobal(L, "path");
    releaseMemberBoxes(L, 1);
    lua_settop(L, 0);
    const std::pair<const char*, const char*> cases[] = {
        {"csv:readFile(path)", "invalid 'path' in function 'readFile'"},
        {"ch:attachModel('hat', path)", "invalid 'prefab' in function 'attachModel'"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string result = eval(chunk);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(expected), std::string::npos) << result;
    }
    EXPECT_EQ(character.getModelsCount(), 0);
}
