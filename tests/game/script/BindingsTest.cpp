#include "GameLuaTestSupport.h"

#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaStackValue.h>
#include <game/buildings/Building.h>
#include <game/frame/EventSystem.h>
#include <game/render/RenderTargets.h>
#include <game/script/BindingConversions.h>
#include <game/ui/WindowManager.h>
#include <game/world/Game.h>
#include <game/config/AnimalConfig.h>
#include <game/world/Animal.h>
#include <game/world/ResourceStorage.h>
#include <game/config/StartGameInfo.h>
#include <game/script/Pos2Dint.h>

#include <gtest/gtest.h>
#include <plat/d3dx.h>
#include <tolua++.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <utility>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

using namespace QNL;

namespace {

class PlainStorage : public ResourceStorage {
public:
    // The base gives an object made with id 0 a fresh id; this one keeps 0.
    explicit PlainStorage(ObjectUID id) : ResourceStorage(id, "PlainStorage") { uid = id; }
};

class BindingsTest : public ::testing::Test {
protected:
    BindingsTest() {
        test::writeFile("scripts/main.lua", "PlainStorage = regMeta('PlainStorage', ResourceStorage) "
                                            "Probe = regMeta('Probe', TaskScript) function Probe:onDestroy() end "
                                            "function v2s(v) return v.x .. ',' .. v.y end "
                                            "function v3s(v) return v.x .. ',' .. v.y .. ',' .. v.z end "
                                            "function err(f, ...) local ok, m = pcall(f, ...) "
                                            "  if ok then return 'ok' end return m end");
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(machine());
    }
    ~BindingsTest() override {
        GameLuaMachine::destroyInstance();
        EventSystem::destroyInstance();
    }
    GameLuaMachine& machine() { return *GameLuaMachine::getInstance(); }
    lua_State* state() { return machine().getMainState(); }
    // The chunk's results through tostring, joined by "|".
    std::string eval(const std::string& chunk) {
        lua_State* L = state();
        machine().doString("local r = {" + chunk +
                           "} local t = {} for i = 1, table.maxn(r) do t[i] = tostring(r[i]) end "
                           "result = table.concat(t, '|')");
        lua_getglobal(L, "result");
        const char* s = lua_tostring(L, -1);
        std::string text = s ? s : "?";
        lua_settop(L, 0);
        return text;
    }
    // The error message of the chunk run as a function body, "ok" when it runs through.
    std::string error(const std::string& body) { return eval("err(function() " + body + " end)"); }
    void setGlobal(const char* name, void* object, const char* type) {
        tolua_pushusertype(state(), object, type);
        lua_setglobal(state(), name);
    }
};

std::string argumentError(const std::string& function, int position, const std::string& given,
                          const std::string& expected) {
    return "error in function '" + function + "'.\n     argument #" + std::to_string(position) + " is '" + given +
           "'; '" + expected + "' expected.\n";
}

} // namespace

TEST_F(BindingsTest, VectorsComputeComponentWiseThroughTheOperators) {
    const std::pair<const char*, const char*> cases[] = {
        {"v2s(D3DXVECTOR2(1, 2) + D3DXVECTOR2(3, 4))", "4,6"},
        {"v2s(D3DXVECTOR2(1, 2) - D3DXVECTOR2(3, 5))", "-2,-3"},
        {"v2s(D3DXVECTOR2(1, 2) * 2)", "2,4"},
        {"v2s(D3DXVECTOR2(1, 3) / 2)", "0.5,1.5"},
        {"v3s(D3DXVECTOR3(1, 2, 3) + D3DXVECTOR3(1, 1, 1))", "2,3,4"},
        {"v3s(D3DXVECTOR3(2, 4, 6) / 2)", "1,2,3"},
        {"local v = D3DXVECTOR4(1, 2, 3, 4) * 3 return v.x, v.y, v.z, v.w", "3|6|9|12"},
        {"local v = D3DXVECTOR2:new(5, 6) tolua.takeownership(v) return v2s(v)", "5,6"},
        {"v2s(D3DXVECTOR2:new_local(7, 8))", "7,8"},
        {"local v = D3DXVECTOR2(1, 2) v.x = '3' v.y = 4.5 return v2s(v)", "3,4.5"},
        {"tolua.type(D3DXVECTOR3(0, 0, 0) - D3DXVECTOR3(1, 1, 1))", "D3DXVECTOR3"},
    };
    // Division multiplies by the reciprocal: 5 / 3 is 5 * (1 / 3) in single precision.
    const float third = 1.0f / 3.0f;
    char quotient[32];
    std::snprintf(quotient, sizeof quotient, "%.14g", static_cast<double>(5.0f * third));
    EXPECT_EQ(eval("(D3DXVECTOR2(5, 1) / 3).x, (D3DXVECTOR3(5, 1, 1) / 3).x, (D3DXVECTOR4(5, 1, 1, 1) / 3).x"),
              std::string(quotient) + "|" + quotient + "|" + quotient);
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string text = chunk;
        EXPECT_EQ(eval(text.rfind("local", 0) == 0 ? "(function() " + text + " end)()" : text), expected);
    }
}

