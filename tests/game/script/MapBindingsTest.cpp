// Scripts reach the map's lights, its hit test and a living object's brushes through the
// bindings, on a small world.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/Hit.h>
#include <game/map/LightObject.h>

#include <gtest/gtest.h>
#include <tolua++.h>

using namespace QNL;
using namespace QNL::livetest;

namespace mapbindingstest {

// A built building of 2 x 2 cells, 3 high, that the map's hit test sees.
class BoxBuilding : public LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    uint32_t getWidthDefault() const override { return 2; }
    uint32_t getLengthDefault() const override { return 2; }
    float getBuildingHeight() const override { return 3.0f; }
};

class MapBindingsTest : public LiveWorldTest {
protected:
    MapBindingsTest() { hall.name = "hall"; }
    ~MapBindingsTest() override {
        runScript("a, b, m, brush = nil, nil, nil, nil collectgarbage('collect')");
        releaseWorld();
    }

    GameMap& map() { return *GameMap::getInstance(); }
    void setGlobal(const char* name, void* object, const char* type) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        tolua_pushusertype(L, object, type);
        lua_setglobal(L, name);
    }
    // The chunk's results through tostring, joined by "|".
    std::string eval(const std::string& chunk) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        const std::string code = "local r = {" + chunk +
                                 "} local t = {} for i = 1, table.maxn(r) do t[i] = tostring(r[i]) end "
                                 "return table.concat(t, '|')";
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + message;
        }
        std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    BuildingConfig hall;
};

TEST_F(MapBindingsTest, ScriptsAddAttachAndRemoveALightOnABrush) {
    test::writeFile("prefabs/bell.prefab", "bell");
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f, 5, true);
    animal->addBrush("prefabs/bell.prefab");
    setGlobal("a", animal.get(), "Animal");
    runScript("m = getGameMap() brush = a:getBrush(0) "
              "light = m:addLight(D3DXVECTOR3(1, 2, 3), 4, D3DXVECTOR3(0.5, 0.5, 1), 7.9)");
    const ObjectUID id = static_cast<ObjectUID>(std::stoul(eval("light")));
    const LightObject* light = map().getLight(id);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->parameter, 7);
    EXPECT_EQ(light->radius, 4.0f);
    EXPECT_EQ(light->colour.z, 1.0f);
    EXPECT_EQ(light->getAttachment(), nullptr);

    EXPECT_EQ(eval("m:attachLight(light, brush, D3DXVECTOR3(0, 1, 0)), m:attachLight(light + 1000, brush, "
                   "D3DXVECTOR3(0, 1, 0)), tolua.type(brush), a:getBrushesCount()"),
              "true|false|BrushHandle|1");
    ASSERT_NE(light->getAttachment(), nullptr);
    EXPECT_EQ(light->getAttachment()->brush.id, animal->getBrush(0).id);
    EXPECT_EQ(light->getAttachment()->offset.y, 1.0f);

    EXPECT_EQ(eval("m:removeLight(light)"), "");
    EXPECT_EQ(map().getLight(id), nullptr);
    // A brush index past the list is the script's mistake: a Lua error, the program goes on.
    EXPECT_NE(eval("a:getBrush(1)").find("ERROR! Bad idx getBrush in LiveObject"), std::string::npos);
    EXPECT_NE(eval("a:getBrush(-1)").find("ERROR! Bad idx getBrush in LiveObject"), std::string::npos);
    EXPECT_EQ(eval("m.__TheSingleton_GameMap___ ~= nil, tolua.type(m.__TheSingleton_GameMap___)"),
              "true|TheSingleton<GameMap>");
}

TEST_F(MapBindingsTest, ScriptsHitABuildingAndBuildHitsOfEveryKind) {
    auto building = std::make_shared<BoxBuilding>(&hall);
    building->setPos(D3DXVECTOR2(20.0f, 20.0f));
    building->setCurrentState(BUILDING_BUILT);
    map().addBuilding(building);
    setGlobal("b", building.get(), "Building");
    runScript("m = getGameMap()");
    EXPECT_EQ(eval("(function() local h = m:hitTest(D3DXVECTOR3(20, 10, 20), D3DXVECTOR3(20, -5, 20)) "
                   "return h:getType() == HIT_BUILDING, rawequal(h:getBuilding(), b), h:getLiveObject(), "
                   "h:getPoint().y, tolua.type(h) end)()"),
              "true|true|nil|-5|Hit");
    EXPECT_EQ(eval("m:hitTest(D3DXVECTOR3(20, 10, 20), D3DXVECTOR3(20, -5, 20), true, false):getType() == "
                   "HIT_LANDSCAPE, m:hitTest(D3DXVECTOR3(20, 10, 20), D3DXVECTOR3(20, 9, 20)):getType()"),
              "true|0");
    // The constructors: the last registered is tried first and falls back in turn.
    const std::pair<const char*, const char*> cases[] = {
        {"Hit():getType()", "0"},
        {"Hit(HIT_WATER, D3DXVECTOR3(1, 2, 3)):getType(), Hit(4.7, D3DXVECTOR3(1, 2, 3)):getPoint().z", "4|3"},
        {"Hit(b, D3DXVECTOR3(1, 2, 3)):getType(), rawequal(Hit(b, D3DXVECTOR3(0, 0, 0)):getBuilding(), b)",
         "1|true"},
        {"Hit(nil, D3DXVECTOR3(1, 2, 3)):getType(), Hit(nil, D3DXVECTOR3(1, 2, 3)):getLiveObject() == nil", "2|true"},
        {"Hit(b, D3DXVECTOR3(0, 0, 0)):getLiveObject() == nil, "
         "Hit:new_local(HIT_NONE, D3DXVECTOR3(0, 0, 0)):getBuilding() == nil", "true|true"},
        // The first takes only the class table, so it ignores what follows.
        {"Hit('x', D3DXVECTOR3(0, 0, 0)):getType(), Hit(HIT_WATER):getType()", "0|0"},
        {"select(2, pcall(Hit.new))", "error in function 'new'.\n     argument #1 is '[no object]'; 'Hit' expected.\n"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(eval(chunk), expected);
    }
    EXPECT_EQ(eval("tolua.type(b.__BuffList__), tolua.type(b.__std__enable_shared_from_this_Building___)"),
              "BuffList|std::enable_shared_from_this<Building>");
}

} // namespace mapbindingstest
