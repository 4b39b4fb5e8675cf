#include "game/frame/GameFlow.h"

#include "game/map/GameMap.h"
#include "game/ui/WindowFunctions.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Log.h>

#include <thread>

namespace QNL {

namespace {

void loadWithoutReader() {
    QLOG(2) << "levelLoadThread: no level reader";
    Game::instance().fsm.signal(GAME_SIGNAL_LOAD_FAILED);
}

std::atomic<bool> levelCreateRunning{false};

void createLevelOnThread() {
    if (!GameMap::getInstance()->createLevel()) {
        QLOG(2) << "levelCreateThread: no level created";
        Game::instance().fsm.signal(GAME_SIGNAL_LOAD_FAILED);
    } else {
        prepareGameStep = 1;
        prepareToGameStart();
        prepareGameStep = 0;
        Game::instance().fsm.signal(GAME_SIGNAL_CREATED);
    }
    levelCreateRunning = false;
}

// The level creation runs on a thread of its own; the frame serves its height generation.
// The thread is not joined: a quit during a creation ends the process around it.
void startCreateThread() {
    levelCreateRunning = true;
    std::thread(createLevelOnThread).detach();
}

// The icon windows of the level that goes are deleted before the level thread starts.
void releaseLevelIcons() {
    if (GameMap::hasInstance())
        GameMap::getInstance()->releaseObjectIcons();
}

} // namespace

bool isLevelCreateRunning() {
    return levelCreateRunning;
}

std::function<void()> startLevelLoadThread = loadWithoutReader;
std::function<void()> startLevelCreateThread = startCreateThread;
std::atomic<int> prepareGameStep{0};

int getGameState() {
    return Game::instance().fsmState();
}

void setGameState(int state) {
    Game::instance().fsm.setCurrentState(state);
}

void prepareToGameStart() {
    Game& game = Game::instance();
    game.setGameMode(GAME_MODE_CITY);
    game.setGameDeactivate(DEACTIVATE_PREPARE, false);
}

void pollGameFlow() {
    Game& game = Game::instance();
    switch (game.fsmState()) {
    case GAME_STATE_LOAD_REQUESTED:
        releaseLevelIcons();
        game.fsm.signal(GAME_SIGNAL_LOAD);
        game.reset();
        if (startLevelLoadThread)
            startLevelLoadThread();
        break;
    case GAME_STATE_CREATE_REQUESTED:
        releaseLevelIcons();
        game.fsm.signal(GAME_SIGNAL_CREATE);
        game.reset();
        if (startLevelCreateThread)
            startLevelCreateThread();
        break;
    case GAME_STATE_SAVE_REQUESTED:
        game.fsm.signal(GAME_SIGNAL_SAVE);
        // The save job comes with the saver link; the request is only logged.
        QLOG(0) << "save requested: " << game.getGameInfo().getSaveName();
        if (!game.getGameInfo().isAutosaveRequest())
            showInGameMenu();
        GameTime::getInstance()->resetFrameStamp();
        game.fsm.signal(GAME_SIGNAL_SAVE_STARTED);
        break;
    default:
        break;
    }
}

} // namespace QNL