TEST_F(BindingsTest, VectorMisuseRaisesTheGeneratedMessages) {
    const std::pair<const char*, std::string> cases[] = {
        {"return 2 * D3DXVECTOR2(1, 2)", "Attempt to perform operation on an invalid operand"},
        {"return D3DXVECTOR2(1, 2) + nil", argumentError(".add", 2, "nil", "value")},
        {"return D3DXVECTOR2(1, 2) + D3DXVECTOR3(1, 2, 3)", argumentError(".add", 2, "D3DXVECTOR3", "const D3DXVECTOR2")},
        {"return D3DXVECTOR2.new(1, 2)", argumentError("new", 1, "number", "D3DXVECTOR2")},
        {"return D3DXVECTOR2(1)", argumentError("new", 3, "[no object]", "number")},
        {"return D3DXVECTOR2(1, 2, 3)", argumentError("new", 4, "number", "[no object]")},
        {"return D3DXVECTOR2(1, 'a')", argumentError("new", 3, "string", "number")},
        {"local v = D3DXVECTOR2(1, 2) v.x = {}",
         "invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string message = error(chunk);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

// One rule for the end of the argument list: a function taking exactly one Lua argument (a
// method taking only its object, a global function of one argument) ignores what follows;
// every other function, a global one without arguments included, refuses extra arguments.
TEST_F(BindingsTest, OnlyFunctionsOfOneLuaArgumentIgnoreExtraArguments) {
    const std::pair<const char*, std::string> cases[] = {
        {"return getGame(1)", argumentError("getGame", 1, "number", "[no object]")},
        {"return getGame()", "ok"},
        {"return getGame():getGameMode(1, 2)", "ok"},
        {"return Vec2Len(D3DXVECTOR2(3, 4), 'more')", "ok"},
        {"return temperatureConversion('12', 1)", "ok"},
        {"return isLanding(1, 2, 3)", argumentError("isLanding", 3, "number", "[no object]")},
        {"return isLanding(nil, 2)", argumentError("isLanding", 1, "nil", "number")},
        {"return getGame().getGameMode(nil)", "invalid 'self' in function 'getGameMode'"},
        {"return getGame().getGameMode(D3DXVECTOR2(1, 2))", argumentError("getGameMode", 1, "D3DXVECTOR2", "const Game")},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string message = error(chunk);
        if (expected == "ok")
            EXPECT_EQ(message, "ok");
        else
            EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    EXPECT_EQ(eval("Vec2Len(D3DXVECTOR2(3, 4), 'more')"), "5");
    EXPECT_EQ(eval("temperatureConversion('12')"), "12");
    // Text arguments: nil reads as the empty text, a number as its decimal text.
    EXPECT_EQ(eval("hidePath(nil), hidePath(12), hidePath('x', 'ignored')"), "|12|x");
}

// The flags of the curve and chart calls are required.
TEST_F(BindingsTest, GlobalFunctionsCheckTheirRequiredFlags) {
    const std::string zero = "D3DXVECTOR3(0, 0, 0)";
    const std::pair<std::string, std::string> cases[] = {
        {"return calcBezier(1, " + zero + ", " + zero + ", " + zero + ", " + zero + ")",
         argumentError("calcBezier", 6, "[no object]", "boolean")},
        {"return getSignificantResStats(nil)", argumentError("getSignificantResStats", 2, "[no object]", "boolean")},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string message = error(chunk);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    EXPECT_EQ(eval("calcBezier(1, " + zero + ", " + zero + ", " + zero + ", D3DXVECTOR3(3, 1, 0), nil).y"), "1");
}

// The game's colour and selection reads take a const game, its limit test, the camera
// manager's current camera and the matrix's transform and position do not.
TEST_F(BindingsTest, ReceiversOfTheGameCameraAndMatrixReadsAreConstWhereDeclared) {
    const std::pair<const char*, const char*> cases[] = {
        {"Game.getSelectedObject", "const Game"},     {"Game.getSunColor", "const Game"},
        {"Game.getSkyAmbientColor", "const Game"},    {"Game.getSkyFogColor", "const Game"},
        {"Game.isResourceLimitReached", "Game"},      {"CameraManager.getCamera", "CameraManager"},
        {"ProxyMatrix.transform", "ProxyMatrix"},     {"ProxyMatrix.getPosition", "ProxyMatrix"},
    };
    for (const auto& [member, receiver] : cases) {
        SCOPED_TRACE(member);
        const std::string name = std::string(member).substr(std::string(member).find('.') + 1);
        const std::string message = error(std::string("return ") + member + "(D3DXVECTOR2(1, 2), D3DXVECTOR3(0, 0, 0))");
        EXPECT_NE(message.find(argumentError(name, 1, "D3DXVECTOR2", receiver)), std::string::npos) << message;
    }
    EXPECT_EQ(eval("getGame():getSelectedObject() == nil"), "true");
    EXPECT_EQ(eval("v3s(ProxyMatrix():transform(D3DXVECTOR3(1, 2, 3))), v3s(ProxyMatrix():getPosition())"),
              "1,2,3|0,0,0");
}

TEST_F(BindingsTest, ObjectIdsCrossAsNumbersWithNilForNone) {
    PlainStorage none(0);
    PlainStorage seven(7);
    setGlobal("none", &none, "ResourceStorage");
    setGlobal("seven", &seven, "ResourceStorage");
    EXPECT_EQ(eval("none:getUID(), seven:getUID(), seven:getUID('extra')"), "nil|7|7");
    EXPECT_EQ(eval("type(ObjectUID), ObjectUID.new == nil"), "table|true");

    EventSystem::getInstance()->takeAll();
    eval("addEventUID(5, nil), addEventUID(6, 9), addEventUID(7, 'seen', 3), addEventUID(8, 'none', nil)");
    const auto events = EventSystem::getInstance()->takeAll();
    ASSERT_EQ(events.size(), 4u);
    const std::tuple<int, const char*, uint32_t> expected[] = {{5, "0", 0}, {6, "9", 9}, {7, "seen", 3}, {8, "none", 0}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(events[i].text, std::get<1>(expected[i]));
        EXPECT_EQ(events[i].uid, std::get<2>(expected[i]));
    }
    EXPECT_EQ(eval("addEventUID(5, 'text', 1)"), "text");
    EXPECT_NE(error("addEventUID(5, 'text')").find(argumentError("addEventUID", 3, "[no object]", "number")),
              std::string::npos);
    EXPECT_NE(error("addEventUID(5, 'x', 'y')").find(argumentError("addEventUID", 3, "string", "number")),
              std::string::npos);
}

// The hand-written id read (a selection by id) wraps like the generated one; a number that
// no 64-bit integer holds names no object, without reaching Lua's undefined conversion.
TEST_F(BindingsTest, HandWrittenObjectIdReadsGiveNoObjectForNumbersBeyondAnyInteger) {
    const std::pair<const char*, ObjectUID> cases[] = {
        {"nil", 0},       {"7.9", 7},     {"-1", 4294967295u}, {"2^32 + 5", 5},
        {"-2^63", 0},     {"2^63", 0},    {"1e300", 0},        {"-1e300", 0},
        {"1/0", 0},       {"-1/0", 0},    {"0/0", 0},          {"'12'", 12},
    };
    lua_State* L = state();
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        machine().doString(std::string("result = ") + expression);
        lua_getglobal(L, "result");
        EXPECT_EQ(toObjectUID(L, -1), expected);
        lua_settop(L, 0);
    }
}

// A number read into an integer keeps its conversion: truncation toward zero, and for an
// unsigned type (an object id too) the wrap from a 64-bit integer. One that the conversion
// does not hold (not finite, or out of range) is a Lua error naming the argument or variable.
TEST_F(BindingsTest, NumbersReadIntoIntegersOutsideTheirRangeAreLuaErrors) {
    PlainStorage seven(7);
    setGlobal("seven", &seven, "ResourceStorage");
    machine().doString("info = StartGameInfo()");
    const std::string wide = "; an integer from -9223372036854775808 to 9223372036854775807 expected.\n";
    const std::string narrow = "; an integer from -2147483648 to 2147483647 expected.\n";
    const auto argument = [](const char* function, int position, const char* value) {
        return std::string("error in function '") + function + "'.\n     argument #" + std::to_string(position) +
               " is " + value;
    };
    const auto assignment = [](const char* variable, const char* value) {
        return std::string("error in assignment to variable '") + variable + "'.\n     value is " + value;
    };
    const std::pair<const char*, std::string> cases[] = {
        // unsigned int argument
        {"seven:setCapacity(3.7) return seven:getCapacity()", "3"},
        {"seven:setCapacity(-1) return seven:getCapacity()", "4294967295"},
        {"seven:setCapacity(2^32 + 5.5) return seven:getCapacity()", "5"},
        {"seven:setCapacity(-2^63) return seven:getCapacity()", "0"},
        {"seven:setCapacity(0/0)", argument("setCapacity", 2, "nan") + wide},
        {"seven:setCapacity(1/0)", argument("setCapacity", 2, "inf") + wide},
        {"seven:setCapacity(-1/0)", argument("setCapacity", 2, "-inf") + wide},
        {"seven:setCapacity(1e30)", argument("setCapacity", 2, "1e+30") + wide},
        {"seven:setCapacity(-1e30)", argument("setCapacity", 2, "-1e+30") + wide},
        {"seven:setCapacity(2^63)", argument("setCapacity", 2, "9.2233720368548e+18") + wide},
        // after a text argument, whose copy is freed by the error
        {"seven:setResourceCount('a name longer than a short string keeps in place', 0/0)",
         argument("setResourceCount", 3, "nan") + wide},
        // int argument
        {"seven:appendPutReservation('a', -3.7) return seven:getPutReservation('a')", "-3|a"},
        {"seven:appendPutReservation('b', 0/0)", argument("appendPutReservation", 3, "nan") + narrow},
        {"seven:appendPutReservation('b', -1e30)", argument("appendPutReservation", 3, "-1e+30") + narrow},
        // object id argument
        {"return addEventUID(5, 'id', -1)", "id"},
        {"addEventUID(5, 'id', 0/0)", argument("addEventUID", 3, "nan") + wide},
        {"addEventUID(5, 'id', 1e30)", argument("addEventUID", 3, "1e+30") + wide},
        // unsigned int and int variables
        {"info.generationCode = 3.7 return info.generationCode", "3"},
        {"info.generationCode = -1 return info.generationCode", "4294967295"},
        {"info.generationCode = 0/0", assignment("generationCode", "nan") + wide},
        {"info.landSize = 1e30", assignment("landSize", "1e+30") + wide},
        {"info.gameType = -2.5 return info.gameType", "-2"},
        {"info.gameType = 1/0", assignment("gameType", "inf") + narrow},
        {"info.gameType = 2^31", assignment("gameType", "2147483648") + narrow},
    };
    EventSystem::getInstance()->takeAll();
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const std::string got = eval("select(2, pcall(function() " + std::string(body) + " end))");
        if (expected.rfind("error in", 0) == 0) // an argument's error follows the script position
            EXPECT_EQ(got.substr(got.size() - std::min(got.size(), expected.size())), expected) << got;
        else
            EXPECT_EQ(got, expected);
    }
    const auto events = EventSystem::getInstance()->takeAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uid, 4294967295u);
}

TEST_F(BindingsTest, APushedObjectKeepsOneUserdataAndIsMadeAgainAfterCollection) {
    PlainStorage storage(12);
    setGlobal("a", &storage, "ResourceStorage");
    setGlobal("b", &storage, "ResourceStorage");
    EXPECT_EQ(eval("rawequal(a, b)"), "true");
    // Pushed under a derived name, the cached userdata takes that class.
    setGlobal("c", &storage, "GameObject");
    EXPECT_EQ(eval("rawequal(a, c), tolua.type(a)"), "true|GameObject");
    // A value native code owns, once its userdata is collected, gets a new one on the next push.
    D3DXVECTOR2 point(3.0f, 4.0f);
    setGlobal("p", &point, "D3DXVECTOR2");
    eval("(function() weak = setmetatable({p}, {__mode = 'v'}) p = nil "
         "collectgarbage('collect') collectgarbage('collect') end)()");
    EXPECT_EQ(eval("weak[1] == nil"), "true");
    setGlobal("p", &point, "D3DXVECTOR2");
    EXPECT_EQ(eval("v2s(p), tolua.type(p)"), "3,4|D3DXVECTOR2");
    eval("(function() a, b, c, p, weak = nil, nil, nil, nil, nil end)()");
    EXPECT_EQ(point.x, 3.0f);
}

TEST_F(BindingsTest, StorageFunctionsReturnTablesAndReferenceValues) {
    PlainStorage storage(3);
    setGlobal("s", &storage, "ResourceStorage");
    EXPECT_EQ(eval("s:getResourceCount('wood')"), "0|wood");
    EXPECT_EQ(eval("s:getFoodAndWarm(5, 6)"), "0|0");
    EXPECT_EQ(eval("type(s:getResources()), next(s:getResources()) == nil"), "table|true");
    EXPECT_EQ(eval("s:appendPickReservation('wood', 4)"), "wood");
    EXPECT_EQ(eval("s:getPickReservation('wood')"), "4|wood");
    EXPECT_EQ(eval("s:appendPickReservation('wood', -3), s:getPickReservation('wood')"), "wood|1|wood");
    EXPECT_EQ(eval("s:getPickReservationResources().wood, s:havePickReservationResources()"), "1|true");
    EXPECT_EQ(eval("s:havePutReservationResources()"), "false");
    EXPECT_NE(error("s:canDeposit({wood = 1})").find("'const std::map<std::string,uint32_t>' expected"),
              std::string::npos);
    EXPECT_NE(error("s:setPos()").find(argumentError("setPos", 2, "[no object]", "const D3DXVECTOR2")),
              std::string::npos);
    storage.setCapacity(0);
    EXPECT_EQ(eval("(function() s:setCapacity(40) return s:getCapacity() end)()"), "40");
    lua_pushnil(state());
    lua_setglobal(state(), "s");
}

TEST_F(BindingsTest, TheGuiModuleAndTheEmptyClassesExist) {
    EXPECT_EQ(eval("type(GUI), type(GUI.Manager), type(GUI.Window), type(Worker)"), "table|table|table|table");
    EXPECT_EQ(eval("GUI.Manager.get, Worker.get, type(GUI.Window.get), type(GUI.Window.getMain)"),
              "nil|nil|function|function");
    // Classes registered only for their place in the class tree hold no member of their own:
    // every name in their tables is an event ("__"), a hidden entry (".") or the runtime's.
    machine().doString("function ownNames(c) local n = 0 for k in pairs(c) do "
                       "if type(k) ~= 'string' or not (k:find('^__') or k:find('^%.') or k:find('^tolua_')) "
                       "then n = n + 1 end end return n end");
    EXPECT_EQ(eval("ownNames(Worker), ownNames(GUI.Manager), ownNames(GameLuaObject), ownNames(Action), "
                   "ownNames(ObjectUID), ownNames(GUI.Window) > 0"),
              "0|0|0|0|0|true");
    EXPECT_NE(error("GUI.Window.getWindow(nil)").find("invalid 'self' in function 'getWindow'"), std::string::npos);
    EXPECT_NE(error("GUI.Window.get(nil, 'x')").find("invalid 'self' in function 'get'"), std::string::npos);
    EXPECT_NE(error("GUI.Window.get(D3DXVECTOR2(1, 2), 'x')").find(argumentError("get", 1, "D3DXVECTOR2", "GUI::Window")),
              std::string::npos);
    EXPECT_EQ(eval("WindowGame.getObjectUID ~= nil, WindowManager.isMouseClickValid ~= nil"), "true|true");
    // Types passed as they are have a type name and no class table.
    EXPECT_EQ(eval("glm, OBB, Ability, type(ProxyMatrix)"), "nil|nil|nil|table");
    EXPECT_EQ(eval("(function() local m = ProxyMatrix():getMatrix() local t = tolua.type(m) m = nil "
                   "collectgarbage('collect') return t end)()"),
              "glm::mat4");
}

// Every type name of the package has its metatable, and its const form one of its own.
TEST_F(BindingsTest, EveryTypeNameIsRegisteredWithItsConstForm) {
    const char* const names[] = {
        "Ability", "Action", "ActionAddTransportWay", "ActionAnimalMove", "ActionBrushTerramorphing",
        "ActionBuilding", "ActionBuildingRemove", "ActionCitizenBow", "ActionCitizenGame",
        "ActionCitizenTreePlanting", "ActionCityGame", "ActionDefault", "ActionManager", "ActionPavement",
        "ActionPavementRemove", "ActionPriority", "ActionResCollect", "ActionResCollectCancel", "ActionRoad",
        "ActionRoadRemove", "ActionSizableBuilding", "ActionTerramorphing", "AiTask", "Animal", "AnimalConfig",
        "Array2D<uint8_t>", "BarnsList", "BaseObject", "BrushHandle", "BuffList", "Building", "BuildingArea",
        "BuildingConfig", "CameraBase", "CameraManager", "CEGUI::SubscriberSlot", "CEGUI::Window",
        "CraftConfig", "D3DXVECTOR2", "D3DXVECTOR3", "D3DXVECTOR4", "DiseaseConfig", "EvolutionPrefab",
        "FSM<int,int>", "Game", "GameGrowingResource", "GameInfo", "GameLuaObject", "GameMap", "GameObject",
        "GameResourceSource", "GameTime", "glm::mat4", "GUI::Manager", "GUI::Window", "Hit", "HouseDataCache",
        "Human", "HumanConfig", "ILuaClass", "IndoorHouseCellVector", "LandingInfo", "LiveObject",
        "LuaObjectBase", "MapInfo", "OBB", "ObjectUID", "Pivot", "PivotVector", "PlantCell", "PlantConfig",
        "Pos2Dint", "ProxyMatrix", "pugi::xml_node", "Rect2Dint", "RES_SOURCE_DESTROY_ANIMATION",
        "ResourceConfig", "ResourceOut", "ResourcesConfig", "ResourceSourceConfig", "ResourceStorage",
        "SelectedObjectType", "SizeConfig", "SkeletalCharacter", "StartGameInfo",
        "std::enable_shared_from_this<Animal>", "std::enable_shared_from_this<Building>",
        "std::enable_shared_from_this<Human>", "std::enable_shared_from_this<ResourceOut>",
        "std::map<std::string,bool>", "std::map<std::string,int>", "std::map<std::string,uint32_t>",
        "std::set<uint32_t>", "std::vector<D3DXVECTOR2>", "std::vector<float>", "std::vector<ILuaClass*>",
        "std::vector<std::string>", "std::vector<TerramorphingCell>", "std::wstring", "SunParams", "TaskScript",
        "TechnologyConfig", "TheSingleton <GameTime>", "TheSingleton<GameMap>", "TheSingleton<WindowManager>",
        "TransportWay", "WindowGame", "WindowManager", "Worker",
    };
    EXPECT_EQ(std::size(names), 109u);
    lua_State* L = state();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        luaL_getmetatable(L, name);
        EXPECT_TRUE(lua_istable(L, -1));
        luaL_getmetatable(L, (std::string("const ") + name).c_str());
        EXPECT_TRUE(lua_istable(L, -1));
        EXPECT_FALSE(lua_rawequal(L, -1, -2));
        lua_pop(L, 2);
    }
}

// All 99 numeric globals of the package.
TEST_F(BindingsTest, ConstantsHaveTheirValues) {
    const std::pair<const char*, int> cases[] = {
        {"ANIMAL_MOVE_ONE", 0}, {"ANIMAL_MOVE_HALF", 1}, {"ANIMAL_MOVE_FULL", 2},
        {"TERRAMORPHING_FLATTEN_SLOPE", 0}, {"TERRAMORPHING_UP", 1}, {"TERRAMORPHING_RAMP", 2},
        {"TERRAMORPHING_HILL", 3}, {"TERRAMORPHING_FLATTEN_GROUND", 4}, {"TERRAMORPHING_BRUSH_ALIGN", 0},
        {"GAME_MODE_CITY", 0}, {"GAME_MODE_CITIZEN", 1}, {"GAME_MODE_SCRIPT", 2}, {"EXTRACT_NONE", 0},
        {"EXTRACT_ORE", 1}, {"EXTRACT_STONE", 2}, {"EXTRACT_CLAY", 3}, {"INDOOR_NORMAL", 0},
        {"INDOOR_WATER", 1}, {"INDOOR_NEUTRALLY", 2}, {"CASTLE_NONE", 0}, {"CASTLE_NORMAL", 1},
        {"CASTLE_WALL", 2}, {"Default", 0}, {"Work", 1}, {"Apiary", 2}, {"Pasture", 3}, {"Planting", 4},
        {"Stable", 5}, {"Harbor", 6}, {"HarborShip", 7}, {"HarborExpedition", 8}, {"House", 9}, {"Storage", 10},
        {"Cemetery", 11}, {"Road", 12}, {"Bridge", 13}, {"Decorate", 14}, {"Scarecrow", 15}, {"Terra", 16},
        {"FixedPasture", 17}, {"Pavement", 18}, {"BUILDING_FLAG_WORK", 1}, {"BUILDING_FLAG_CELLS", 2},
        {"BUILDING_FLAG_HARBOR", 4}, {"CAMERA_CITY_MODE", 0}, {"CAMERA_CITIZEN_MODE", 1},
        {"CAMERA_TO_CITIZEN_MODE", 2}, {"CAMERA_TO_CITY_MODE", 3}, {"CAMERA_SCRIPT_MODE", 4},
        {"CAMERA_IGNORE_SCROLL", 1}, {"CAMERA_IGNORE_MOVE", 2}, {"CAMERA_IGNORE_ROTATE", 4},
        {"CAMERA_IGNORE_ACTION", 8}, {"DIFFICULT_EASY", 0}, {"DIFFICULT_NORMAL", 1}, {"DIFFICULT_HARD", 2},
        {"TECHNOLOGY_ANIMAL_BREEDING_BONUS", 0}, {"TECHNOLOGY_AGRONOMY_BONUS", 1},
        {"TECHNOLOGY_FORESTRY_BONUS", 2}, {"TECHNOLOGY_MINING_BONUS", 3}, {"TECHNOLOGY_TOOLS_BONUS", 4},
        {"TECHNOLOGY_FOOD_BONUS", 5}, {"TECHNOLOGY_BONUS_COUNT", 6}, {"TRANSPORT_WAY_DEFAULT", 0},
        {"TRANSPORT_WAY_ALL", 1}, {"TRANSPORT_WAY_FOOD", 2}, {"TRANSPORT_WAY_MATERIAL", 3},
        {"HEIGHTMAP_FORMAT_FLOAT", 0}, {"HEIGHTMAP_FORMAT_INT32", 1}, {"HEIGHTMAP_FORMAT_UINT32", 2},
        {"HEIGHTMAP_FORMAT_UNKNOWN", 3}, {"HEIGHTMAP_FORMAT_COUNT", 4}, {"HIT_NONE", 0}, {"HIT_BUILDING", 1},
        {"HIT_LIVEOBJECT", 2}, {"HIT_LANDSCAPE", 3}, {"HIT_WATER", 4}, {"CHILD", 0}, {"TEEN", 1}, {"ADULT", 2},
        {"PAVEMENT_SQUARE", 0}, {"PAVEMENT_STAIRS", 1}, {"GAMETYPE_DEFAULT", 0}, {"GAMETYPE_TUTORIAL", 1},
        {"MOUNTAINS_SMALL", 0}, {"MOUNTAINS_MEDIUM", 1}, {"MOUNTAINS_LARGE", 2}, {"CLIMAT_SOFT", 0},
        {"CLIMAT_COLD", 1}, {"LOG_COLOR_NORMAL", 0}, {"LOG_COLOR_DEBUG", 1}, {"LOG_COLOR_WARNING", 2},
        {"LOG_COLOR_NOTIFY", 3}, {"LOG_INFO", 1}, {"LOG_TRAVEL", 2}, {"LOG_RESOURCES", 4}, {"LOG_DISASTER", 8},
        {"LOG_POPULATION", 16}, {"LOG_DEBUG", 32},
    };
    // The shipped building scripts name four classes after building types; the package's
    // numbers are read in a state where only the engine's package and this one are open.
    const std::set<std::string> shippedClasses = {"House", "Road", "Pasture", "Harbor"};
    lua_State* bare = luaL_newstate();
    tolua_ENGINE_open(bare);
    tolua_BKM_open(bare);
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        lua_getglobal(bare, name);
        ASSERT_EQ(lua_type(bare, -1), LUA_TNUMBER);
        EXPECT_EQ(lua_tonumber(bare, -1), value);
        lua_pop(bare, 1);
        if (!shippedClasses.count(name)) {
            EXPECT_EQ(eval(name), std::to_string(value));
        }
    }
    lua_close(bare);
}

