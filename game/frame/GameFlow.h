// The game flow: the state lives in the game object's state machine (1 menu, 2 game, 3-4
// load, 5-6 create, 7-8 save). The menus ask for a level with the requests below; the frame
// driver (dispatchGameFlow, once per frame under the render lock) turns a request into a
// level thread and the loading screen; the level thread ends with its signal; the frame's
// prepareToGameStart makes the new level playable once, on the main thread.
//
// Threads: the requests, the dispatch and prepareToGameStart run on the main thread (a
// script's scenario start on its script thread); the level threads run detached, one at a
// time, and signal only in the states they run in (4, 6). Every signal here, and a request's
// test of the state with its signal, holds one lock. prepareGameStage is atomic.
#pragma once

#include "game/config/StartGameInfo.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

struct SaveFileHeader;

namespace QNL {

int getGameState();
// Sets the state without a transition (start-up and tests).
void setGameState(int state);

// --- requests (menus, windows, scripts): each acts only in state 1 or 2; in any other it logs
// its warning with the state and changes nothing. True when the request was sent. ---
// The new-game window's start: the settings with the transfer text "{}", then signal 3.
bool startNewGame(const StartGameInfo& info);
// The tutorial: its fixed settings (tutorialStartInfo), then signal 3.
bool startTutorial();
StartGameInfo tutorialStartInfo();
// A scenario or map chosen by a script (Game.changeMapEx).
bool startScenario(StartGameInfo info, std::string transferData);
// The load window's start: the save path, then signal 1.
bool startLoad(const std::wstring& savePath);

// Sends the signal when the state is `state`, under the lock of the game flow's signals, so
// that no other thread's signal comes between the test and this one; in any other state sends
// nothing. Gives the state it found in *found (when given); true when the signal was sent.
bool signalGameFlowIn(int state, int signal, int* found = nullptr);

// The frame driver's game-flow step: in 3 and 5 the level start (icons released, GUI
// layers reset, loading screen, the old level's pending events dropped, signal 1 or 3, the
// game object's reset, the level thread started and logged with its whole handle); in 7
// signal 5, the in-game menu (unless an autosave), the clock's frame stamp and signal 6.
void dispatchGameFlow();
// The former name of dispatchGameFlow.
inline void pollGameFlow() { dispatchGameFlow(); }
// The frame driver's end of a save: once the save job is done, drops it, hides the saving
// window and logs "END SAVE LEVEL (mem: N)". Main thread.
void releaseFinishedSaveJob();

// Once per frame: on the first call that sees state 2 after another state, prepares the
// level for play between the log lines "Start prepare to game" and "End prepare to game".
void prepareToGameStart();
// Whether the frame may take the in-game phase: the state is 2 and the preparation has seen
// it. A level thread's signal that lands after this frame's preparation looked leaves the
// frame to the loading screen; the next frame prepares the level before any world frame.
bool inGamePhaseDue();
// Preparations run so far (main thread).
int gameStartPreparationCount();
// When the last preparation wrote its first and its last line (main thread).
struct GameStartPreparationTimes {
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point ended;
};
GameStartPreparationTimes lastGameStartPreparation();

// The level threads' bodies: a load ends with signal 2 or 7, a creation with 4 (or 7, back
// to the menu, when the prepared map is no map).
void levelLoadThread();
void levelCreateThread();
// The load thread's terrain step: unless the save's layer block holds one byte a cell of the
// loaded land, the landscape's splatting makes the layers again (stage 3). Answers whether it
// did.
bool regenerateTerrainLayers(const SaveFileHeader& header);

// Start a level thread; tests may replace them. The defaults start levelLoadThread or
// levelCreateThread detached and log the start line with the thread's handle.
extern std::function<void()> startLevelLoadThread;
extern std::function<void()> startLevelCreateThread;
// Level threads started and not yet at their end.
int levelThreadsRunning();
// The former name: true while a level thread runs.
inline bool isLevelCreateRunning() { return levelThreadsRunning() > 0; }

// The level threads' progress (1 reading a save, 2 creating, 3 terrain layers, 4
// finishing, 5 done); kept after the thread ends; the crash report prints it.
extern std::atomic<int> prepareGameStage;

// A thread handle as upper-case hexadecimal digits, all of its width.
std::string threadHandleText(unsigned long long handle, size_t bytes);

} // namespace QNL
