// The save job's hand-over from the main thread to a worker (run under TSan): the blocks are
// made and the writer started on the main thread, a worker hands over the rest and waits for
// the writer while the main thread goes on changing the map and running its coroutines.
#include "game/app/Brackenmoor.h"
#include "game/frame/Coroutines.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/save/AsyncSave.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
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
        EXPECT_EQ(WindowManager::getInstance()->getPendingMessage(), "");
    }
    map->releaseMap();
    map->releaseLandscape();
    clearCoroutines();
}

// The whole road of a save asked for in the game: the request, the preview, the frame that
// starts the job, the blocks in key order, the end key and the frame that finds the job done.
// A request while the job runs is refused.
TEST(SaveJobThreads, aRequestGoesThroughThePreviewAndTheFramesToTheEndOfTheSave) {
    openLogFile();
    fs::create_directory("save");
    fs::create_symlink(fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver", "BrackenmoorSaver");
    GameMap* map = GameMap::getInstance();
    map->createLandscape(16, 0, 0);
    ASSERT_NE(map->createUserMap("zeta"), nullptr);
    ASSERT_NE(map->createUserMap("alpha"), nullptr);
    const int stateBefore = getGameState();
    setGameState(GAME_STATE_GAME);
    map->saveLevel("road city", false);
    map->takePreview();
    EXPECT_EQ(getGameState(), GAME_STATE_SAVE_REQUESTED);
    dispatchGameFlow();
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
    ASSERT_TRUE(saveJob);
    map->saveLevel("while saving", true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (saveJob && std::chrono::steady_clock::now() < until) {
        updateCoroutines();
        releaseFinishedSaveJob();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(saveJob);
    setGameState(stateBefore);
    // Each line of the road as a short token: a block by its key, "ok" for its success.
    std::vector<std::string> road;
    size_t saveTask = 0;
    size_t refused = 0;
    for (const std::string& line : testsupport::logMessages()) {
        if (line == "START SAVE TASK")
            saveTask = road.size();
        else if (line == "WARNING! Cant save, wait another save process")
            ++refused;
        else if (line.rfind("share ", 0) == 0)
            road.push_back(line.substr(line.rfind('[') + 1, line.size() - line.rfind('[') - 2));
        else if (line == "shared success")
            road.push_back("ok");
        else if (line.rfind("START LEVEL SAVE (autosave:0, (mem: ", 0) == 0)
            road.push_back("request");
        else if (line.rfind("END SAVE LEVEL (mem: ", 0) == 0)
            road.push_back("end");
        else if (line == "START TAKE PREVIEW [412x319]" || line == "END TAKE PREVIEW" || line == "SET KEY END")
            road.push_back(line);
    }
    EXPECT_EQ(road, (std::vector<std::string>{"request", "START TAKE PREVIEW [412x319]", "END TAKE PREVIEW",
                                              "1",  "ok", "2",   "ok", "3",  "ok", "4",  "ok", "5",  "ok",
                                              "6",  "ok", "7",   "ok", "8",  "ok", "9",  "ok", "10", "ok",
                                              "105", "ok", "SET KEY END", "end"}));
    // The job starts after the first block is in the channel; the worker may be on by then.
    EXPECT_GE(saveTask, 5u);
    EXPECT_LT(saveTask, road.size() - 1);
    EXPECT_EQ(refused, 1u);
    EXPECT_TRUE(fs::exists("save/road city.lvl"));
    EXPECT_FALSE(fs::exists("save/while saving.lvl"));
    EXPECT_EQ(WindowManager::getInstance()->getPendingMessage(), "");
    map->releaseMap();
    map->releaseLandscape();
    clearCoroutines();
}

} // namespace