// Mistakes a script makes raise Lua errors, which reach the log through the host; the
// program goes on.
TEST_F(BindingsTest, ScriptMistakesRaiseLuaErrorsInsteadOfStopping) {
    Building building;
    setGlobal("field", &building, "Building");
    const std::pair<const char*, const char*> cases[] = {
        {"Vec3Normalize(D3DXVECTOR3(0, 0, 0))", "ERROR! Vec3Normalize use with null vector"},
        {"getAbsPath('nothing.here', 'nowhere')", "file not found: nothing.here"},
        {"loadSchemeFile('nothing.scheme', 'nowhere')", "file not found: nothing.scheme"},
        {"loadImagesetFile('nothing.imageset', 'nowhere')", "file not found: nothing.imageset"},
        {"getPlantCfg('no such plant')", "plant not found [no such plant]"},
        {"getTechnologyCfg(getTechnologyName(0)):getBonus(6)", "Error! Bad technology number"},
        {"getTechnologyCfg(getTechnologyName(0)):getBonus(-1)", "Error! Bad technology number"},
        {"field:GetPlantCell(0)", "Error! Byuding have not cell with index: 0"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string message = error(std::string("return ") + chunk);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    EXPECT_EQ(eval("Vec3Len(Vec3Normalize(D3DXVECTOR3(0, 3, 4)))"), "1");
    EXPECT_EQ(eval("type(getTechnologyCfg(getTechnologyName(0)):getBonus(5))"), "number");
    EXPECT_EQ(eval("getAbsPath('main.lua', 'scripts')"), "scripts/main.lua");
    // A name beyond ASCII is found as the file system knows it.
    test::writeFile("loc/gr\xc3\xbc\xc3\x9f.csv", "shortCode,en\n");
    EXPECT_EQ(eval("getAbsPath('gr\xc3\xbc\xc3\x9f.csv', 'loc')"), "loc/gr\xc3\xbc\xc3\x9f.csv");
    lua_pushnil(state());
    lua_setglobal(state(), "field");
}

TEST_F(BindingsTest, ScriptTasksAreBuiltInPoolCellsAndTellTheirOwner) {
    EXPECT_EQ(eval("(function() local t, name = TaskScript:new(nil, 'Probe') "
                   "local owner, class = t:getOwner(), tolua.type(t) t:delete() return owner == nil, class, name end)()"),
              "true|Probe|Probe");
    // A collected task of a script class no script keeps goes back to the pool through the
    // collector of TaskScript, once.
    eval("(function() TaskScript(nil, 'Probe') TaskScript:new_local(nil, 'Probe') collectgarbage('collect') end)()");
    // A task the collector owns that the script deletes itself is not collected again.
    EXPECT_EQ(eval("(function() local t = TaskScript(nil, 'Probe') t:delete() t = nil "
                   "collectgarbage('collect') collectgarbage('collect') return 'once' end)()"),
              "once");
    EXPECT_NE(error("return TaskScript:new(nil)").find(argumentError("new", 3, "[no object]", "string")),
              std::string::npos);
    EXPECT_NE(error("return AiTask.getOwner(nil)").find("invalid 'self' in function 'getOwner'"), std::string::npos);
    EXPECT_EQ(eval("type(Animal:getLuafuncNames()), #Animal:getLuafuncNames() > 0"), "table|true");
}

// Of all the package's classes only the script task gives scripts a delete; the value types
// and the tools Lua may own free themselves through their collector alone. A script that
// calls delete on anything else gets a Lua error and the object lives on.
TEST_F(BindingsTest, OnlyTheScriptTaskHasADeleteAndTheValueTypesTheirCollectors) {
    const std::pair<const char*, bool> classes[] = {
        {"D3DXVECTOR2", true}, {"D3DXVECTOR3", true}, {"D3DXVECTOR4", true}, {"ObjectUID", true},
        {"BaseObject", false}, {"GameLuaObject", false}, {"ResourceStorage", false}, {"GameObject", false},
        {"Building", false}, {"LiveObject", false}, {"Worker", false}, {"GUI.Manager", false},
        {"GUI.Window", false}, {"Action", false}, {"ActionAddTransportWay", true}, {"ActionAnimalMove", true},
        {"ActionBrushTerramorphing", true}, {"ActionBuilding", true}, {"ActionBuildingRemove", true},
        {"ActionCitizenBow", true}, {"ActionCitizenGame", true}, {"ActionCitizenTreePlanting", true},
        {"ActionCityGame", true}, {"ActionDefault", true}, {"ActionManager", false}, {"ActionPavement", true},
        {"ActionPavementRemove", true}, {"ActionPriority", true}, {"ActionResCollect", true},
        {"ActionResCollectCancel", true}, {"ActionRoad", true}, {"ActionRoadRemove", true},
        {"ActionSizableBuilding", true}, {"ActionTerramorphing", true}, {"AiTask", false}, {"TaskScript", true},
        {"Animal", false}, {"AnimalConfig", false}, {"BuildingArea", true}, {"SizeConfig", false},
        {"BuildingConfig", false}, {"CameraManager", false}, {"ResourcesConfig", false}, {"CraftConfig", false},
        {"TechnologyConfig", false}, {"DiseaseConfig", false}, {"Game", false}, {"CameraBase", false},
        {"Pivot", true}, {"GameInfo", false}, {"HouseDataCache", false}, {"GameMap", false},
        {"SunParams", false}, {"GameResourceSource", false}, {"GameGrowingResource", false},
        {"GameTime", false}, {"Hit", true}, {"Human", false}, {"HumanConfig", false}, {"LandingInfo", true},
        {"MapInfo", true}, {"BarnsList", false}, {"PlantCell", false}, {"PlantConfig", false},
        {"Pos2Dint", true}, {"Rect2Dint", true}, {"ProxyMatrix", true}, {"ResourceConfig", false},
        {"ResourceOut", false}, {"ResourceSourceConfig", false}, {"StartGameInfo", true},
        {"TransportWay", false}, {"WindowGame", false}, {"WindowManager", false},
    };
    EXPECT_EQ(std::size(classes), 74u);
    for (const auto& [name, collector] : classes) {
        SCOPED_TRACE(name);
        const std::string table = name;
        EXPECT_EQ(eval("type(" + table + "), rawget(" + table + ", 'delete') ~= nil, rawget(" + table +
                       ", '.collector') ~= nil"),
                  std::string("table|") + (std::string(name) == "TaskScript" ? "true" : "false") + "|" +
                      (collector ? "true" : "false"));
    }
    Building building;
    setGlobal("house", &building, "Building");
    const char* const deletes[] = {"house:delete()", "D3DXVECTOR3(1, 2, 3):delete()", "Pos2Dint(1, 2):delete()",
                                   "Rect2Dint:new_local(1, 2, 3, 4):delete()", "BuildingArea():delete()",
                                   "getGame():delete()"};
    for (const char* chunk : deletes) {
        SCOPED_TRACE(chunk);
        EXPECT_NE(error(chunk).find("attempt to call method 'delete'"), std::string::npos);
    }
    building.setPos(D3DXVECTOR2(3, 4));
    eval("collectgarbage('collect')");
    EXPECT_EQ(eval("tolua.type(house), v2s(house:getPos())"), "Building|3,4");
    lua_pushnil(state());
    lua_setglobal(state(), "house");
}

TEST_F(BindingsTest, SunParamsAreTheRenderersOneRecordByReference) {
    const SunParams saved = sunParams;
    eval("(function() local p = getSunParams() p.sunColor = D3DXVECTOR4(1, 2, 3, 4) "
         "getSunParams().fogParams.x = 5 end)()");
    EXPECT_EQ(sunParams.sunColor.y, 2.0f);
    EXPECT_EQ(sunParams.sunColor.w, 4.0f);
    EXPECT_EQ(sunParams.fogParams.x, 5.0f);
    EXPECT_EQ(eval("rawequal(getSunParams(), getSunParams()), getSunParams().sunColor.z, "
                   "tolua.type(getSunParams().weatherParams), SunParams.new == nil"),
              "true|3|D3DXVECTOR4|true");
    EXPECT_NE(error("getSunParams().moonDir = nil").find("invalid type in variable assignment."), std::string::npos);
    EXPECT_NE(error("getSunParams().moonDir = D3DXVECTOR3(1, 2, 3)")
                  .find("value is 'D3DXVECTOR3'; 'D3DXVECTOR4' expected"),
              std::string::npos);
    sunParams = saved;
}

// A second native base is a read-only variable that gives the same object seen as that base.
TEST_F(BindingsTest, SecondBasesAreVariablesGivingTheObjectAsThatBase) {
    Building building;
    setGlobal("b", &building, "Building");
    eval("(function() bl = b.__BuffList__ shared = b.__std__enable_shared_from_this_Building___ end)()");
    lua_State* L = state();
    lua_getglobal(L, "bl");
    lua_getglobal(L, "shared");
    EXPECT_EQ(tolua_tousertype(L, -2, nullptr), static_cast<BuffList*>(&building));
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), static_cast<std::enable_shared_from_this<Building>*>(&building));
    lua_settop(L, 0);
    EXPECT_EQ(eval("tolua.type(bl), tolua.type(shared)"), "BuffList|std::enable_shared_from_this<Building>");
    EXPECT_EQ(eval("LiveObject['.get'].__BuffList__ ~= nil, Human['.get'].__std__enable_shared_from_this_Human___ "
                   "~= nil, ResourceOut['.get'].__std__enable_shared_from_this_ResourceOut___ ~= nil, "
                   "Building['.set'] == nil or Building['.set'].__BuffList__ == nil"),
              "true|true|true|true");
    EXPECT_NE(error("return Building['.get'].__BuffList__(nil)").find("invalid 'self' in accessing variable '__BuffList__'"),
              std::string::npos);
    eval("(function() b, bl, shared = nil, nil, nil end)()");
}

