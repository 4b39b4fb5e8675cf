// A whole first year of a new game on the normal difficulty, as the shipped game plays it: its
// scripts, configuration, start settlement, climate and disasters, on the first year's land.
// The careful player's script takes its turns through the map script's calls; the year runs
// in steps of a second (the top speed at ten frames a second), each played in two slices.
#include "tests/game/map/FirstYearSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace QNL;

namespace {

class FirstYearTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useShippedGameFolder();
        openLogFile();
        initBuildingStatusIcons();
        initCitizenIcons();
        testsupport::useFirstYearLand();
    }

    void TearDown() override {
        GameMap::destroyInstance();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    }

    // Models for the prefabs the level names; they outlive the map.
    testsupport::CodeMadePrefabs prefabs;
};

// Every settler of the start lives through the winter; at the year's end the settlement has
// its woodcutter, field, woodshed and houses built, and its granary holds food.
TEST_F(FirstYearTest, TheCarefulPlayersFirstYearEndsWithEverySettlerAlive) {
    ASSERT_TRUE(testsupport::createLevelServed());
    ASSERT_EQ(testsupport::loadFirstYearPlayer(), "");
    GameTime* clock = GameTime::getInstance();
    ASSERT_FALSE(clock->scriptWeather);
    ASSERT_EQ(Game::instance().getGameInfo().startGameInfo.difficult, DIFFICULT_NORMAL);
    std::string status;
    {
        testsupport::FirstYear year;
        ASSERT_EQ(year.settlers.size(), 8u);
        const uint32_t startYear = clock->getYear();
        uint32_t seasons = 0, lastSeason = clock->getSeasonIndex();
        ASSERT_TRUE(year.play(GameTime::yearSecs * 1000, 1000, 100, [&](uint64_t) {
            const uint32_t season = clock->getSeasonIndex();
            seasons += season != lastSeason ? 1 : 0;
            lastSeason = season;
            return true;
        })) << year.error;
        status = testsupport::firstYearStatus();
        EXPECT_EQ(clock->getYear(), startYear + 1) << status;
        EXPECT_EQ(seasons, 4u) << status;
        EXPECT_EQ(year.lostSettlers(), "") << status;
        EXPECT_GE(GameMap::getInstance()->getCitizens().size(), year.settlers.size()) << status;
    }
    for (const char* kind : {"Woodcutter", "Field", "Woodshed"})
        EXPECT_GE(testsupport::builtCount(kind), 1) << kind << "; " << status;
    EXPECT_GE(testsupport::builtCount("House"), 3) << status;
    const std::shared_ptr<Building> granary = testsupport::findBuilding("Granary");
    ASSERT_NE(granary, nullptr);
    uint32_t food = 0;
    for (const char* kind : {"berries", "bread", "fish", "vegetables"})
        food += granary->getResourceCount(kind);
    EXPECT_GT(food, 0u) << status;
}

} // namespace
