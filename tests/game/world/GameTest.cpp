// The game object: the game-flow table, the selection, following and first-person control,
// the deactivation mask, the resource limits, the scenario start and the script class "Game".
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <game/actions/ActionCitizenBow.h>
#include <game/app/Brackenmoor.h>
#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/frame/Coroutines.h>
#include <game/frame/GameFlow.h>
#include <game/ui/WindowManager.h>
#include <game/world/IconsObject.h>
#include <game/world/StatusIcons.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <deque>
#include <functional>
#include <string>

namespace QNL::livetest {
namespace {

class GameTest : public LiveWorldTest {
protected:
    GameTest() {
        runScript("function Walker:showWindow(changed) calls['Walker:showWindow'] = "
                  "(calls['Walker:showWindow'] or 0) + 1; lastChanged = changed end\n"
                  "function GameMap:initFirstPersonWindow(citizen, window) "
                  "calls['GameMap:initFirstPersonWindow'] = (calls['GameMap:initFirstPersonWindow'] or 0) + 1 end\n");
        Game& g = game();
        g.selectedObject = 0;
        g.selectedObjectType = SELECTED_NONE;
        g.workerFollow.reset();
        g.setControlledCitizen(nullptr);
        g.deactivateMask = 0;
        g.savedSpeedStage = 1;
        WindowManager::getInstance()->closeNonFixedCount = 0;
        EventSystem::getInstance()->takeAll();
    }

    ~GameTest() override {
        Game& g = game();
        g.selectedObject = 0;
        g.selectedObjectType = SELECTED_NONE;
        g.workerFollow.reset();
        g.deactivateMask = DEACTIVATE_PREPARE;
        g.getActionManager().clear();
        g.fsm.setCurrentState(GAME_STATE_MENU);
    }

    static Game& game() { return Game::instance(); }

    static std::deque<GameEvent> events() { return EventSystem::getInstance()->takeAll(); }

    std::string global(const std::string& expression) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        EXPECT_EQ(luaL_dostring(L, ("return tostring(" + expression + ")").c_str()), 0) << expression;
        const std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return value;
    }

