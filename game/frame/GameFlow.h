// The game flow: the state lives in the game object's state machine (1 menu, 2 game, 3-4 load,
// 5-6 create, 7-8 save); the frame driver polls it once per frame (pollGameFlow). (Stand-in
// for the level threads: no level reader exists yet, so a load fails at once; a creation runs
// GameMap::createLevel on a thread of its own and ends with signal 4, or 7 back to the menu
// when it fails; tests and later code may replace both.)
#pragma once

#include <atomic>
#include <functional>

namespace QNL {

int getGameState();
// Sets the state without a transition (start-up and tests).
void setGameState(int state);

// The frame driver's work of the current state: in 3 signal 1, the game object's reset and
// the load thread; in 5 signal 3, the reset and the create thread; in 6 the height
// generation the create thread waits for; in 7 signal 5, the save
// job, the in-game menu (unless an autosave), the clock's frame stamp and signal 6.
void pollGameFlow();
// Once after a level is loaded or created: city mode and deactivation bit 2 cleared.
void prepareToGameStart();

// The level threads' starts; each one must end with its signal (2 or 7, 4).
extern std::function<void()> startLevelLoadThread;
extern std::function<void()> startLevelCreateThread;
// True while the level-creation thread of startLevelCreateThread runs.
bool isLevelCreateRunning();
// The level-preparation step of the level threads (0 when none runs).
extern std::atomic<int> prepareGameStep;

} // namespace QNL
