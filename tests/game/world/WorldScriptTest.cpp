// The scripts' view of world objects through the real script host: ids (nil for 0),
// positions, storage operations and the game object's state.
#include "WorldTestSupport.h"

#include <game/world/GameObject.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace QNL;

namespace {

class WorldScriptTest : public ::testing::Test {
protected:
    WorldScriptTest() {
        worldtest::useTestConfig();
        worldtest::scriptedMap();
    }
    void expose(const char* name, ILuaClass* object) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        luaPush(L, static_cast<const ILuaClass*>(object));
        lua_setglobal(L, name);
    }
    void forget(const char* name) { GameLuaMachine::getInstance()->doString(std::string(name) + " = nil"); }
};

TEST_F(WorldScriptTest, scriptsReadAndChangeAStorage) {
    ResourceStorage storage(0, "ResourceStorage");
    expose("store", &storage);
    GameLuaMachine::getInstance()->doString(
        "store:setResourceCount('wood', 5) store:setCapacity(8) store:appendPutReservation('stone', 2) "
        "store:setPos(3, 4)");
    EXPECT_EQ(storage.getResourceCount("wood"), 5u);
    EXPECT_EQ(worldtest::scriptGlobal("store:getFreeSpace()"), "1");
    EXPECT_EQ(worldtest::scriptGlobal("store:retrieveResource('wood', 6)"), "false");
    EXPECT_EQ(worldtest::scriptGlobal("store:retrieveResource('wood', 2)"), "true");
    EXPECT_EQ(worldtest::scriptGlobal("store:getFirstResource() .. store:getResourceCount('wood')"), "wood3");
    EXPECT_EQ(worldtest::scriptGlobal("store:getResourcesWeight()"), "6");
    EXPECT_EQ(worldtest::scriptGlobal("store:getPos().y"), "4");
    EXPECT_EQ(worldtest::scriptGlobal("store:getUID()"), std::to_string(storage.getUID()));
    forget("store");
}

TEST_F(WorldScriptTest, theIdZeroReachesScriptsAsNil) {
    GameObject object(0, "GameObject");
    expose("thing", &object);
    EXPECT_EQ(worldtest::scriptGlobal("thing:getState()"), "0");
    pugi::xml_document document;
    object.load(worldtest::parseNode(document, R"(<b><gO s="4"/></b>)"));
    EXPECT_EQ(worldtest::scriptGlobal("thing:getUID()"), "nil");
    EXPECT_EQ(worldtest::scriptGlobal("thing:getState()"), "4");
    forget("thing");
}

TEST_F(WorldScriptTest, theMapReleaseStartsTheIdsAgain) {
    // In a child: the release deletes the script machine that the other tests share.
    EXPECT_EXIT(
        {
            setMasterUid(500);
            GameMap::getInstance()->releaseMap();
            std::exit(newObjectUID() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