    std::shared_ptr<Human> addCitizen(float x, float y, bool visible = true) {
        auto citizen = makeCitizen(nullptr, x, y);
        citizen->setVisible(visible);
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }
};

TEST(GameFlowTable, EveryStateAndSignal) {
    // The thirteen transitions (the last, 6 to 1, takes a failed creation back to the menu);
    // the table holds no entry for any other pair (a signal there would stop the program).
    const struct {
        int from, signal, to;
    } accepted[] = {
        {1, 1, 3}, {1, 3, 5}, {2, 1, 3}, {3, 1, 4}, {4, 2, 2}, {2, 3, 5},
        {5, 3, 6}, {6, 4, 2}, {2, 5, 7}, {7, 5, 8}, {8, 6, 2}, {4, 7, 1}, {6, 7, 1},
    };
    Game& game = Game::instance();
    ASSERT_EQ(game.fsm.getTransitions().size(), 13u);
    for (int from = 1; from <= 8; ++from) {
        for (int signal = 1; signal <= 7; ++signal) {
            int expected = from;
            bool taken = false;
            for (const auto& t : accepted) {
                if (t.from == from && t.signal == signal) {
                    expected = t.to;
                    taken = true;
                }
            }
            if (!taken) {
                for (const auto& t : game.fsm.getTransitions())
                    EXPECT_FALSE(t.from == from && t.signal == signal) << from << " " << signal;
                continue;
            }
            game.fsm.setCurrentState(from);
            EXPECT_TRUE(game.fsm.signal(signal)) << from << " " << signal;
            EXPECT_EQ(game.fsm.getCurrentState(), expected) << from << " by " << signal;
        }
    }
    game.fsm.setCurrentState(GAME_STATE_MENU);
}

TEST(GameFlowTableDeathTest, AnUndefinedSignalLogsTheTableAndStops) {
    const struct {
        int state, signal;
    } cases[] = {{GAME_STATE_LOADING, GAME_SIGNAL_LOAD}, {GAME_STATE_MENU, GAME_SIGNAL_SAVE},
                 {GAME_STATE_GAME, GAME_SIGNAL_LOAD_FAILED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Game::instance().fsm.setCurrentState(c.state);
        EXPECT_EXIT(
            {
                openLogFile();
                Game::instance().fsm.signal(c.signal);
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_EQ(getGameState(), c.state);
        const std::vector<std::string> lines = testsupport::logMessages();
        const std::string error =
            "FSM error! Curr State=" + std::to_string(c.state) + " Signal=" + std::to_string(c.signal);
        std::vector<std::string> expected{"Transitions:"};
        for (const auto& t : Game::instance().fsm.getTransitions())
            expected.push_back("From: " + std::to_string(t.from) + ", to: " + std::to_string(t.to) +
                               ", by signal: " + std::to_string(t.signal));
        expected.push_back(error);
        expected.push_back("FSM error!");
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expected.size()), lines.end()),
                  expected);
    }
    Game::instance().fsm.setCurrentState(GAME_STATE_MENU);
}

TEST_F(GameTest, TheFrameDriverStartsLevelsAndSaves) {
    Game& g = game();
    auto waitLevelThread = [] {
        return testsupport::serveLevelCreation([] { return levelThreadsRunning() == 0; });
    };
    // A load request: signal 1, the reset, then the load thread, which fails without a save.
    int resets = g.resetCount();
    g.getGameInfo().levelPath = L"gametest_no_such.lvl";
    g.fsm.setCurrentState(GAME_STATE_LOAD_REQUESTED);
    pollGameFlow();
    EXPECT_EQ(g.resetCount(), resets + 1);
    EXPECT_TRUE(waitLevelThread());
    EXPECT_EQ(getGameState(), GAME_STATE_MENU);
    clearCoroutines();
    // A creation: state 6, the reset, then the creation thread makes the level; the frame's
    // preparation makes it playable. (A small prepared map keeps it quick.)
    StartGameInfo start;
    start.customMapPath = "gametest_flow.raw";
    testsupport::writeFlatMap(start.customMapPath, 64, 2.0f, start.customMapInfo);
    testsupport::prepareLevelCreation();
    g.getGameInfo().setStartGameInfo(start);
    prepareToGameStart();
    g.fsm.setCurrentState(GAME_STATE_CREATE_REQUESTED);
    int seen = 0;
    auto previous = startLevelCreateThread;
    startLevelCreateThread = [&seen, previous] {
        seen = getGameState();
        EXPECT_EQ(Game::instance().deactivateMask, DEACTIVATE_PREPARE);
        previous();
    };
    pollGameFlow();
    startLevelCreateThread = previous;
    EXPECT_EQ(seen, GAME_STATE_CREATING);
    prepareToGameStart();
    EXPECT_TRUE(waitLevelThread());
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
    prepareToGameStart();
    EXPECT_EQ(g.deactivateMask, 0u);
    EXPECT_EQ(GameMap::getInstance()->getLandSize(), 64);
    // A file that is no map: back to the menu, the map keeps its land.
    start.customMapPath = "gametest_flow_bad.raw";
    testsupport::writeFile(start.customMapPath, std::string(100, '\1'));
    g.getGameInfo().setStartGameInfo(start);
    g.fsm.setCurrentState(GAME_STATE_CREATE_REQUESTED);
    pollGameFlow();
    EXPECT_TRUE(waitLevelThread());
    EXPECT_EQ(getGameState(), GAME_STATE_MENU);
    EXPECT_EQ(GameMap::getInstance()->getLandSize(), 64);
    clearCoroutines();
    prepareToGameStart();
    g.getGameInfo().setStartGameInfo(StartGameInfo());
    g.getGameInfo().levelPath.clear();
    // A requested save passes through 8 back into the game within the frame.
    g.getGameInfo().autosave = true;
    g.fsm.setCurrentState(GAME_STATE_SAVE_REQUESTED);
    pollGameFlow();
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
    // The save job was started (here without a save writer, so it fails); nothing of it stays.
    ASSERT_TRUE(saveJob);
    waitJob(saveJob);
    saveJob.reset();
    clearCoroutines();
    g.getGameInfo().autosave = false;
    prepareGameStage = 0;
    testsupport::releaseBirdFlocks();
}

TEST_F(GameTest, ALevelRequestReleasesTheIconsOfCitizensStrangersAndBuildingsFirst) {
    initCitizenIcons();
    initBuildingStatusIcons();
    HumanConfig strangerKind = walkerKind();
    strangerKind.isCitizen = false;
    auto citizen = addCitizen(10.0f, 10.0f);
    auto stranger = makeCitizen(&strangerKind, 12.0f, 10.0f);
    GameMap::getInstance()->insertHuman(stranger);
    ASSERT_EQ(GameMap::getInstance()->getStrangers().size(), 1u);
    auto house = makeHouse(14.0f, 10.0f);
    for (const int state : {GAME_STATE_LOAD_REQUESTED, GAME_STATE_CREATE_REQUESTED}) {
        SCOPED_TRACE(state);
        citizen->showStatusIcon(0);
        stranger->showStatusIcon(0);
        ASSERT_TRUE(house->showIcon(0));
        const int64_t shown = IconsObject::liveCount.load();
        std::function<void()>& levelThread =
            state == GAME_STATE_LOAD_REQUESTED ? startLevelLoadThread : startLevelCreateThread;
        const std::function<void()> previous = levelThread;
        bool releasedBefore = false;
        levelThread = [&] {
            releasedBefore = !citizen->getIcons() && !stranger->getIcons() && !house->findIcons() &&
                             IconsObject::liveCount.load() == shown - 3;
        };
        game().fsm.setCurrentState(state);
        pollGameFlow();
        levelThread = previous;
        EXPECT_TRUE(releasedBefore);
    }
}

TEST_F(GameTest, SelectingABuildingShowsItsWindowAndPostsTheEvents) {
    auto house = makeHouse(10.0f, 10.0f);
    const ObjectUID uid = house->getUID();
    game().selectObject(uid);
    EXPECT_EQ(game().getSelectedObject(), uid);
    EXPECT_EQ(game().getSelectedObjectType(), SELECTED_BUILDING);
    EXPECT_EQ(house->showWindowCalls, 1);
    EXPECT_TRUE(house->lastShowWindowChanged);
    std::deque<GameEvent> posted = events();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, 28);
    EXPECT_EQ(posted[1].id, 0);
    EXPECT_EQ(posted[1].text, std::to_string(uid));
    EXPECT_EQ(posted[1].uid, uid);
    // Again: not changed, event 28 only.
    game().selectObject(uid);
    EXPECT_EQ(house->showWindowCalls, 2);
    EXPECT_FALSE(house->lastShowWindowChanged);
    posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 28);
    EXPECT_EQ(WindowManager::getInstance()->closeNonFixedCount, 0);
    // Nothing: the selection goes and the open windows close.
    game().selectObject(0);
    EXPECT_EQ(game().getSelectedObject(), 0u);
    EXPECT_EQ(game().getSelectedObjectType(), SELECTED_NONE);
    EXPECT_EQ(WindowManager::getInstance()->closeNonFixedCount, 1);
    EXPECT_TRUE(events().empty());
}

