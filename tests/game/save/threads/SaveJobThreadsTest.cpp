// The save job's hand-over from the main thread to a worker (run under TSan): the blocks are
// made and the writer started on the main thread, a worker hands over the rest and waits for
// the writer while the main thread goes on changing the map and running its coroutines.
#include "game/app/Brackenmoor.h"
#include "game/frame/Coroutines.h"
#include "game/frame/PendingMessage.h"
#include "game/map/GameMap.h"
#include "game/save/AsyncSave.h"
#include "game/terrain/HeightMap.h"
#include "game/world/Game.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

// The main thread's side while the job's worker runs: the heights and a user map change,
// coroutines run, until the job is done.
void playOnUntilDone() {
    GameMap* map = GameMap::getInstance();
    uint8_t step = 0;
    while (!saveJob->isDone()) {
        ++step;
        std::vector<float>& heights = map->getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 0.5f * step);
        if (std::vector<uint8_t>* marks = map->getUserMap("marks"))
            std::fill(marks->begin(), marks->end(), step);
        updateCoroutines();
    }
    waitJob(saveJob);
    saveJob.reset();
    updateCoroutines();
}

size_t loggedStarting(const std::string& start) {
    const std::vector<std::string> lines = testsupport::logMessages();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&start](const std::string& line) {
        return line.rfind(start, 0) == 0;
    }));
}

TEST(SaveJobThreads, theWorkerHandsOverWhileTheMainThreadChangesTheMap) {
    openLogFile();
    fs::create_directory("save");
    fs::create_symlink(fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver", "BrackenmoorSaver");
    GameMap* map = GameMap::getInstance();
    map->createLandscape(32, 0, 0);
    ASSERT_NE(map->createUserMap("marks"), nullptr);
    // Two saves in a row: the second job's channel and buffers are the first one's again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        openLogFile();
        ASSERT_TRUE(startSaveJob("threads"));
        ASSERT_TRUE(saveJob);
        playOnUntilDone();
        EXPECT_TRUE(fs::exists("save/threads.lvl"));
        EXPECT_EQ(loggedStarting("shared success"), 10u) << "blocks 1-8, the user map and 105";
        EXPECT_EQ(loggedStarting("SET KEY END"), 1u);
        std::string errors;
        for (const std::string& line : testsupport::logMessages())
            if (line.find("ERROR") != std::string::npos)
                errors += line + "\n";
        EXPECT_EQ(errors, "");
        EXPECT_FALSE(hasPendingMessage());
    }
    map->releaseMap();
    map->releaseLandscape();
    clearCoroutines();
}

} // namespace
