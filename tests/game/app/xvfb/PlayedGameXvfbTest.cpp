// A game played through as a person plays it in a real SDL window on an X server (Xvfb in
// CI). Two sessions, each a new process with the game's own start-up and quit: a new game
// built up, played for days, saved; then loaded and played on. Skipped without a display.
#include "tests/game/app/PlayedGame.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PlayedGameXvfb, aNewGameIsBuiltUpPlayedForDaysSavedAndLoadedAfterARestartInARealWindow) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    if (!playedgame::wholeGameRunsHere())
        GTEST_SKIP() << "the whole game runs with BRK_WHOLE_GAME_TESTS=1";
    playedgame::playTheGameTwice(true, BRK_PACKS_DIR, BRK_SOUNDS_DIR);
}