TEST_F(GameTest, AnInvisibleCitizenIsNotSelectedButClassified) {
    auto hidden = addCitizen(5.0f, 5.0f, false);
    game().selectObject(hidden->getUID());
    EXPECT_EQ(game().getSelectedObject(), hidden->getUID());
    EXPECT_EQ(game().getSelectedObjectType(), SELECTED_NONE);
    EXPECT_EQ(calls("Walker:showWindow"), 0);
    EXPECT_EQ(WindowManager::getInstance()->closeNonFixedCount, 1);
    game().setSelectedObject(hidden->getUID());
    EXPECT_EQ(game().getSelectedObjectType(), SELECTED_CITIZEN);
    EXPECT_EQ(calls("Walker:showWindow"), 0);

    auto shown = addCitizen(6.0f, 6.0f);
    events();
    game().selectObject(shown->getUID());
    EXPECT_EQ(game().getSelectedObjectType(), SELECTED_CITIZEN);
    EXPECT_EQ(calls("Walker:showWindow"), 1);
    EXPECT_EQ(global("lastChanged"), "true");
    const std::deque<GameEvent> posted = events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 1);
    EXPECT_EQ(posted[0].uid, shown->getUID());

    // An unknown UID is kept with type 0.
    game().setSelectedObject(999999);
    EXPECT_EQ(game().getSelectedObject(), 999999u);
    EXPECT_EQ(game().getSelectedObjectType(), SELECTED_NONE);
}

