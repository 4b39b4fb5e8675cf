// The level requests of the menus and scripts: in the menu or the game they store what the
// level needs and send their signal; in any other state they log their warning and change
// nothing.
#include "game/frame/GameFlow.h"
#include "game/world/Game.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace QNL;

namespace {

class GameFlowRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { openLogFile(); }
    void TearDown() override {
        GameInfo& info = Game::instance().getGameInfo();
        info.setStartGameInfo(StartGameInfo());
        info.setTransferData(std::string());
        info.levelPath.clear();
        setGameState(GAME_STATE_MENU);
    }
};

struct Request {
    const char* name;
    const char* warning;
    std::function<bool()> send;
    int requested; // the state it leads to
};

StartGameInfo namedStart(const char* city) {
    StartGameInfo info;
    info.cityName = city;
    info.generationCode = 77;
    info.landSize = 512;
    return info;
}

const Request requests[] = {
    {"new game", "WARNING! New game can't start, game state: ", [] { return startNewGame(namedStart("Ashby")); },
     GAME_STATE_CREATE_REQUESTED},
    {"tutorial", "WARNING! Tutorial can't start, game state: ", [] { return startTutorial(); },
     GAME_STATE_CREATE_REQUESTED},
    {"scenario", "WARNING! Scenario can't start, game state: ",
     [] { return startScenario(namedStart("Scenic"), "{x=1}"); }, GAME_STATE_CREATE_REQUESTED},
    {"script scenario", "WARNING! Scenario can't start, game state: ",
     [] {
         const int before = getGameState();
         Game::instance().changeMapEx(namedStart("Scripted"), "{}");
         return getGameState() != before;
     },
     GAME_STATE_CREATE_REQUESTED},
    {"load", "WARNING! Load level can't start, game state: ", [] { return startLoad(L"save//Ashby.lvl"); },
     GAME_STATE_LOAD_REQUESTED},
};

TEST_F(GameFlowRequestsTest, aRequestOutsideTheMenuAndTheGameOnlyLogsItsWarning) {
    for (const Request& request : requests) {
        for (int state = GAME_STATE_LOAD_REQUESTED; state <= GAME_STATE_SAVE_STARTING; ++state) {
            SCOPED_TRACE(std::string(request.name) + " in " + std::to_string(state));
            Game::instance().getGameInfo().setStartGameInfo(namedStart("Before"));
            setGameState(state);
            EXPECT_FALSE(request.send());
            EXPECT_EQ(getGameState(), state);
            EXPECT_EQ(Game::instance().getGameInfo().getStartGameInfo().cityName, "Before");
            EXPECT_TRUE(Game::instance().getGameInfo().levelPath.empty());
            EXPECT_TRUE(testsupport::logHas(request.warning + std::to_string(state)));
        }
    }
}

TEST_F(GameFlowRequestsTest, aRequestFromTheMenuOrTheGameStoresItsLevelAndSignals) {
    for (const Request& request : requests) {
        for (int state : {GAME_STATE_MENU, GAME_STATE_GAME}) {
            SCOPED_TRACE(std::string(request.name) + " in " + std::to_string(state));
            setGameState(state);
            EXPECT_TRUE(request.send());
            EXPECT_EQ(getGameState(), request.requested);
        }
    }
    const GameInfo& info = Game::instance().getGameInfo();
    EXPECT_EQ(info.levelPath, L"save//Ashby.lvl");
    EXPECT_EQ(info.getStartGameInfo().cityName, "Scripted");
    setGameState(GAME_STATE_MENU);
    startScenario(namedStart("Scenic"), "{x=1}");
    EXPECT_EQ(info.transferData, "{x=1}");
    setGameState(GAME_STATE_MENU);
    startNewGame(namedStart("Ashby"));
    EXPECT_EQ(info.getStartGameInfo().cityName, "Ashby");
    EXPECT_EQ(info.getStartGameInfo().generationCode, 77u);
    EXPECT_EQ(info.transferData, "{}");
}

TEST_F(GameFlowRequestsTest, theTutorialStartsOnItsOwnSmallLand) {
    setGameState(GAME_STATE_MENU);
    ASSERT_TRUE(startTutorial());
    const StartGameInfo& info = Game::instance().getGameInfo().getStartGameInfo();
    EXPECT_EQ(info.gameType, GAMETYPE_TUTORIAL);
    EXPECT_EQ(info.cityName, "TutorialCity");
    EXPECT_EQ(info.difficult, 1);
    EXPECT_EQ(info.climatType, 0);
    EXPECT_TRUE(info.hasInitialBuildings);
    EXPECT_FALSE(info.disastersModeActive);
    EXPECT_EQ(info.generationCode, 2u);
    EXPECT_EQ(info.landSize, 512u);
    EXPECT_EQ(info.mountainsType, 0);
    EXPECT_TRUE(info.customMapPath.empty());
}

TEST(ThreadHandleText, theWholeHandleIsWrittenInUpperCaseHex) {
    const struct {
        unsigned long long handle;
        size_t bytes;
        const char* text;
    } cases[] = {
        {0x7f3a12bc4700ull, 8, "00007F3A12BC4700"},
        {0xabcull, 4, "00000ABC"},
        {0xffffffffffffffffull, 8, "FFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(threadHandleText(c.handle, c.bytes), c.text);
}

} // namespace
