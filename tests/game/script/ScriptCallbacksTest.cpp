#include "GameLuaTestSupport.h"

#include <engine/core/Log.h>
#include <game/script/GameLuaObject.h>
#include <game/script/LuaFuncNames.h>

#include <gtest/gtest.h>

#include <csignal>

using namespace QNL;

namespace {

// A game object that learns its callback mask at construction the way buildings do.
class MaskedObject : public GameLuaObject {
public:
    explicit MaskedObject(const std::string& luaClass) : GameLuaObject(0, luaClass) {
        LuaMutexGuard lock(*this);
        funcBitMask = static_cast<uint32_t>(luaCall("getFuncBitMask").toInt(0));
        luaCallEx(BLF_INIT, funcBitMask);
    }
    uint32_t funcBitMask = 0;
};

const char* callbacksScript = R"(
    names = {}
    function bitMaskOf(class)
        local mask = 0
        for i, name in ipairs(names) do
            if isLuaFunction(rawget(class, name)) then mask = mask + 2 ^ (i - 1) end
        end
        return mask
    end
    Plain = regMeta('Plain', GameMap)
    function Plain:getFuncBitMask() return 0 end
    Busy = regMeta('Busy', GameMap)
    function Busy:getFuncBitMask() return bitMaskOf(Busy) end
    function Busy:init() inits = (inits or 0) + 1 end
    function Busy:onEvent(text, a, b) return text .. ',' .. a .. ',' .. b end
    function Busy:onBuildProgress(f) return f * 2, 'second' end
    function Busy:update(ms) end
    Lying = regMeta('Lying', GameMap)
    function Lying:getFuncBitMask() return 2 ^ 16 end
)";

class ScriptCallbacksTest : public ::testing::Test {
protected:
    ScriptCallbacksTest() {
        test::writeFile("scripts/main.lua", callbacksScript);
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        pushStringArray(L, getBuildingLuafuncNames());
        lua_setglobal(L, "names");
    }
    ~ScriptCallbacksTest() override { GameLuaMachine::destroyInstance(); }
};

} // namespace

TEST(LuaFuncNames, TablesListTheCallbacksInIndexOrder) {
    const std::vector<std::string> building = getBuildingLuafuncNames();
    ASSERT_EQ(building.size(), 22u);
    EXPECT_EQ(building.front(), "init");
    EXPECT_EQ(building[5], "onEvent");
    EXPECT_EQ(building[18], "updateEmitter");
    EXPECT_EQ(building.back(), "onDestroy");
    EXPECT_EQ(getBuildingLuafuncNames(), building);
    EXPECT_EQ(buildingLuafuncTable().size(), 22u);
    EXPECT_EQ(getAnimalLuafuncNames(), (std::vector<std::string>{"update", "action"}));
    EXPECT_EQ(getHumanLuafuncNames(), (std::vector<std::string>{"surviveUpdate", "noworkUpdate"}));
}

TEST_F(ScriptCallbacksTest, MaskSelectsTheCallbacksThatAreCalled) {
    MaskedObject plain("Plain");
    EXPECT_EQ(plain.funcBitMask, 0u);
    {
        LuaStackValue none = plain.luaCallEx(BLF_ON_BUILD_PROGRESS, plain.funcBitMask, 0.5f);
        EXPECT_TRUE(none.empty());
        EXPECT_FLOAT_EQ(none.toNumber(2.f), 2.f);
    }
    MaskedObject busy("Busy");
    EXPECT_EQ(busy.funcBitMask, (1u << BLF_INIT) | (1u << BLF_ON_EVENT) | (1u << BLF_ON_BUILD_PROGRESS) |
                                    (1u << BLF_UPDATE));
    EXPECT_EQ(GameLuaMachine::getInstance()->getGlobalString("inits"), "1");
    EXPECT_EQ(busy.luaCallEx(BLF_ON_EVENT, busy.funcBitMask, 7u, 9u, std::string("evt")).toString(""), "evt,7,9");
    EXPECT_FLOAT_EQ(busy.luaCallEx(BLF_ON_BUILD_PROGRESS, busy.funcBitMask, 0.25f).toNumber(0.f), 0.5f);
    EXPECT_EQ(busy.luaCallEx(BLF_UPDATE, busy.funcBitMask, 1000u).toInt(-1), -1);
    EXPECT_EQ(lua_gettop(GameLuaMachine::getInstance()->getMainState()), 0);
}

TEST(ScriptCallbacksDeath, IndexOutsideTheTableStopsWhateverTheMask) {
    for (int index : {22, -1}) {
        EXPECT_EXIT(
            {
                openLogFile();
                getBuildingLuafuncNames();
                GameLuaObject object(0, "");
                object.luaCallEx(index, 0);
            },
            testing::KilledBySignal(SIGABRT), "");
        EXPECT_NE(test::readFile("log.log").find("\tindex out of array\t["), std::string::npos);
    }
    // Before the scripts asked for the names every index is outside.
    EXPECT_EXIT(
        {
            openLogFile();
            GameLuaObject object(0, "");
            object.luaCallEx(0, 0);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tindex out of array\t["), std::string::npos);
}

TEST(ScriptCallbacksDeath, SetBitForAMissingMethodStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            test::writeFile("scripts/main.lua", callbacksScript);
            GameLuaMachine::processorCountOverride = 1;
            test::startSession(*GameLuaMachine::getInstance());
            getBuildingLuafuncNames();
            MaskedObject lying("Lying");
            lying.luaCallEx(BLF_ON_PIVOTS_GENERATION, lying.funcBitMask);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(test::readFile("log.log").find("\tno onPivotsGeneration function\t["), std::string::npos);
}