TEST_F(GameTest, ControlTwiceReleasesAndRestoresTheSpeedStage) {
    auto citizen = addCitizen(8.0f, 8.0f);
    GameTime* clock = GameTime::getInstance();
    clock->speedStage = 4;
    citizen->attachTool("axe");
    game().setWorkerFollow(citizen.get());
    ASSERT_EQ(game().getWorkerFollow(), citizen.get());
    game().setWorkerControlled(citizen.get());
    EXPECT_EQ(game().getWorkerControlled(), citizen.get());
    EXPECT_EQ(game().getWorkerFollow(), nullptr);
    EXPECT_EQ(clock->getSpeedStage(), 1);
    EXPECT_EQ(game().savedSpeedStage, 4);
    EXPECT_EQ(calls("GameMap:initFirstPersonWindow"), 1);
    EXPECT_TRUE(citizen->toolModel.empty());
    EXPECT_FALSE(citizen->toolBrush.isValid()) << "control takes the tool out of the hand";
    // The same citizen again releases it: a short wait is queued, the stage comes back.
    const size_t tasks = citizen->getTasksCount();
    game().setWorkerControlled(citizen.get());
    EXPECT_EQ(game().getWorkerControlled(), nullptr);
    EXPECT_EQ(clock->getSpeedStage(), 4);
    EXPECT_EQ(citizen->getTasksCount(), tasks + 1);

    // A saved stage outside 0..4 is clamped.
    for (const auto& c : {std::pair<int, int>{9, 4}, {-3, 0}}) {
        game().setWorkerControlled(citizen.get());
        game().savedSpeedStage = c.first;
        game().resetWorkerControlled();
        EXPECT_EQ(clock->getSpeedStage(), c.second) << c.first;
    }
    // Following twice stops following; a dead citizen's references expire by themselves.
    game().setWorkerFollow(citizen.get());
    game().setWorkerFollow(citizen.get());
    EXPECT_EQ(game().getWorkerFollow(), nullptr);
    game().setWorkerFollow(citizen.get());
    game().setWorkerControlled(citizen.get());
    game().setWorkerFollow(citizen.get());
    GameMap::destroyInstance();
    citizen.reset();
    EXPECT_EQ(game().getWorkerControlled(), nullptr);
    EXPECT_EQ(game().getWorkerFollow(), nullptr);
    clock->speedStage = 1;
}

TEST_F(GameTest, TheScriptBitAloneMayBeAllowed) {
    Game& g = game();
    const struct {
        uint32_t mask;
        bool active, activeAllowingScript;
    } cases[] = {{0, true, true}, {16, false, true}, {16 | 4, false, false}, {2, false, false}, {8, false, false}};
    for (const auto& c : cases) {
        g.deactivateMask = 0;
        for (uint32_t bit = 1; bit != 0; bit <<= 1)
            if (c.mask & bit)
                g.setGameDeactivate(bit, true);
        EXPECT_EQ(g.isActive(false), c.active) << c.mask;
        EXPECT_EQ(g.isActive(true), c.activeAllowingScript) << c.mask;
    }
    g.deactivateMask = 16 | 4;
    g.setGameDeactivate(16, false);
    EXPECT_EQ(g.deactivateMask, 4u);
    g.setGameDeactivate(16, false);
    EXPECT_EQ(g.deactivateMask, 4u);
    EXPECT_TRUE(g.isDeactivateMode(4 | 8));
    EXPECT_FALSE(g.isDeactivateMode(16));
}

TEST_F(GameTest, ALimitIsReachedWhenItsCategoryHoldsExactlyTheLimit) {
    GameInfo& info = game().getGameInfo();
    info.setCategoryLimit("food", 50);
    info.storedAmounts.clear();
    info.storedAmounts["meat"] = 49;
    EXPECT_FALSE(game().isResourceLimitReached("meat"));
    info.storedAmounts["meat"] = 50;
    EXPECT_TRUE(game().isResourceLimitReached("meat"));
    info.storedAmounts["meat"] = 20;
    info.storedAmounts["bread"] = 30;
    EXPECT_TRUE(game().isResourceLimitReached("meat"));
    // Water has no limit category: never reached.
    EXPECT_FALSE(game().isResourceLimitReached("water"));
    info.storedAmounts.clear();
}