TEST_F(BindingsTest, ALivingObjectsBrushIndexPastItsListIsALuaError) {
    AnimalConfig kind;
    Animal animal(false, 5, &kind, "born");
    setGlobal("a", &animal, "Animal");
    EXPECT_EQ(eval("a:getBrushesCount()"), "0");
    EXPECT_NE(error("return a:getBrush(0)").find("ERROR! Bad idx getBrush in LiveObject"), std::string::npos);
    eval("(function() a = nil end)()");
}

// The window manager's script face: what the game has answers, what needs a window the game
// does not have yet raises an error naming it, after the argument checks.
TEST_F(BindingsTest, TheWindowManagerAnswersOrNamesTheMissingWindow) {
    Game& game = Game::instance();
    const uint32_t deactivation = game.deactivateMask;
    game.deactivateMask = 0;
    eval("(function() wm = getWindowManager() end)()");
    const std::pair<const char*, const char*> answers[] = {
        {"wm:maskIgnoreEnabled(), wm:isMouseClickValid(10, 10)", "false|true"},
        {"wm:addMaskIgnoreNothing(), wm:maskIgnoreEnabled(), wm:isMouseClickValid(10, 10)", "nil|true|false"},
        {"wm:addMaskIgnoreObject(nil), wm:addMaskIgnoreGuiElement(nil), wm:updateInstructionWindows(16)", ""},
        {"wm:resetMaskIgnore(), wm:maskIgnoreEnabled(), wm:isMouseClickValid(10, 10)", "nil|false|true"},
        {"wm:hideHelp(1, 2), wm:resetInstructionMarkWindow(), wm:checkInstructionWindows(nil), wm:getHelpWindow() == nil",
         "nil|nil|nil|true"},
        {"wm:getObjectsWindow(nil) == nil, wm:getStatsWindow(7) == nil, wm:getSelectedObjectWindow() == nil",
         "true|true|true"},
        {"wm:findWorkerPopup(3), wm:getWorkerPopupsCount(), wm:getWindow('nothing')", "false|0|nil|nothing"},
        {"wm:setInstructionMarkWindow(nil), wm:setInstructionLightWindow(nil), wm:setInstructionFrameWindow(nil, 500)",
         ""},
        {"wm:updateInstructionWindows(16), wm:resetInstructionLightWindow(), wm:resetInstructionFrameWindow()", ""},
        {"tolua.type(wm), WindowManager.getWindow ~= nil", "WindowManager|true"},
    };
    for (const auto& [chunk, expected] : answers) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(eval(chunk), expected);
    }
    // A deactivated game (here the menu) lets every click through a mask; a script pause does not.
    eval("wm:addMaskIgnoreNothing()");
    game.deactivateMask = DEACTIVATE_MENU;
    EXPECT_EQ(eval("wm:isMouseClickValid(10, 10)"), "true");
    game.deactivateMask = DEACTIVATE_SCRIPT;
    EXPECT_EQ(eval("wm:isMouseClickValid(10, 10)"), "false");
    // The window manager's reset ends the mask.
    WindowManager::getInstance()->reset();
    EXPECT_EQ(eval("wm:maskIgnoreEnabled()"), "false");

    const std::pair<const char*, std::string> missing[] = {
        {"wm:showHelp('help', 'title', 'text', true, false)", "showHelp: the GUI is not running"},
        {"wm:showHelp('help', 'title')", argumentError("showHelp", 4, "[no object]", "string")},
        {"wm:setInstructionLayoutWindow(nil, 'a', 'b')", "setInstructionLayoutWindow: the GUI is not running"},
        {"wm:addWorkerPopup('hello', nil, 1000, 0, 0)", "addWorkerPopup: no citizen"},
        {"wm:getObjectsWindow()", argumentError("getObjectsWindow", 2, "[no object]", "number")},
        {"WindowManager.hideHelp(nil)", "invalid 'self' in function 'hideHelp'"},
    };
    for (const auto& [chunk, expected] : missing) {
        SCOPED_TRACE(chunk);
        const std::string message = error(std::string("return ") + chunk);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    // Without the city window the lock refresh has nothing to do.
    EXPECT_EQ(error("wm:refreshCityResBlockState()"), "ok");
    eval("(function() wm = nil end)()");
    WindowManager::destroyInstance();
    game.deactivateMask = deactivation;
}

