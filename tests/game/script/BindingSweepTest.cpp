// Every global function of the game's bindings (alone and with a house or a citizen first), and
// every native method and bound field of the objects a level script reaches first (the game, the
// map, the clock, the game information and its start record, the cameras and the camera, the
// window manager, a house with its kind, footprint and data cache, a field and one of its cells,
// a barn, a workplace, a citizen, a sheep, a pivot, a hit, a matrix, the vectors), called or
// assigned with values no script should pass: numbers that are no number, infinite, huge or
// negative, texts that are empty or climb out of a folder, tables, flags and nil. Each call must end
// in a result or a script error, never in a stop of the program or a sanitizer report.
#include "tests/game/map/ShippedWorldTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/map/GameMap.h>
#include <game/world/Animal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

using namespace QNL;
using namespace QNL::livetest;

namespace bindingsweeptest {

// The calls of one receiver (nil for the global functions) with each bad value in every place
// of up to four arguments; answers the number of calls made.
const char* const sweepScript = R"(
    badValues = {0/0, 1/0, -1/0, 1e30, -1e30, 2^63, -2^63, 2^32, 2^31, 2^31 - 1, -2^31, 1e6, -1, 0.5, '', '../../x',
                 {}, true}
    -- Explicit nils too (a stale or missing object): after the listed values.
    badCount = #badValues + 1
    -- Methods that hand a nil on to the shipped scripts, whose Lua error there stops by design.
    nilSkipped = {['Citizen:playerRepairBuilding'] = true}
    -- Functions that end the session or the level, free their receiver, keep what they make
    -- for ever, or start a player's tool whose character this folder lacks.
    skipped = {delete = true, new = true, showInGameMenu = true, changeMapEx = true, startCitizenBowAction = true,
               startCitizenTreePlantingAction = true}

    -- The native functions only: the scripts' own are not the bindings.
    local function native(f)
        return type(f) == 'function' and debug.getinfo(f, 'S').what == 'C'
    end

    local function methodNames(object)
        local names, seen = {}, {}
        local mt = getmetatable(object)
        while mt do
            for name, value in pairs(mt) do
                if type(name) == 'string' and native(value) and not name:find('^[_.]')
                    and not skipped[name] and not seen[name] then
                    seen[name] = true
                    names[#names + 1] = name
                end
            end
            mt = getmetatable(mt)
        end
        table.sort(names)
        return names
    end

    local function callAll(f, receiver)
        local count = 0
        for v = 1, nilSkipped[sweepAt] and #badValues or badCount do
            local value = badValues[v]
            for arity = 0, 4 do
                local args = {}
                for i = 1, arity do args[i] = value end
                if receiver ~= nil then
                    pcall(f, receiver, unpack(args, 1, arity))
                else
                    pcall(f, unpack(args, 1, arity))
                end
                count = count + 1
            end
        end
        return count
    end

    -- The global functions alone, and with each object first (functions that take a building
    -- or a citizen).
    function sweepGlobals(names, ...)
        local count = 0
        for name in string.gmatch(names, '%S+') do
            local f = _G[name]
            if native(f) and not skipped[name] then
                sweepAt = name
                if sweepTrace then sweepTrace:write(sweepAt, '\n') end
                count = count + callAll(f, nil)
                for _, object in ipairs({...}) do
                    count = count + callAll(f, object)
                end
            end
        end
        return count
    end

    -- Every bound field of the receiver's class and its bases assigned each bad value.
    function sweepFields(receiver)
        local count = 0
        local mt = getmetatable(receiver)
        while mt do
            local setters = rawget(mt, '.set')
            if type(setters) == 'table' then
                for name in pairs(setters) do
                    if type(name) == 'string' then
                        sweepAt = tolua.type(receiver) .. '.' .. name
                        if sweepTrace then sweepTrace:write(sweepAt, '\n') end
                        for v = 1, badCount do
                            local value = badValues[v]
                            pcall(function() receiver[name] = value end)
                            count = count + 1
                        end
                    end
                end
            end
            mt = getmetatable(mt)
        end
        return count
    end

    function sweepMethods(receiver)
        local count = 0
        for _, name in ipairs(methodNames(receiver)) do
            sweepAt = tolua.type(receiver) .. ':' .. name
            if sweepTrace then sweepTrace:write(sweepAt, '\n') end
            count = count + callAll(receiver[name], receiver)
        end
        return count
    end
)";

// The game package's global functions.
const char* const globalNames =
    "addEvent addEventUID getSunParams getGame getGameMap getGameTime getWindowManager log logUI logUIPosition "
    "localize Vec2Len Vec2Normalize Vec3Len Vec3Normalize getResourceLocalizeKey getTechnologyCfg isTechnologyValid "
    "getTechnologiesCount getTechnologyName getDressesCount getDressName getToolsCount getToolName getFoodSatietyMin "
    "getPlantCfg getAnimalCfg getResourceSourceCfg getDiseaseCfg getResourceCfg getCraftConfig getPlantNames "
    "getFoodTypes getFoodPriority showPath hidePath isLanding getAbsPath loadSchemeFile loadImagesetFile "
    "temperatureConversion recipeResources calcBezier loadPrefab projectPos playSound2D playSound3D "
    "initBuildingStatistic deinitBuildingStatistic getSignificantResStats drawBuildingStatistic getChartColor "
    "convertToStorageClass isTransportWayValid scaledOctaveNoise2d";

class BindingSweepTest : public ShippedWorldTest {
protected:
    // The shipped main script too: the map's own script functions (the pavement's among them)
    // answer the native calls as in the game.
    BindingSweepTest() : ShippedWorldTest(2.5f) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::remove("scripts/shippedmain.lua", ignored);
        fs::create_symlink(fs::path(BRK_SOURCE_DIR) / "data/scripts/main.lua", "scripts/shippedmain.lua");
        runScript("require 'scripts/shippedmain'");
    }
};

} // namespace bindingsweeptest