TEST_F(GameTest, GameModesSwitchToolsAndPostEvent19) {
    auto citizen = addCitizen(8.0f, 8.0f);
    auto house = makeHouse(10.0f, 10.0f);
    game().selectObject(house->getUID());
    events();
    game().setWorkerControlled(citizen.get());
    game().setGameMode(GAME_MODE_CITIZEN);
    EXPECT_EQ(game().getSelectedObject(), 0u);
    EXPECT_EQ(game().getActionManager().getAction()->getClassName(), "ActionCitizenGame");
    std::deque<GameEvent> posted = events();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().id, 19);
    EXPECT_EQ(posted.back().text, "1");
    // The bow loads the built bow character.
    const auto bowFiles = testsupport::copyBuiltCharacter("bow");
    game().startCitizenBowAction(nullptr, 2.0f);
    EXPECT_EQ(game().getActionManager().getAction()->type, 17u);
    EXPECT_TRUE(static_cast<ActionCitizenBow*>(game().getActionManager().getAction())->bowCharacter);
    game().startCitizenTreePlantingAction(nullptr);
    EXPECT_EQ(game().getActionManager().getAction()->getClassName(), "ActionCitizenTreePlanting");
    testsupport::removeFiles(bowFiles);
    game().setGameMode(GAME_MODE_CITY);
    EXPECT_EQ(game().getWorkerControlled(), nullptr);
    EXPECT_EQ(game().getActionManager().getAction()->getClassName(), "ActionCityGame");
    EXPECT_EQ(events().back().text, "0");
}

TEST_F(GameTest, AScenarioStartsOnlyFromTheMenuOrTheGame) {
    Game& g = game();
    StartGameInfo start;
    start.scenarioName = "valley";
    start.landSize = 512;
    for (const int state : {GAME_STATE_MENU, GAME_STATE_GAME}) {
        g.fsm.setCurrentState(state);
        g.changeMapEx(start, "carried");
        EXPECT_EQ(getGameState(), GAME_STATE_CREATE_REQUESTED);
        EXPECT_EQ(g.getGameInfo().getStartGameInfo().scenarioName, "valley");
        EXPECT_EQ(g.getGameInfo().transferData, "carried");
    }
    g.fsm.setCurrentState(GAME_STATE_LOADING);
    start.scenarioName = "other";
    g.changeMapEx(start, "");
    EXPECT_EQ(getGameState(), GAME_STATE_LOADING);
    EXPECT_EQ(g.getGameInfo().getStartGameInfo().scenarioName, "valley");
    EXPECT_TRUE(testsupport::logHas("WARNING! Scenario can't start, game state: 4"));
}

TEST_F(GameTest, ExtrudedLandRefreshesPassability) {
    GameMap* map = GameMap::getInstance();
    // The house's script puts it at the height of the sunken land.
    runScript("local c = regMeta('SunkenHouse', Building)\n"
              "function c:getFuncBitMask() return 131072 end\n"
              "function c:onHeightCalculation() return -15 end\n");
    BuildingConfig sunken;
    sunken.luaClass = "SunkenHouse";
    sunken.buildTime = 10;
    auto house = makeHouse(3.0f, 3.0f, &sunken);
    game().extrudeLand(2, 2, 3, 2, -20.0f, -15.0f, 5.0f);
    // Corners 2..4 by 2..3 went down to the minimum, their neighbours stayed.
    EXPECT_FLOAT_EQ(map->getTerrainHeight(3.0f, 3.0f), -15.0f);
    EXPECT_FLOAT_EQ(map->getTerrainHeight(10.0f, 10.0f), 0.0f);
    EXPECT_FALSE(map->isCellPassable(2, 2));
    EXPECT_EQ(map->terrainChanges, 1);
    // The sunk house is queued for removal.
    EXPECT_EQ(map->getBuildingsRemovingCount(), 1u);
    game().extrudeLand(2, 2, 3, 2, 30.0f, -15.0f, 5.0f);
    EXPECT_TRUE(map->isCellPassable(2, 2));
    // A script's rectangle far wider than the map, its ends beyond the integers' range, raises
    // the whole map and returns.
    game().extrudeLand(-100000, -100000, INT32_MAX, INT32_MAX, 1.0f, -15.0f, 5.0f);
    EXPECT_FLOAT_EQ(map->getTerrainHeight(10.0f, 10.0f), 1.0f);
    EXPECT_TRUE(map->isCellPassable(2, 2));
}