// An object taken by reference or by value whose box lost its object (its owner was freed) is
// a script error naming the argument and the function, or the assigned variable, in every
// kind of bound function; a pointer argument reads such a box as no object, as it reads nil.
TEST_F(BindingsTest, AnEmptiedBoxGivenForAnObjectIsAScriptError) {
    AnimalConfig kind;
    Animal animal(false, 5, &kind, "born");
    setGlobal("a", &animal, "Animal");
    D3DXVECTOR3 vector3(1, 2, 3);
    D3DXVECTOR4 vector4(1, 2, 3, 4);
    Pos2Dint point(1, 2);
    StartGameInfo info;
    {
        Building building;
        lua_State* L = state();
        LuaMutexGuard lock(L);
        lua_settop(L, 0);
        tolua_pushusertype(L, &building, "Building");
        lua_pushvalue(L, 1);
        lua_setglobal(L, "b");
        const std::tuple<const char*, void*, const char*> members[] = {
            {"v3", &vector3, "D3DXVECTOR3"}, {"v4", &vector4, "D3DXVECTOR4"},
            {"pt", &point, "Pos2Dint"},      {"info", &info, "StartGameInfo"}};
        for (const auto& [name, member, type] : members) {
            pushMemberUserType(L, member, type);
            lua_setglobal(L, name);
        }
        lua_settop(L, 0);
    }
    EXPECT_EQ(eval("a:isInsideBuilding(b), a:isInsideBuilding(nil)"), "false|false");
    const D3DXVECTOR4 sunDir = sunParams.sunDir;
    const std::pair<const char*, const char*> cases[] = {
        {"return ProxyMatrix():transform(v3)", "invalid 'p' in function 'transform'"},
        {"return Vec3Len(v3)", "invalid 'v' in function 'Vec3Len'"},
        {"return Vec3Normalize(v3)", "invalid 'v' in function 'Vec3Normalize'"},
        {"return Rect2Dint(pt, Pos2Dint(3, 4))", "invalid 'ptMin' in function 'new'"},
        {"return Pos2Dint(1, 2) + pt", "invalid 'o' in function 'operator+'"},
        {"return D3DXVECTOR3(1, 2, 3) - v3", "invalid 'v' in function 'operator-'"},
        {"getGame():changeMapEx(info, '')", "invalid 'startInfo' in function 'changeMapEx'"},
        {"getSunParams().sunDir = v4", "invalid 'value' in accessing variable 'sunDir'"},
        {"b:getPos()", "invalid 'self' in function 'getPos'"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string message = error(chunk);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    EXPECT_EQ(sunParams.sunDir, sunDir);
    eval("(function() a, b, v3, v4, pt, info = nil end)()");
}
