// The careful player's first season of a new game on a fixed seed ends the same whether one
// worker or all of them run the simulation's jobs: each job and each object of a batch draws
// its random numbers from a stream of its own, whichever thread takes it and in whatever order,
// and the objects that jobs running side by side make take their ids in a fixed order.
// Each season plays in a new copy of the test program, as the game plays one new game from
// its start: a second level made in one process starts from what the first left behind.
#include "tests/game/map/FirstYearSupport.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/world/BaseObject.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;

namespace {

constexpr unsigned fixedSeed = 20261228;
// A season at the top speed: the fisher's hut and the gatherers are at work by its end.
constexpr uint64_t playedMs = GameTime::yearSecs * 1000 / 4;

class WorkerCountYearTest : public ::testing::Test {
protected:
    void TearDown() override {
        TaskManager::getInstance()->limitWorkers(0);
        GameMap::destroyInstance();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    }

    // The settlement after the played time with the given number of workers (0: all), on a
    // new level made from the fixed seed: the player's count of citizens, crews, food, houses
    // and sites, and what the granaries took in of each food.
    std::string playSeason(unsigned workers) {
        testsupport::useShippedGameFolder();
        openLogFile();
        initBuildingStatusIcons();
        initCitizenIcons();
        TaskManager::getInstance()->limitWorkers(workers);
        std::srand(fixedSeed);
        resetMasterUid();
        testsupport::useFirstYearLand();
        if (!testsupport::createLevelServed())
            return "the level was not created";
        const std::string loaded = testsupport::loadFirstYearPlayer();
        if (!loaded.empty())
            return loaded;
        std::string state;
        {
            testsupport::FirstYear year;
            const std::vector<std::string> foods = {"berries", "vegetables", "fish"};
            testsupport::StoreIntake intake("Granary", foods);
            if (!year.play(playedMs, 1000, 100, [&intake](uint64_t) {
                    intake.sample();
                    return true;
                }))
                return "player's turn failed: " + year.error;
            state = testsupport::firstYearStatus() + "; lost " + year.lostSettlers();
            for (const std::string& food : foods)
                state += "; " + food + " in " + std::to_string(intake.of(food));
            year.settlers.clear();
        }
        // What a save would write: every object of the map with its id, after the line above.
        pugi::xml_document level;
        GameMap::getInstance()->getLevelData(&level, nullptr);
        std::ostringstream document;
        level.save(document, " ", pugi::format_indent);
        state += "\n" + document.str();
        GameMap::getInstance()->releaseMap();
        GameMap::destroyInstance();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
        return state;
    }

    // The same, played in a new process started from this program, in a folder of its own.
    std::string playSeasonInFreshProcess(unsigned workers) {
        namespace fs = std::filesystem;
        const std::string name = "season-" + std::to_string(++plays_) + "-" + std::to_string(workers);
        const fs::path result = fs::absolute(name + ".txt");
        testsupport::inFreshProcess([&] {
            fs::create_directory(name);
            fs::current_path(name);
            const std::string state = playSeason(workers);
            std::ofstream(result, std::ios::binary) << state;
        });
        std::ifstream in(result, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The first line where the two plays differ, with its number; empty when they agree.
    static std::string firstDifference(const std::string& expected, const std::string& actual) {
        std::istringstream a(expected), b(actual);
        std::string lineA, lineB;
        for (int line = 1;; ++line) {
            const bool moreA = static_cast<bool>(std::getline(a, lineA));
            const bool moreB = static_cast<bool>(std::getline(b, lineB));
            if (!moreA && !moreB)
                return "";
            if (!moreA || !moreB || lineA != lineB)
                return "line " + std::to_string(line) + ": [" + (moreA ? lineA : "end") + "] against [" +
                       (moreB ? lineB : "end") + "]";
        }
    }

    testsupport::CodeMadePrefabs prefabs;
    unsigned plays_ = 0;
};

// On one, two and eight workers, whatever the machine has: the counts the settlement is
// measured on. The settlement and the level document a save would write agree line by line,
// object ids included.
TEST_F(WorkerCountYearTest, AFixedSeedsSeasonEndsTheSameOnOneTwoAndEightWorkers) {
    const std::string alone = playSeasonInFreshProcess(1);
    ASSERT_NE(alone.find("citizens"), std::string::npos) << alone;
    ASSERT_NE(alone.find("master_uid"), std::string::npos) << alone.substr(0, 400);
    for (const unsigned workers : {2u, 8u})
        EXPECT_EQ(firstDifference(alone, playSeasonInFreshProcess(workers)), "") << workers << " workers";
}

} // namespace