TEST_F(GameTest, ScriptsReachTheGameObject) {
    auto house = makeHouse(10.0f, 10.0f);
    GameTime* clock = GameTime::getInstance();
    const Action* toolBefore = game().getActionManager().getAction();
    runScript("g = getGame()\n"
              "noSelection = g:getSelectedObject()\n"
              "g:selectObject(" + std::to_string(house->getUID()) + ", true)\n"
              "selected = g:getSelectedObject()\n"
              "kind = g:getSelectedObjectType()\n"
              "g:selectObject(nil, true)\n"
              "g:selectObject(0/0, true)\n"
              "nanSelection = g:getSelectedObject()\n"
              "g:selectObject(1e300, true)\n"
              "hugeSelection = g:getSelectedObject()\n"
              "g:selectObject(-1, true)\n"
              "minusSelection = g:getSelectedObject()\n"
              "g:setSelectedObject(nil)\n"
              "cleared = g:getSelectedObject()\n"
              "plantingRefused = not pcall(g.startCitizenTreePlantingAction, g, nil, 1)\n"
              "g:setGameDeactivate(16, true)\n"
              "pausedByScript = g:isGameActive(true) and not g:isGameActive()\n"
              "modeOf16 = g:isDeactivateMode(16)\n"
              "g:setGameDeactivate(16, false)\n"
              "g:setWeatherScript(true)\n"
              "g:setScriptTemperature(-7.5)\n"
              "g:setScriptTemperature(0/0)\n"
              "g:setScriptRainFall(2.9)\n"
              "rain = g:getRainFall()\n"
              "temperature = g:getTemperature()\n"
              "day = g:getSecsInDay() .. '/' .. g:getSecsInSeason()\n"
              "sun = g:getSunColor()\n"
              "colours = tolua.type(sun) .. ' ' .. tolua.type(g:getSkyAmbientColor()) .. ' ' .. "
              "tolua.type(g:getSkyFogColor())\n"
              "g:startEarthquake(D3DXVECTOR2(3, 4), 1000, 500, 2.5, 30)\n"
              "state = g:fsmState()\n");
    EXPECT_EQ(global("noSelection"), "nil");
    EXPECT_EQ(global("selected"), std::to_string(house->getUID()));
    // The kind is a value of its own user type, not a number.
    EXPECT_EQ(global("tolua.type(kind)"), "SelectedObjectType");
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "kind");
        const auto* kind = static_cast<const SelectedObjectType*>(tolua_tousertype(L, -1, nullptr));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(*kind, SELECTED_BUILDING);
        lua_settop(L, 0);
    }
    EXPECT_EQ(game().getSelectedObject(), 0u);
    // An id of nil is 0; tree planting takes the ability alone.
    EXPECT_EQ(global("cleared"), "nil");
    // Ids that are no number or beyond the range select nothing; -1 reads as the unsigned id.
    EXPECT_EQ(global("nanSelection"), "nil");
    EXPECT_EQ(global("hugeSelection"), "nil");
    EXPECT_EQ(global("minusSelection"), "4294967295");
    EXPECT_EQ(global("plantingRefused"), "true");
    EXPECT_EQ(game().getActionManager().getAction(), toolBefore);
    EXPECT_EQ(global("pausedByScript"), "true");
    EXPECT_EQ(global("modeOf16"), "true");
    EXPECT_EQ(game().deactivateMask, 0u);
    EXPECT_EQ(global("rain"), "2");
    // A temperature of no number leaves the forced one.
    EXPECT_EQ(global("temperature"), "-7.5");
    EXPECT_EQ(global("day"), "600/3000");
    // The colours are vectors of four, copies owned by the scripts.
    EXPECT_EQ(global("colours"), "D3DXVECTOR4 D3DXVECTOR4 D3DXVECTOR4");
    const std::array<float, 4> sun = game().getSunColor();
    char components[128];
    std::snprintf(components, sizeof components, "%.9g %.9g %.9g %.9g", sun[0], sun[1], sun[2], sun[3]);
    EXPECT_EQ(global("string.format('%.9g %.9g %.9g %.9g', sun.x, sun.y, sun.z, sun.w)"), components);
    // The state machine crosses as a handle to the game's own machine, not as its state.
    EXPECT_EQ(global("tolua.type(state)"), "FSM<int,int>");
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "state");
        EXPECT_EQ(tolua_tousertype(L, -1, nullptr), static_cast<void*>(&game().fsm));
        lua_settop(L, 0);
    }
    const Earthquake& quake = GameMap::getInstance()->earthquake;
    EXPECT_EQ(quake.pos, D3DXVECTOR2(3.0f, 4.0f));
    EXPECT_EQ(quake.timeLeft, 1000u);
    EXPECT_EQ(quake.realTimeLeft, 500u);
    EXPECT_FLOAT_EQ(quake.radius, 30.0f);
    EXPECT_FALSE(quake.destroy);
    EXPECT_EQ(quake.timer, 0u);
    clock->scriptTemperature = 20.0f;
    clock->scriptRainFall = 0;
}

} // namespace
} // namespace QNL::livetest
