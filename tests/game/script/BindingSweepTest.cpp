// Every global function of the game's bindings (alone and with a house or a citizen first), and
// every native method and bound field of the objects a level script reaches first (the game, the
// map, the clock, the game information and its start record, the cameras and the camera, the
// window manager, a house with its kind, footprint and data cache, a field and one of its cells,
// a barn, a workplace, a citizen, a sheep, a pivot, a hit, a matrix, the vectors), called or
// assigned with values no script should pass: numbers that are no number, infinite, huge or
// negative, texts that are empty or climb out of a folder, tables, flags and nil. Each call must end
// in a result or a script error, never in a stop of the program or a sanitizer report. The wider
// sweep puts each bad value alone among good ones, adds the other values and objects, and
// reaches every class table's constructors and static functions and the other classes' objects.
#include "plat/testing/copies.h"
#include "tests/game/map/ShippedWorldTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/world/Animal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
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

    -- One protected call of f with the first arity arguments, after the receiver if there is one.
    local function callOnce(f, receiver, arity, args)
        if receiver ~= nil then
            pcall(f, receiver, unpack(args, 1, arity))
        else
            pcall(f, unpack(args, 1, arity))
        end
    end

    local function callAll(f, receiver)
        local count = 0
        for v = 1, nilSkipped[sweepAt] and #badValues or badCount do
            local value = badValues[v]
            for arity = 0, 4 do
                local args = {}
                for i = 1, arity do args[i] = value end
                callOnce(f, receiver, arity, args)
                count = count + 1
            end
        end
        return count
    end

    -- The global functions alone, and with each object first (functions that take a building
    -- or a citizen), each called through `call`.
    local function sweepGlobalsThrough(call, names, ...)
        local count = 0
        for name in string.gmatch(names, '%S+') do
            local f = _G[name]
            if native(f) and not skipped[name] then
                sweepAt = name
                if sweepTrace then sweepTrace:write(sweepAt, '\n') end
                count = count + call(f, nil)
                for _, object in ipairs({...}) do
                    count = count + call(f, object)
                end
            end
        end
        return count
    end

    function sweepGlobals(names, ...) return sweepGlobalsThrough(callAll, names, ...) end

    -- Every bound field of the receiver's class and its bases assigned each of the count values.
    local function sweepFieldsWith(receiver, values, valueCount)
        local count = 0
        local mt = getmetatable(receiver)
        while mt do
            local setters = rawget(mt, '.set')
            if type(setters) == 'table' then
                for name in pairs(setters) do
                    if type(name) == 'string' then
                        sweepAt = tolua.type(receiver) .. '.' .. name
                        if sweepTrace then sweepTrace:write(sweepAt, '\n') end
                        for v = 1, valueCount do
                            local value = values[v]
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

    -- Every native method of the receiver called through `call`.
    local function sweepMethodsThrough(call, receiver)
        local count = 0
        for _, name in ipairs(methodNames(receiver)) do
            sweepAt = tolua.type(receiver) .. ':' .. name
            if sweepTrace then sweepTrace:write(sweepAt, '\n') end
            count = count + call(receiver[name], receiver)
        end
        return count
    end

    function sweepFields(receiver) return sweepFieldsWith(receiver, badValues, badCount) end
    function sweepMethods(receiver) return sweepMethodsThrough(callAll, receiver) end

    -- The wider sweep: each value above (nil too) in one place of two to four arguments, the
    -- others holding a plain 1, so that their checks pass and the bad value reaches the native
    -- code; and the integers past a double's exact range, a very long text and objects (of other
    -- classes, one the engine freed, a function) both so and in every place of up to four.
    function setWideValues(...)
        wideValues = {2^53, -2^53, 2^53 + 1, 2^64, -2^64, 1e300, string.rep('x', 100000), ...}
    end

    local function callWide(f, receiver)
        local count = 0
        local function call(arity, args)
            callOnce(f, receiver, arity, args)
            count = count + 1
        end
        -- Alone: the value in every place; else the value in one place and 1 in the others.
        local function each(value, alone)
            if alone then
                for arity = 0, 4 do
                    local args = {}
                    for i = 1, arity do args[i] = value end
                    call(arity, args)
                end
                return
            end
            for arity = 2, 4 do
                for place = 1, arity do
                    local args = {}
                    for i = 1, arity do args[i] = 1 end
                    args[place] = value
                    call(arity, args)
                end
            end
        end
        for v = 1, #wideValues do each(wideValues[v], true) end
        for v = 1, #wideValues do each(wideValues[v], false) end
        for v = 1, #badValues do each(badValues[v], false) end
        if not nilSkipped[sweepAt] then each(nil, false) end
        return count
    end

    function sweepWideGlobals(names, ...) return sweepGlobalsThrough(callWide, names, ...) end

    function sweepWideFields(receiver) return sweepFieldsWith(receiver, wideValues, #wideValues) end

    function sweepWideMethods(receiver) return sweepMethodsThrough(callWide, receiver) end

    -- Every class table of the bindings (the engine's and the game's): its native entries called
    -- on the class table (the constructors and the static functions) and with no receiver.
    -- The tools made for a building kind by its name stop the program on a name no kind has; a
    -- material node stops on a name that is no script class, as its box cannot be made.
    stopsByDesign = {['ActionRoad.new_local'] = true, ['ActionSizableBuilding.new_local'] = true,
                     ['OpNode.new_local'] = true}

    function sweepClassTables()
        local count, names = 0, {}
        local registry = debug.getregistry()
        for name, value in pairs(_G) do
            if type(name) == 'string' and type(value) == 'table' and registry[name] == value then
                names[#names + 1] = name
            end
        end
        table.sort(names)
        local classes = {}
        for _, name in ipairs(names) do classes[#classes + 1] = {name, _G[name]} end
        classes[#classes + 1] = {'GUI.Manager', GUI.Manager}
        classes[#classes + 1] = {'GUI.Window', GUI.Window}
        for _, class in ipairs(classes) do
            local entries = {}
            for name, value in pairs(class[2]) do
                if type(name) == 'string' and native(value) and not name:find('^[_.]') and not skipped[name] then
                    entries[#entries + 1] = name
                end
            end
            table.sort(entries)
            for _, name in ipairs(entries) do
                sweepAt = class[1] .. '.' .. name
                if not stopsByDesign[sweepAt] then
                if sweepTrace then sweepTrace:write(sweepAt, '\n') end
                count = count + callAll(class[2][name], class[2]) + callWide(class[2][name], class[2])
                count = count + callWide(class[2][name], nil)
                end
            end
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
        plat::testing::linkToCopy(fs::path(BRK_SOURCE_DIR) / "data/scripts/main.lua",
                                  "scripts/shippedmain.lua");
        runScript("require 'scripts/shippedmain'");
    }

    // The world the sweeps run in, each object a script global: a house with its citizen, a
    // field with its cells, a barn, a workplace and a sheep; and the sweep's functions.
    void makeSweptWorld() {
        house = worldBuilt("House", D3DXVECTOR2(20.5f, 20.5f));
        field = worldBuilt("Field", D3DXVECTOR2(40.5f, 20.5f));
        barn = worldBuilt("Barn", D3DXVECTOR2(20.5f, 40.5f));
        workplace = worldBuilt("Woodcutter", D3DXVECTOR2(40.5f, 40.5f));
        ASSERT_TRUE(house && field && barn && workplace);
        citizen = worldCitizen(24.0f, 24.0f, "", house.get());
        animal = GameMap::getInstance()->createAnimal("sheep", false, 3, D3DXVECTOR3(26.0f, 2.5f, 26.0f), "", "beast");
        ASSERT_TRUE(animal);
        runScript(sweepScript);
        // BRK_SWEEP_TRACE=1 names each function on the error stream before its calls: the last
        // name before a stop is the function that stopped.
        if (std::getenv("BRK_SWEEP_TRACE"))
            runScript("sweepTrace = io.stderr");
        test::setScriptGlobal("sweepHouse", house.get(), "Building");
        test::setScriptGlobal("sweepCitizen", citizen.get(), "Human");
        test::setScriptGlobal("sweepAnimal", animal.get(), "Animal");
        test::setScriptGlobal("sweepField", field.get(), "Building");
        test::setScriptGlobal("sweepBarn", barn.get(), "Building");
        test::setScriptGlobal("sweepWorkplace", workplace.get(), "Building");
    }

    // Each receiver (a script expression) swept by `sweeps`, a sum of sweeps of `r`.
    static void sweepReceivers(std::initializer_list<const char*> receivers, const std::string& sweeps) {
        for (const char* receiver : receivers) {
            SCOPED_TRACE(receiver);
            const std::string made =
                test::scriptResultText(std::string("local r = ") + receiver + " return " + sweeps);
            ASSERT_EQ(made.find("error"), std::string::npos) << made;
            EXPECT_GT(std::stoi(made), 0) << made;
        }
    }

    std::shared_ptr<Building> house, field, barn, workplace;
    std::shared_ptr<Human> citizen;
    std::shared_ptr<Animal> animal;
};

} // namespace bindingsweeptest

using bindingsweeptest::BindingSweepTest;

TEST_F(BindingSweepTest, BadArgumentsToAnyBindingEndInAResultOrAScriptError) {
    ASSERT_NO_FATAL_FAILURE(makeSweptWorld());

    const std::string globals =
        test::scriptResultText(std::string("return sweepGlobals('") + bindingsweeptest::globalNames +
                                "', sweepHouse, sweepCitizen)");
    ASSERT_EQ(globals.find("error"), std::string::npos) << globals;
    EXPECT_GT(std::stoi(globals), 1000) << globals;
    sweepReceivers({"D3DXVECTOR2(1, 2)", "D3DXVECTOR3(1, 2, 3)", "ProxyMatrix()", "sweepHouse:getFoundationArea()",
                    "sweepHouse:getDescription()", "getGame():getCameraManager():getCamera()",
                    "getGameMap():hitTest(D3DXVECTOR3(20, 50, 20), D3DXVECTOR3(20, -10, 20))",
                    "getGameMap():getHouseDataCache(sweepHouse)", "sweepField:GetPlantCell(0)", "getGameTime()",
                    "getGame():getGameInfo()", "getGame():getGameInfo():getStartGameInfo()",
                    "getGame():getCameraManager()", "getWindowManager()", "Pivot()", "sweepAnimal", "sweepCitizen",
                    "sweepField", "sweepBarn", "sweepWorkplace", "sweepHouse", "getGameMap()", "getGame()"},
                   "sweepFields(r) + sweepMethods(r)");
}

// The wider sweep: the global functions, every object above and the objects of the other classes
// (the configurations, the value classes, the action manager, a user map, a
// skeleton, a material node, a citizen the engine freed), and every class table's constructors
// and static functions, given each bad value alone in one place with plain numbers in the others,
// and the integers past a double's exact range, a very long text and objects of other classes.
TEST_F(BindingSweepTest, EveryBadValueInEachPlaceOfAnyBindingEndsInAResultOrAScriptError) {
    ASSERT_NO_FATAL_FAILURE(makeSweptWorld());
    const std::shared_ptr<Building> otherHouse = worldBuilt("House", D3DXVECTOR2(60.5f, 20.5f));
    ASSERT_TRUE(otherHouse);
    const std::shared_ptr<Human> otherCitizen = worldCitizen(62.0f, 24.0f, "", otherHouse.get());
    {
        // A citizen a script kept after the engine freed it.
        auto freed = std::make_shared<Human>(true, 25, &GameConfig::getInstance()->getHumanCfg("Peasant"), "");
        test::setScriptGlobal("sweepFreed", freed.get(), "Human");
    }
    test::setScriptGlobal("sweepOtherHouse", otherHouse.get(), "Building");
    test::setScriptGlobal("sweepOtherCitizen", otherCitizen.get(), "Human");
    runScript("setWideValues(D3DXVECTOR2(1, 2), D3DXVECTOR3(1, 2, 3), sweepOtherHouse, sweepOtherCitizen, "
              "sweepFreed, getGameTime(), print)");

    const std::string globals =
        test::scriptResultText(std::string("return sweepWideGlobals('") + bindingsweeptest::globalNames +
                               "', sweepHouse, sweepCitizen)");
    ASSERT_EQ(globals.find("error"), std::string::npos) << globals;
    EXPECT_GT(std::stoi(globals), 1000) << globals;
    const std::string classes = test::scriptResultText("return sweepClassTables()");
    ASSERT_EQ(classes.find("error"), std::string::npos) << classes;
    EXPECT_GT(std::stoi(classes), 1000) << classes;
    // The objects the first sweep does not reach: first the values it passes, in every place.
    sweepReceivers({"D3DXVECTOR4(1, 2, 3, 4)", "Pos2Dint(1, 2)", "Rect2Dint(0, 0, 4, 4)", "BuildingArea()",
                    "LandingInfo()", "MapInfo()", "getSunParams()", "sweepHouse:getCleaningArea()",
                    "sweepCitizen:getCfg()", "sweepAnimal:getCfg()", "getTechnologyCfg(getTechnologyName(0))",
                    "getPlantCfg(getPlantNames()[1])", "getResourceCfg(getFoodTypes()[1])", "getAnimalCfg('sheep')",
                    "getGame():getActionManager()", "sweepCitizen:getSkeleton()",
                    "getGameMap():createUserMap('sweepFirst')", "sweepFreed"},
                   "sweepFields(r) + sweepMethods(r)");
    sweepReceivers({"D3DXVECTOR2(1, 2)", "D3DXVECTOR3(1, 2, 3)", "D3DXVECTOR4(1, 2, 3, 4)", "Pos2Dint(1, 2)",
                    "Rect2Dint(0, 0, 4, 4)", "BuildingArea()", "LandingInfo()", "MapInfo()", "getSunParams()",
                    "ProxyMatrix()", "sweepHouse:getFoundationArea()", "sweepHouse:getCleaningArea()",
                    "sweepHouse:getDescription()", "sweepCitizen:getCfg()", "sweepAnimal:getCfg()",
                    "getTechnologyCfg(getTechnologyName(0))", "getPlantCfg(getPlantNames()[1])",
                    "getResourceCfg(getFoodTypes()[1])", "getAnimalCfg('sheep')", "getGame():getActionManager()",
                    "sweepCitizen:getSkeleton()", "getGameMap():createUserMap('sweep')", "sweepFreed",
                    "getGame():getCameraManager():getCamera()",
                    "getGameMap():hitTest(D3DXVECTOR3(20, 50, 20), D3DXVECTOR3(20, -10, 20))",
                    "getGameMap():getHouseDataCache(sweepHouse)", "sweepField:GetPlantCell(0)", "getGameTime()",
                    "getGame():getGameInfo()", "getGame():getGameInfo():getStartGameInfo()",
                    "getGame():getCameraManager()", "getWindowManager()", "Pivot()", "sweepAnimal", "sweepCitizen",
                    "sweepField", "sweepBarn", "sweepWorkplace", "sweepHouse", "getGameMap()", "getGame()"},
                   "sweepWideFields(r) + sweepWideMethods(r)");
}
