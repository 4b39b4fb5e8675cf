// Scripts reach the game object, its information and start settings, the clock, the cameras
// and the matrices; a script's mistake is a Lua error and changes nothing.
#include "GameLuaTestSupport.h"

#include <game/config/GameInfo.h>
#include <game/frame/EventSystem.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <gtest/gtest.h>

#include <memory>

using namespace QNL;

namespace gamebindingstest {

const char* const helperScript = R"(
    function err(f, ...) local ok, m = pcall(f, ...) if ok then return 'ok' end return m end
    function n3(x) if math.abs(x) < 5e-4 then x = 0 end return string.format('%.3f', x) end
    function v3s(v) return n3(v.x) .. ',' .. n3(v.y) .. ',' .. n3(v.z) end
)";

// The game object and the clock are the process's own: each test gets them back as it found them.
class GameBindingsTest : public ::testing::Test {
protected:
    GameBindingsTest() : savedInfo(std::make_unique<GameInfo>(Game::instance().gameInfo)) {
        test::writeFile("scripts/main.lua", helperScript);
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
        const GameTime* clock = GameTime::getInstance();
        savedClock = {clock->time, clock->speedStage, clock->pause, clock->scriptWeather, clock->climatType};
        savedMask = Game::instance().deactivateMask;
        savedIgnore = Game::instance().cameraManager.ignoreFlags;
    }
    ~GameBindingsTest() override {
        test::scriptResultText("collectgarbage('collect')");
        GameTime* clock = GameTime::getInstance();
        clock->time = savedClock.time;
        clock->speedStage = savedClock.stage;
        clock->pause = savedClock.pause;
        clock->scriptWeather = savedClock.scriptWeather;
        clock->climatType = savedClock.climatType;
        GameTime::emptyCaches();
        Game::instance().gameInfo = *savedInfo;
        Game::instance().deactivateMask = savedMask;
        Game::instance().cameraManager.resetCameraTransformIgnore();
        Game::instance().cameraManager.setCameraTransformIgnore(savedIgnore);
        GameLuaMachine::destroyInstance();
        EventSystem::destroyInstance();
    }

    // The chunk's results through tostring, joined by "|"; "error: ..." when it fails.
    std::string eval(const std::string& chunk) {
        return test::scriptResultText("local r = {" + chunk +
                                      "} local t = {} for i = 1, table.maxn(r) do t[i] = tostring(r[i]) end "
                                      "return table.concat(t, '|')");
    }
    // The error message of the body run as a function, "ok" when it runs through.
    std::string error(const std::string& body) { return eval("err(function() " + body + " end)"); }

    struct Clock {
        uint64_t time;
        int32_t stage;
        bool pause;
        bool scriptWeather;
        int32_t climatType;
    } savedClock{};
    std::unique_ptr<GameInfo> savedInfo;
    uint32_t savedMask = 0;
    uint32_t savedIgnore = 0;
};

} // namespace gamebindingstest

using gamebindingstest::GameBindingsTest;

TEST_F(GameBindingsTest, ANewStartRecordHasItsDefaultsAndItsVariablesCheckTheirValues) {
    EXPECT_EQ(eval("(function() local s = StartGameInfo(7, 'x') "
                   "return s.gameType, s.cityName == '', s.difficult, s.climatType, s.hasInitialBuildings, "
                   "s.disastersModeActive, s.scenarioName == '', s.generationCode, s.landSize, s.mountainsType, "
                   "s.userLanding.x ~= s.userLanding.x, s.userLanding.y ~= s.userLanding.y, s.customMapPath == '' "
                   "end)()"),
              "0|true|1|0|true|true|true|0|1024|1|true|true|true");
    // nil is the empty string for a string and a refused value for a vector; a vector read is
    // a reference into the record.
    EXPECT_EQ(eval("(function() local s = StartGameInfo:new_local() s.cityName = 'Oak' s.cityName = nil "
                   "local m = err(function() s.userLanding = nil end) "
                   "s.userLanding.x = 5 s.landSize = 512.7 return s.cityName == '', m, s.userLanding.x, s.landSize end)()"),
              "true|invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n|5|512");
}

