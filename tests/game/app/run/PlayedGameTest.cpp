// A game played through as a person plays it, without a display: the device captures the
// frames the player looks at. Two sessions, each a new process with the game's own start-up
// and quit: a new game built up, played for days, saved; then loaded and played on.
#include "tests/game/app/PlayedGame.h"

#include <gtest/gtest.h>

TEST(PlayedGame, aNewGameIsBuiltUpPlayedForDaysSavedAndLoadedAfterARestartHeadless) {
    if (!playedgame::wholeGameRunsHere())
        GTEST_SKIP() << "the whole game runs with BRK_WHOLE_GAME_TESTS=1";
    playedgame::playTheGameTwice(false, BRK_PACKS_DIR, BRK_SOUNDS_DIR);
}
