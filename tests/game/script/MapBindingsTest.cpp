// Scripts reach the map's lights, its hit test and a living object's brushes through the
// bindings, on a small world.
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/world/HitBoxBuilding.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/Hit.h>
#include <game/map/LightObject.h>
#include <engine/lua/LuaMachine.h>
#include <game/script/CheckedCalls.h>
#include <game/script/GameLuaMachine.h>

#include <boost/random/uniform_int_distribution.hpp>

#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <tolua++.h>

using namespace QNL;
using namespace QNL::livetest;

namespace mapbindingstest {

// An animal whose identity the test chooses; it gives its own back before it goes.
class NumberedAnimal : public Animal {
public:
    using Animal::Animal;
    ~NumberedAnimal() override { uid = ownUID; }
    void renumber(ObjectUID value) { uid = value; }

private:
    ObjectUID ownUID = uid;
};

class MapBindingsTest : public LiveWorldTest {
protected:
    MapBindingsTest() { hall.name = "hall"; }
    ~MapBindingsTest() override {
        runScript("a, b, m, brush = nil, nil, nil, nil collectgarbage('collect')");
        releaseWorld();
    }

    GameMap& map() { return *GameMap::getInstance(); }
    void setGlobal(const char* name, void* object, const char* type) { test::setScriptGlobal(name, object, type); }
    // The chunk's results through tostring, joined by "|".
    std::string eval(const std::string& chunk) {
        return test::scriptResultText("local r = {" + chunk +
                                      "} local t = {} for i = 1, table.maxn(r) do t[i] = tostring(r[i]) end "
                                      "return table.concat(t, '|')");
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
    auto building = std::make_shared<HitBoxBuilding>(&hall);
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

// A script's mistake is a Lua error with its text; the program goes on and nothing changes.
TEST_F(MapBindingsTest, ScriptMistakesRaiseLuaErrors) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f);
    setGlobal("b", house.get(), "Building");
    setGlobal("a", animal.get(), "Animal");
    runScript("m = getGameMap()");
    const std::pair<const char*, const char*> cases[] = {
        {"m:getRandomPosInRadius(D3DXVECTOR2(5, 5), 0.49)", "below 0.5"},
        {"m:getRandomPosInRadius(D3DXVECTOR2(5, 5), -3)", "below 0.5"},
        {"m:getTechnologiesBonus(6)", "Error! Bad technology number"},
        {"m:getTechnologiesBonus(-1)", "Error! Bad technology number"},
        {"b:enter(nil)", "Building:enter: nil object"},
        {"b:exit(nil)", "Building:exit: nil object"},
        {"a:addScriptTask(nil)", "LiveObject:addScriptTask: nil task"},
        {"m:unlockPivotsMutex()", "unlockPivotsMutex without lockPivotsMutex"},
        {"b:setPause()", "argument #2 is '[no object]'; 'boolean' expected"},
    };
    for (const auto& [chunk, text] : cases) {
        SCOPED_TRACE(chunk);
        EXPECT_NE(eval(chunk).find(text), std::string::npos) << eval(chunk);
    }
    EXPECT_EQ(house->getInsideCount(), 0u);
    EXPECT_EQ(animal->getTasksCount(), 0u);
    // The edges that are no mistake answer as the native calls do.
    EXPECT_EQ(eval("m:getTechnologiesBonus(5)"), eval(std::to_string(map().getTechnologiesBonus(5))));
    EXPECT_EQ(eval("(function() local p = m:getRandomPosInRadius(D3DXVECTOR2(5, 6), 0.5) return p.x, p.y end)()"),
              "5|6");
    // The door position is always set: from the building's own position without an object.
    const D3DXVECTOR3 door = house->getDoorPositionFor(nullptr);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.17g, %.17g, %.17g", static_cast<double>(door.x),
                  static_cast<double>(door.y), static_cast<double>(door.z));
    const std::string expected = eval(numbers);
    for (const char* call : {"b:getDoorPosition()", "b:getDoorPosition(nil)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(std::string("(function() local p = ") + call + " return p.x, p.y, p.z end)()"), expected);
    }
    runScript("b, a = nil, nil");
}

// A pivot lock a script holds when its protected call fails is released; one that a call
// which succeeded took stays held until the script unlocks it.
TEST_F(MapBindingsTest, APivotLockTakenByAFailedScriptIsReleased) {
    runScript("m = getGameMap()");
    EXPECT_EQ(eval("(pcall(function() m:lockPivotsMutex() m:lockPivotsMutex() error('boom') end))"), "false");
    EXPECT_EQ(scriptPivotLocksHeld(), 0u);
    EXPECT_EQ(eval("(xpcall(function() m:lockPivotsMutex() error('boom') end, function(e) return e end))"), "false");
    EXPECT_EQ(scriptPivotLocksHeld(), 0u);
    EXPECT_EQ(eval("(pcall(function() m:lockPivotsMutex() end))"), "true");
    EXPECT_EQ(scriptPivotLocksHeld(), 1u);
    // An inner failure releases only what the inner call took.
    EXPECT_EQ(eval("(pcall(function() m:lockPivotsMutex() error('inner') end))"), "false");
    EXPECT_EQ(scriptPivotLocksHeld(), 1u);
    EXPECT_EQ(eval("m:unlockPivotsMutex()"), "");
    EXPECT_EQ(scriptPivotLocksHeld(), 0u);
    // Another thread can take the lock now.
    std::thread other([this] { map().removeSharedPivot("none", D3DXVECTOR3(0, 0, 0)); });
    other.join();
    EXPECT_NE(eval("m:unlockPivotsMutex()").find("without lockPivotsMutex"), std::string::npos);
}

// Two script threads: one holds the pivot lock across its calls; the other's caller holds the
// state lock over a whole call (as the game's updates do) that waits for the pivot lock. The
// wait lets the state lock go, so the holder runs the script that unlocks and both finish.
TEST_F(MapBindingsTest, AScriptWaitingForThePivotLockLetsTheHolderRunItsScripts) {
    runScript("m = getGameMap() v = D3DXVECTOR3(1, 2, 3)");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    const std::pair<const char*, const char*> waits[] = {
        {"m:lockPivotsMutex() m:unlockPivotsMutex() return 'unlocked'", "unlocked"},
        {"return m:addSharedPivot('gate', v, v).name", "gate"},
        {"return tostring((m:removeSharedPivot('gate', v)))", "true"},
    };
    for (const auto& wait : waits) {
        const char* chunk = wait.first;
        SCOPED_TRACE(chunk);
        std::promise<void> pivotsHeld, stateHeld, holderDone, waiterDone;
        std::future<void> pivotsHeldSeen = pivotsHeld.get_future(), stateHeldSeen = stateHeld.get_future(),
                          holderFinished = holderDone.get_future(), waiterFinished = waiterDone.get_future();
        std::string holding, unlocking, waiting;
        std::thread holder([&] {
            lua_State* own = GameLuaMachine::getInstance()->getCurrentState();
            holding = test::scriptResultText("m:lockPivotsMutex() return 'locked'", own);
            pivotsHeld.set_value();
            stateHeldSeen.wait();
            unlocking = test::scriptResultText("m:unlockPivotsMutex() return 'unlocked'", own);
            holderDone.set_value();
        });
        std::thread waiter([&] {
            lua_State* own = GameLuaMachine::getInstance()->getCurrentState();
            pivotsHeldSeen.wait();
            LuaMutexGuard lock(own);
            stateHeld.set_value();
            waiting = test::scriptResultText(chunk, own);
            waiterDone.set_value();
        });
        test::expectBothFinish(holderFinished, waiterFinished);
        holder.join();
        waiter.join();
        EXPECT_EQ(holding, "locked");
        EXPECT_EQ(unlocking, "unlocked");
        EXPECT_EQ(waiting, wait.second);
    }
    EXPECT_EQ(scriptPivotLocksHeld(), 0u);
    // The waiting caller's hold of the state lock was given back whole.
    ASSERT_TRUE(lockStateWithin(L, std::chrono::seconds(60)));
    luamutex_unlock_ex(L);
    EXPECT_EQ(eval("#m:getPivotsInRadius(v, 1, 'gate')"), "0");
}

// The scripts' generators: an object's after randReset, the map's after randSeed.
TEST_F(MapBindingsTest, SeededScriptRandomnessRepeats) {
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    auto animal = std::make_shared<NumberedAnimal>(false, 5, &kind, "born");
    ASSERT_TRUE(animal->initFromConfig(D3DXVECTOR3(12.0f, 0.0f, 7.0f)));
    animal->renumber(5);
    setGlobal("a", animal.get(), "Animal");
    EXPECT_EQ(eval("(function() a:randReset() local r = a:rand(0, 99) a:randReset() return r, a:rand(0, 99) end)()"),
              "35|35");
    EXPECT_EQ(animal->getRandomState(), 84035u);
    // The full range draws without a modulo by zero.
    EXPECT_EQ(eval("(function() local low = -2147483647 low = low - 1 a:randReset() return a:rand(low, 2147483647) end)()"),
              std::to_string(static_cast<int32_t>(84035u - 2147483648u)));

    std::mt19937 fresh(5489u);
    std::string expected;
    for (int i = 0; i < 4; ++i)
        expected += (i ? "|" : "") + std::to_string(boost::random::uniform_int_distribution<int>(0, 999)(fresh));
    runScript("m = getGameMap() m:rand(0, 999) m:rand(0, 999)");
    EXPECT_EQ(eval("(function() m:randSeed(5489) return m:rand(0, 999), m:rand(0, 999), m:rand(0, 999), "
                   "m:rand(0, 999) end)()"),
              expected);
    // Forty thousand draws in all, past the rare ones where another algorithm's rounding parts
    // from boost's uniform integers.
    long long sum = 0;
    for (int i = 4; i < 40000; ++i)
        sum += boost::random::uniform_int_distribution<int>(0, 999)(fresh);
    EXPECT_EQ(eval("(function() local s = 0 for i = 5, 40000 do s = s + m:rand(0, 999) end return s end)()"),
              std::to_string(sum));
    EXPECT_EQ(eval("m:rand(7, 7), m:rand(9, 3)"), "7|9");
    runScript("a = nil");
}

// setPause, the free count of a resource and the height outside the land, as scripts see them.
TEST_F(MapBindingsTest, BuildingPauseFreeResourcesAndHeightOutsideTheLand) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 22.0f, 20.0f);
    setGlobal("b", house.get(), "Building");
    setGlobal("c", citizen.get(), "Human");
    runScript("m = getGameMap() b:addWorker(c) b:setPause(true)");
    EXPECT_TRUE(house->isPaused());
    EXPECT_EQ(eval("b:getWorkerCount()"), "0");
    // Paused again: the worker taken on since stays.
    runScript("b:addWorker(c) b:setPause(true)");
    EXPECT_EQ(eval("b:getWorkerCount(), b:isPaused()"), "1|true");
    runScript("b:setPause(nil)");
    EXPECT_FALSE(house->isPaused());

    EXPECT_EQ(eval("b:getResourceFree('wood'), b:getResourceStored('wood')"), "0|0|wood");
    house->appendPickReservation("wood", -3);
    EXPECT_EQ(eval("b:getResourceFree('wood')"), "0|wood");
    house->setResourceCount("wood", 5);
    EXPECT_EQ(eval("b:getResourceFree('wood'), b:getResourceStored('wood')"), "2|5|wood");
    house->appendPickReservation("wood", -4);
    EXPECT_EQ(eval("b:getResourceFree('wood')"), "0|wood");

    EXPECT_EQ(eval("m:getTerrainHeight(-1, -1)"), "-10");
    EXPECT_EQ(eval("m:getTerrainHeight(3, 4)"), eval(std::to_string(map().getTerrainHeight(3.0f, 4.0f))));
    runScript("b, c = nil, nil");
}