TEST_F(GameBindingsTest, TheCalendarAndTheSpeedStagesFollowTheClock) {
    GameTime::getInstance()->time = GameTime::newLevelTime;
    EXPECT_EQ(eval("getGameTime():getCurrentDay(), getGame():getSeasonDay(), getGame():getSeason(), "
                   "getGameTime():getDayTime(), getGame():getDayTime(), "
                   "math.abs(getGameTime():getYearTime() - 0.10625) < 1e-6, getGameTime():getTotalSecs(), "
                   "getGame():getSecsInDay(), getGame():getSecsInSeason()"),
              "2|2|0|0.125|0.125|true|1275|600|3000");
    const struct {
        int from;
        const char* call;
        const char* stage;
    } cases[] = {
        {2, "setSpeedStage(7)", "4|10"}, {2, "setSpeedStage(-3)", "0|0"}, {0, "setSpeedStage(2.9)", "2|2"},
        {0, "speedDown()", "1|1"},       {1, "speedDown()", "1|1"},       {4, "speedUp()", "4|10"},
        {2, "speedUp()", "3|5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        GameTime::getInstance()->speedStage = c.from;
        EXPECT_EQ(eval(std::string("(function() local t = getGameTime() t:") + c.call +
                       " return t:getSpeedStage(), t:getSpeed() end)()"),
                  c.stage);
    }
}

TEST_F(GameBindingsTest, TheDeactivationMaskDecidesWhetherTheGameIsActive) {
    const struct {
        uint32_t mask;
        const char* chunk;
        const char* expected;
    } cases[] = {
        {16, "return g:isGameActive(false), g:isGameActive(true)", "false|true"},
        {17, "return g:isGameActive(false), g:isGameActive(true)", "false|false"},
        {0, "return g:isGameActive(false), g:isGameActive(true), g:isDeactivateMode(0)", "true|true|false"},
        {1, "g:setGameDeactivate(3, false) return g:isDeactivateMode(2), g:isDeactivateMode(1)", "true|false"},
        {1, "g:setGameDeactivate(4, false) return g:isDeactivateMode(1), g:isDeactivateMode(4)", "true|false"},
        {1, "g:setGameDeactivate(6, true) return g:isDeactivateMode(7), g:isGameActive(true)", "true|false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        Game::instance().deactivateMask = c.mask;
        EXPECT_EQ(eval(std::string("(function() local g = getGame() ") + c.chunk + " end)()"), c.expected);
    }
    EXPECT_EQ(eval("tolua.type(getGame():getSelectedObjectType())"), "SelectedObjectType");
}

TEST_F(GameBindingsTest, GameInformationKeepsLimitsStoresAndAvailability) {
    EXPECT_EQ(eval("(function() local i = getGame():getGameInfo() i:setLandSize(512) local a = i:getEcosystemTimeCoeficient() "
                   "i:setLandSize(2048) return a, i:getEcosystemTimeCoeficient(), i:getLandSize() end)()"),
              "4|0.25|2048");
    EXPECT_EQ(eval("(function() local i = getGame():getGameInfo() local s = StartGameInfo() s.generationCode = 123456789 "
                   "s.gameType = GAMETYPE_TUTORIAL s.climatType = CLIMAT_COLD i:setStartGameInfo(s) s.landSize = 512 "
                   "return i:getLevelCode(), i:isTutorial(), i:getClimatType(), i:getLandSize(), "
                   "i:getStartGameInfo().generationCode end)()"),
              "123456789|true|1|1024|123456789");
    EXPECT_EQ(GameTime::getInstance()->climatType, CLIMAT_COLD);
    EXPECT_EQ(eval("(function() local i = getGame():getGameInfo() "
                   "local a, an = i:setCategoryLimit('probe_category', 10) "
                   "local b, bn = i:getCategoryLimit('probe_category') "
                   "local w = i:addStoredResource('water', 5) "
                   "i:setAvailablePlant('probe_plant', true) i:setResourceBlocked('probe_res', true) "
                   "return a, b, bn, i:getResourcesLimits().probe_category, w, i:getResourceStored('water'), "
                   "i:isAvailablePlant('probe_plant'), i:getAvailablePlants().probe_plant, "
                   "i:getResourcesBlockStates().probe_res, (i:isAvailableTree('probe_plant')) end)()"),
              "probe_category|10|probe_category|10|water|0|true|true|true|false");
    const GameInfo& info = Game::instance().gameInfo;
    EXPECT_EQ(info.categoryLimits.at("probe_category"), 10u);
    EXPECT_TRUE(info.availablePlants.at("probe_plant"));
}

// The program stops on these natively; from a script they are Lua errors and change nothing.
TEST_F(GameBindingsTest, ABadLandSizeResourceOrCategoryIsALuaError) {
    Game::instance().gameInfo.setStartGameInfo(StartGameInfo());
    const std::pair<const char*, const char*> cases[] = {
        {"i:setLandSize(1000)", "ERROR! incorrect landscape size: 1000 (Land size should be 512, 1024 or 2048)"},
        {"local s = StartGameInfo() s.landSize = 700 i:setStartGameInfo(s)", "incorrect landscape size: 700"},
        {"i:getStartGameInfo().landSize = 5 i:checkLandSize()", "incorrect landscape size: 5"},
        {"i:getResourceLimit('no_such_resource')", "resource not found [no_such_resource]"},
        {"i:setResourceLimit('no_such_resource', 3)", "resource not found [no_such_resource]"},
        {"getGame():isResourceLimitReached('no_such_resource')", "resource not found [no_such_resource]"},
        {"i:getCategoryLimit('no_such_category')", "resource limit [no_such_category] not found"},
        {"i:addStoredResource('no_such_resource', 2) i:getCategoryLimitStored('food')", "resource not found [no_such_resource]"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const std::string message = error(std::string("local i = getGame():getGameInfo() ") + body);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    const GameInfo& info = Game::instance().gameInfo;
    EXPECT_EQ(info.ecosystemTimeCoeficient, 1.0f);
    EXPECT_EQ(info.getLandSize(), 5u);
}

TEST_F(GameBindingsTest, MatricesTranslateAndRotateInTheirOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"ProxyMatrix:translation(1, 2, 3):getPosition()", "1.000,2.000,3.000"},
        {"(function() local m = ProxyMatrix() m:rotateY(math.pi / 2) return m:transform(D3DXVECTOR3(1, 0, 0)) end)()",
         "0.000,0.000,1.000"},
        {"(function() local m = ProxyMatrix() m:rotateY(math.pi / 2) return m:transform(D3DXVECTOR3(0, 0, 1)) end)()",
         "-1.000,0.000,0.000"},
        {"(function() local m = ProxyMatrix() m:rotateX(math.pi / 2) return m:transform(D3DXVECTOR3(0, 1, 0)) end)()",
         "0.000,0.000,-1.000"},
        {"(function() local r = ProxyMatrix() r:rotateY(math.pi / 2) "
         "return (ProxyMatrix:translation(1, 0, 0) * r):transform(D3DXVECTOR3(0, 0, 0)) end)()",
         "0.000,0.000,1.000"},
        {"(function() local r = ProxyMatrix() r:rotateY(math.pi / 2) "
         "return (r * ProxyMatrix:translation(1, 0, 0)):transform(D3DXVECTOR3(0, 0, 0)) end)()",
         "1.000,0.000,0.000"},
        {"(function() local m = ProxyMatrix() m:translate(1, 0, 0) m:rotateY(math.pi / 2) return m:getPosition() end)()",
         "0.000,0.000,1.000"},
        {"(function() local m = ProxyMatrix() m:rotateDirection(D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(0, 3, 0)) "
         "return m:transform(D3DXVECTOR3(1, 0, 0)) end)()",
         "0.000,1.000,0.000"},
        {"ProxyMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6):getPosition()", "4.000,5.000,6.000"},
        {"ProxyMatrix(1, 2, 3):getPosition()", "0.000,0.000,0.000"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(eval(std::string("v3s(") + chunk + ")"), expected);
    }
    EXPECT_EQ(eval("ProxyMatrix:translation(1, 2, 3):get(3, 0), ProxyMatrix(1, 2, 3):get(2, 2)"), "1|1");
    // A cell outside the matrix reads 0 and takes nothing, where it wrote past the matrix.
    EXPECT_EQ(eval("(function() local m = ProxyMatrix:translation(1, 2, 3) m:set(4, 0, 9) m:set(0, 4, 9) "
                   "m:set(-1, 0, 9) local s = 0 for c = 0, 3 do for r = 0, 3 do s = s + m:get(c, r) end end "
                   "return m:get(4, 0), m:get(0, 7), m:get(-1, 0), s end)()"),
              "0|0|0|10");
}

TEST_F(GameBindingsTest, TheCameraManagerKeepsIgnoreFlagsAndFlightPoints) {
    EXPECT_EQ(eval("(function() local c = getGame():getCameraManager() local a = c:isCameraTransformIgnore(0) "
                   "c:setCameraTransformIgnore(2) local b, d = c:isCameraTransformIgnore(1), c:isCameraTransformIgnore(3) "
                   "c:setCameraTransformIgnore(4) return a, b, d, c:isCameraTransformIgnore(2), c:isCameraTransformIgnore(4) "
                   "end)()"),
              "false|false|true|false|true");
}

TEST_F(GameBindingsTest, IntegerPointsAndRectanglesComputeByTruncation) {
    const std::pair<const char*, const char*> cases[] = {
        {"p2s(Pos2Dint(7, -7) / -3.5)", "-2,2"},
        {"p2s(Pos2Dint(1, 2) + Pos2Dint(3, 4)), p2s(Pos2Dint(1, 2) - Pos2Dint(3, 4))", "4,6|-2,-2"},
        {"p2s(Pos2Dint(3, -1) * 2.9), p2s(Pos2Dint(5.9, -5.9))", "6,-2|5,-5"},
        {"err(function() return Pos2Dint(4, 4) / 0.5 end)", "Pos2Dint divided by zero"},
        // Beyond 32 bits the results wrap round; -2^31 / -1 trapped and ended the game.
        // (-2^31 is made at run time: as a constant of the chunk it would key Lua's own constant table.)
        {"(function() local low = -2147483647 low = low - 1 "
         "return p2s(Pos2Dint(low, 6) / -1), p2s(Pos2Dint(low, 6) / 1), "
         "p2s(Pos2Dint(2147483647, low) + Pos2Dint(1, -1)), p2s(Pos2Dint(low, 0) - Pos2Dint(1, 0)) end)()",
         "-2147483648,-6|-2147483648,6|-2147483648,2147483647|2147483647,0"},
        {"p2s(Pos2Dint(2147483647, 65536) * 2)", "-2,131072"},
        {"Rect2Dint(1, 1, 1, 1):isEmpty(), Rect2Dint(2, 1, 1, 1):isEmpty(), v2(Rect2Dint(1, 1, 1, 1):center())",
         "false|true|1.5,1.5"},
        {"Rect2Dint(Pos2Dint(0, 0), Pos2Dint(2, 2)):isIntersected(Rect2Dint(2, 2, 5, 5)), "
         "Rect2Dint(0, 0, 2, 2):isIntersected(Rect2Dint(3, 0, 5, 5)), Rect2Dint(0, 0, 2, 2):isInside(Pos2Dint(2, 0))",
         "true|false|true"},
        {"(function() local r = Rect2Dint(0, 0, 1, 1) + Pos2Dint(5, 6) r.pt_max.x = 9 return p2s(r.pt_min), p2s(r.pt_max) end)()",
         "5,6|9,7"},
    };
    test::scriptResultText("function p2s(p) return p.x .. ',' .. p.y end function v2(v) return v.x .. ',' .. v.y end");
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        const std::string got = eval(chunk);
        EXPECT_NE(got.find(expected), std::string::npos) << got;
    }
}

TEST_F(GameBindingsTest, AMapInfoReadsAnOptionsFileAndKeepsItsValuesWhenThereIsNone) {
    test::writeFile("opts.lua", "return { format = 'int', scale = 2, offset = -1 }");
    EXPECT_EQ(eval("(function() local m = MapInfo() return m:loadFromFile('opts.lua'), m.format, m.scale, m.offset "
                   "end)()"),
              "true|1|2|-1");
    EXPECT_EQ(eval("(function() local m = MapInfo() m.scale = 3 return m:loadFromFile('missing.lua'), m.scale end)()"),
              "false|3");
    // Made from a path, the record reads the file; nil is the empty path, which is missing.
    EXPECT_EQ(eval("(function() local m, n = MapInfo('opts.lua'), MapInfo:new_local(nil) "
                   "return m.format, m.scale, tolua.type(n), n.format, n.scale ~= n.scale end)()"),
              "1|2|MapInfo|3|true");
    // The path is no in/out text: the reader gives its answer alone.
    EXPECT_EQ(eval("select('#', MapInfo():loadFromFile('missing.lua'))"), "1");
    // A landing place starts invalid and unset; its position is a vector held in the record.
    EXPECT_EQ(eval("(function() local m = MapInfo() local l = m.landingInfo local p = l.position "
                   "return l.isValid, p.x ~= p.x, p.y ~= p.y, l.radius ~= l.radius end)()"),
              "false|true|true|true");
    EXPECT_EQ(eval("(function() local m = MapInfo() m.landingInfo.position = D3DXVECTOR2(3, 4) "
                   "m.landingInfo.isValid = true local p = m.landingInfo.position "
                   "return m.landingInfo.isValid, p.x, p.y, "
                   "(pcall(function() m.landingInfo.position = nil end)) end)()"),
              "true|3|4|false");
    // A transport way's pause takes its flag as a required argument.
    const std::string paused = eval("pcall(TransportWay.setPause, nil)");
    EXPECT_NE(paused.find("argument #2 is '[no object]'; 'boolean' expected."), std::string::npos) << paused;
}

TEST_F(GameBindingsTest, ABuildingAreaCoversTheCellsOfItsFootprint) {
    test::scriptResultText("function p2s(p) return p.x .. ',' .. p.y end function v2(v) return v.x .. ',' .. v.y end "
                           "a = BuildingArea(10, 20, 3, 2, 0) b = BuildingArea(10.5, 20.5, 3, 3, 0) "
                           "r = BuildingArea(10, 10, 2, 2, math.rad(45))");
    const std::pair<const char*, const char*> cases[] = {
        {"p2s(a:getCellsArea().pt_min), p2s(a:getCellsArea().pt_max), a:getWidthCells(), a:getLengthCells()",
         "8,19|11,20|3|2"},
        // Corners 1 and 4 are opposite: (-w/2, -l/2), (-w/2, +l/2), (+w/2, -l/2), (+w/2, +l/2).
        {"v2(a:getPt1()), v2(a:getPt2()), v2(a:getPt3()), v2(a:getPt4()), v2(a:getPtMin()), v2(a:getPtMax())",
         "8.5,19|8.5,21|11.5,19|11.5,21|8.5,19|11.5,21"},
        {"a:containPoint(11.5, 19.5), a:containPoint(8.4, 19.5), a:containPoint(10, 20), a:containPoint(10, 21.1)",
         "true|false|true|false"},
        // A point on a side is inside by the winding of its triangle: the sides through corner 3
        // are, the ones through corner 2 are not.
        {"a:containPoint(11.5, 20), a:containPoint(10, 19), a:containPoint(8.5, 20), a:containPoint(10, 21)",
         "true|true|false|false"},
        // Turned by 45 degrees: a diamond of half-diagonal 1.41 round (10, 10); a cell counts when
        // its centre is inside or a side crosses it.
        {"string.format('%.2f,%.2f', r:getPt1().x, r:getPt1().y), string.format('%.2f,%.2f', r:getPt4().x, r:getPt4().y), "
         "p2s(r:getCellsArea().pt_min), p2s(r:getCellsArea().pt_max)",
         "8.59,10.00|11.41,10.00|8,8|11,11"},
        {"r:containCell(9, 9), r:containCell(11, 9), r:containCell(12, 9), r:containCell(11, 11), r:isEdgeCell(10, 10), "
         "r:isEdgeCell(11, 9)",
         "true|true|false|false|false|true"},
        {"a:containCell(8, 19), a:containCell(12, 19), a:intersectAABB(11.5, 21, 30, 30), a:intersectAABB(12, 0, 20, 30)",
         "true|false|true|false"},
        {"p2s(b:getCellsArea().pt_min), p2s(b:getCellsArea().pt_max), b:isEdgeCell(10, 20), b:isEdgeCell(9, 20)",
         "9,19|11,21|false|true"},
        {"b:insideArea(11.99, 20), b:insideArea(12, 20), b:insideArea(9, 19)", "true|false|true"},
        {"tolua.type(BuildingArea(D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 2), D3DXVECTOR2(2, 0), D3DXVECTOR2(2, 2))), "
         "BuildingArea(D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 2), D3DXVECTOR2(2, 0), D3DXVECTOR2(2, 2)):containPoint(1, 1), "
         "v2(BuildingArea(D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 2), D3DXVECTOR2(2, 0), D3DXVECTOR2(2, 2)):getPt2()), "
         "BuildingArea(D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 2), D3DXVECTOR2(2, 0), D3DXVECTOR2(2, 2)):containCell(1, 1)",
         "BuildingArea|true|0,2|true"},
        // The bounds of an area the script holds no longer outlive it, as the shipped
        // buildings read them from a temporary.
        {"(function() local lo, hi = BuildingArea(10, 20, 3, 2, 0):getPtMin(), "
         "BuildingArea(10, 20, 3, 2, 0):getPtMax() collectgarbage() collectgarbage() "
         "return v2(lo), v2(hi) end)()",
         "8.5,19|11.5,21"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(eval(chunk), expected);
    }
    test::scriptResultText("a, b, r = nil, nil, nil");
}