using bindingsweeptest::BindingSweepTest;

TEST_F(BindingSweepTest, BadArgumentsToAnyBindingEndInAResultOrAScriptError) {
    const std::shared_ptr<Building> house = worldBuilt("House", D3DXVECTOR2(20.5f, 20.5f));
    ASSERT_TRUE(house);
    // Buildings of other kinds: a field with its cells, a barn and a workplace.
    const std::shared_ptr<Building> field = worldBuilt("Field", D3DXVECTOR2(40.5f, 20.5f));
    const std::shared_ptr<Building> barn = worldBuilt("Barn", D3DXVECTOR2(20.5f, 40.5f));
    const std::shared_ptr<Building> workplace = worldBuilt("Woodcutter", D3DXVECTOR2(40.5f, 40.5f));
    ASSERT_TRUE(field && barn && workplace);
    const std::shared_ptr<Human> citizen = worldCitizen(24.0f, 24.0f, "", house.get());
    const std::shared_ptr<Animal> animal =
        GameMap::getInstance()->createAnimal("sheep", false, 3, D3DXVECTOR3(26.0f, 2.5f, 26.0f), "", "beast");
    ASSERT_TRUE(animal);
    runScript(bindingsweeptest::sweepScript);
    // BRK_SWEEP_TRACE=1 names each function on the error stream before its calls: the last name
    // before a stop is the function that stopped.
    if (std::getenv("BRK_SWEEP_TRACE"))
        runScript("sweepTrace = io.stderr");
    test::setScriptGlobal("sweepHouse", house.get(), "Building");
    test::setScriptGlobal("sweepCitizen", citizen.get(), "Human");
    test::setScriptGlobal("sweepAnimal", animal.get(), "Animal");
    test::setScriptGlobal("sweepField", field.get(), "Building");
    test::setScriptGlobal("sweepBarn", barn.get(), "Building");
    test::setScriptGlobal("sweepWorkplace", workplace.get(), "Building");

    const std::string globals =
        test::scriptResultText(std::string("return sweepGlobals('") + bindingsweeptest::globalNames +
                                "', sweepHouse, sweepCitizen)");
    ASSERT_EQ(globals.find("error"), std::string::npos) << globals;
    EXPECT_GT(std::stoi(globals), 1000) << globals;
    for (const char* receiver :
         {"D3DXVECTOR2(1, 2)", "D3DXVECTOR3(1, 2, 3)", "ProxyMatrix()", "sweepHouse:getFoundationArea()",
          "sweepHouse:getDescription()", "getGame():getCameraManager():getCamera()",
          "getGameMap():hitTest(D3DXVECTOR3(20, 50, 20), D3DXVECTOR3(20, -10, 20))",
          "getGameMap():getHouseDataCache(sweepHouse)", "sweepField:GetPlantCell(0)",
          "getGameTime()", "getGame():getGameInfo()",
          "getGame():getGameInfo():getStartGameInfo()", "getGame():getCameraManager()", "getWindowManager()",
          "Pivot()", "sweepAnimal", "sweepCitizen", "sweepField", "sweepBarn", "sweepWorkplace", "sweepHouse", "getGameMap()",
          "getGame()"}) {
        SCOPED_TRACE(receiver);
        const std::string made = test::scriptResultText(std::string("local r = ") + receiver +
                                                        " return sweepFields(r) + sweepMethods(r)");
        ASSERT_EQ(made.find("error"), std::string::npos) << made;
        EXPECT_GT(std::stoi(made), 0) << made;
    }
}