// Queries of a building and a living object answer as their native calls.
TEST_F(MapBindingsTest, BuildingAndLivingObjectQueriesMatchTheNativeCalls) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    house->maxAnimals = 2;
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f, 5, true);
    setGlobal("b", house.get(), "Building");
    setGlobal("a", animal.get(), "Animal");
    const auto text = [](bool on) { return std::string(on ? "true" : "false"); };
    float under = 5.0f, above = 7.0f;
    house->getTerrainDelta(under, above);
    const std::pair<std::string, std::string> cases[] = {
        {"b:haveTerramorhingWork(), b:isTerramorhingZone(), b:isTerramorhingBuilding()",
         text(house->haveTerramorhingWork()) + "|" + text(house->isTerramorhingZone()) + "|" +
             text(house->isTerramorhingBuilding())},
        {"b:getTerrainDelta(5, 7)", eval(std::to_string(under) + "," + std::to_string(above))},
        {"b:getMaxVisitors()", std::to_string(house->getMaxVisitors())},
        {"a:haveImportantTask(), a:isDieingTask(), a:haveTasks(), a:isReserved()",
         text(animal->haveImportantTask()) + "|" + text(animal->isDieingTask()) + "|" + text(animal->haveTasks()) +
             "|" + text(animal->isReserved())},
        {"a:getModelsCount(), a:haveBrushes()", std::to_string(animal->getModelsCount()) + "|" +
                                                     text(animal->haveBrushes())},
        {"a:getSkeleton() == nil", text(animal->getSkeleton() == nullptr)},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(eval(chunk), expected);
    }
    runScript("b:addAnimal(a) b:setStorageCapacity(33)");
    EXPECT_EQ(house->getAnimalCount(), 1u);
    EXPECT_EQ(house->getCapacity(), 33u);
    runScript("b:removeAnimal(a) b:addAnimal(nil)");
    EXPECT_EQ(house->getAnimalCount(), 0u);
    EXPECT_EQ(eval("a:reserve(), a:reserve(), a:isReserved(), a:unreserve(), a:isReserved(), a:unreserve()"),
              "true|false|true|true|false|true");
    runScript("a:clearAllTasks() a:removeAllModels() a:cleanupBrushes()");
    EXPECT_EQ(animal->getTasksCount(), 0u);
    runScript("b, a = nil, nil");
}

} // namespace mapbindingstest
