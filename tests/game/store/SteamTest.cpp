#include "StoreTestSupport.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"

#include <tests/support/LogMessages.h>

#include <cstddef>
#include <cstdint>

using namespace QNL;
using namespace storetest;
using testsupport::logHas;

namespace steamtest_cases {

class SteamTest : public StoreFixture {};

TEST_F(SteamTest, StartsOnTheOfflineStoreAndStoresStatisticsWithItsDelay) {
    Steam* steam = Steam::getInstance();
    ASSERT_TRUE(steam->isInitialized());
    for (const char* line : {"Start init steam", "Check SteamUtils", "Check steam stats", "Check steam subscriptions",
                             "Steam initialized"})
        EXPECT_TRUE(logHas(line)) << line;
    EXPECT_FALSE(logHas("Received stats and achievements from Steam"));
    frame();
    EXPECT_TRUE(logHas("Received stats and achievements from Steam"));

    // The first change goes out at the next update; then the delay counts frame time.
    steam->setStat("buildings", 3, false);
    steam->update(16);
    EXPECT_EQ(steam->storeDelay, 10000);
    frame();
    EXPECT_TRUE(logHas("StoreStats - success"));
    steam->setStat("nights", 4, false);
    steam->update(9000);
    steam->update(0);
    EXPECT_TRUE(steam->statsPending);
    steam->update(1500); // overshoots below 0
    EXPECT_EQ(steam->storeDelay, -500);
    steam->update(16);
    EXPECT_FALSE(steam->statsPending);
    EXPECT_EQ(steam->storeDelay, 10000);
    // "Now", an achievement or a reset cut the delay short.
    steam->setAchievement("18_achieve");
    steam->update(16);
    EXPECT_FALSE(steam->statsPending);
    frame();
    EXPECT_TRUE(logHas("Achievement '18_achieve' unlocked!"));

    // The values reached the store and survive a restart of it.
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    int32_t nights = 0;
    EXPECT_TRUE(SteamUserStats()->GetStat("nights", &nights));
    EXPECT_EQ(nights, 4);
}

TEST_F(SteamTest, UnavailableStoreLogsOnlyItsStartAndRefusesWorkshopOperations) {
    plat::testing::setConfig("BRK_STORE", "unavailable");
    Steam* steam = Steam::getInstance();
    EXPECT_FALSE(steam->isInitialized());
    EXPECT_TRUE(logHas("Start init steam"));
    EXPECT_FALSE(logHas("Check SteamUtils"));
    steam->setStat("buildings", 3, true);
    steam->update(16);
    frame();
    EXPECT_FALSE(logHas("StoreStats - success"));

    bool done = false;
    Workshop::Result result;
    Workshop::getInstance()->queryItems(5, 0, 1, 1, "english", "", [&](Workshop::Result r) {
        done = true;
        result = r;
    });
    EXPECT_TRUE(done); // before the starter returned
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "@SteamNotAvailable@");
    frame();
    EXPECT_TRUE(getCoroutines().empty());
    Workshop::getInstance()->syncMods();
    EXPECT_FALSE(logHas("Start sync mods"));
}

TEST_F(SteamTest, LanguageNames) {
    Steam* steam = Steam::getInstance();
    const std::pair<const char*, const char*> cases[] = {
        {"en", "english"}, {"ru", "russian"},  {"pt-Br", "brazilian"}, {"zh-CN", "schinese"},
        {"es", "spanish"}, {"shortCode", ""}, {"ID", ""},              {"", ""}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(steam->getLanguageName(code), name) << code;
    EXPECT_EQ(steam->getLanguage(), "en");
    EXPECT_TRUE(steam->supportsMods());
}

TEST_F(SteamTest, GameEventsRaiseTheLevelsStatistics) {
    GameMap* map = GameMap::getInstance();
    map->steamStats.assign(18, 0);
    frame();
    StoreStatistics* statistics = StoreStatistics::getInstance();
    const struct {
        uint32_t id;
        const char* text;
        size_t index;
        int32_t value;
    } cases[] = {{37, "12", 5, 12}, {37, "5", 5, 12},  {37, "x", 5, 12},  {40, "7", 8, 7},   {40, "3", 8, 10},
                 {18, "ability2", 11, 1}, {18, "ability2", 12, 2}, {18, "other", 11, 3}, {34, "Ann", 9, 1},
                 {32, "cow", 17, 1}, {32, "pig", 17, 1}, {30, "false", 13, 0}, {30, "true", 13, 1},
                 // Sums and numbers beyond a statistic's range end at its largest value.
                 {40, "2147483647", 8, INT32_MAX}, {40, "1", 8, INT32_MAX}, {37, "99999999999", 5, INT32_MAX}};
    for (const auto& c : cases) {
        statistics->onGameEvent(GameEvent{c.id, c.text, 0});
        EXPECT_EQ(map->steamStats[c.index], c.value) << c.id << " " << c.text;
    }
    // A count at its largest value (a damaged save's) stays there.
    map->steamStats[16] = INT32_MAX;
    statistics->onGameEvent(GameEvent{32, "chicken", 0});
    EXPECT_EQ(map->steamStats[16], INT32_MAX);
    statistics->onGameEvent(GameEvent{35, "", 0});
    Steam::getInstance()->update(16);
    frame();
    EXPECT_TRUE(logHas("Achievement '00_achieve' unlocked!"));
    int32_t nights = 0;
    SteamUserStats()->GetStat("nights", &nights);
    EXPECT_EQ(nights, INT32_MAX);
    EXPECT_EQ(getAchievementName(0), "00_achieve");
    EXPECT_EQ(getAchievementName(23), "23_achieve");
    GameMap::destroyInstance();
}

TEST_F(SteamTest, AFinishedBuildingSendsTheBuildingCounts) {
    GameMap* map = GameMap::getInstance();
    map->steamStats.assign(18, 0);
    frame();
    BuildingConfig house;
    house.type = 9;
    house.castleClass = 1;
    // Two houses whose capacities add up beyond a statistic's range.
    house.workersMax = 2000000000u;
    BuildingConfig decoration;
    decoration.type = 14;
    for (BuildingConfig* config : {&house, &decoration, &house}) {
        auto building = std::make_shared<Building>(config, D3DXVECTOR2(10.0f, 10.0f), 0, 1, 1, 0.0f);
        building->setState(BUILDING_BUILT);
        building->resetMaxWorkerCount();
        map->addBuilding(building);
    }
    StoreStatistics::getInstance()->onGameEvent(GameEvent{10, "Castle_building", 0});
    EXPECT_EQ(map->steamStats[1], 2); // buildings: decorations do not count
    EXPECT_EQ(map->steamStats[2], 1);
    EXPECT_EQ(map->steamStats[6], 2);
    EXPECT_EQ(map->steamStats[3], INT32_MAX);
    Steam::getInstance()->update(16);
    frame();
    EXPECT_TRUE(logHas("StoreStats - success"));
    EXPECT_TRUE(logHas("Achievement '18_achieve' unlocked!"));
    GameMap::destroyInstance();
}

TEST_F(SteamTest, AWildAnimalKilledByTheControlledCitizenCountsOncePerPastureItLiesOn) {
    GameMap* map = GameMap::getInstance();
    map->steamStats.assign(18, 0);
    const AnimalConfig kind;
    const auto deer = std::make_shared<Animal>(false, 5, &kind, "");
    deer->teleportTo(D3DXVECTOR2(12.5f, 12.5f));
    map->insertAnimal(deer);
    const auto sheep = std::make_shared<Animal>(false, 5, &kind, "");
    BuildingConfig pasture;
    pasture.type = 3;
    pasture.profession = "pasture";
    // Two pastures that overlap on the deer's cell (one with the deer in its outermost row),
    // a pasture beside it, and one without animals over it.
    const struct {
        int32_t x0, y0, x1, y1;
        bool animals = true;
    } pens[] = {{4, 4, 12, 12}, {12, 12, 20, 20}, {14, 4, 20, 10}, {10, 10, 14, 14, false}};
    for (const auto& pen : pens) {
        const auto building = std::make_shared<Building>(&pasture, D3DXVECTOR2(0.5f * (pen.x0 + pen.x1 + 1),
                                                                               0.5f * (pen.y0 + pen.y1 + 1)));
        building->area = BuildingArea::fromCells(pen.x0, pen.y0, pen.x1, pen.y1);
        building->setState(BUILDING_BUILT);
        map->addBuilding(building);
        if (pen.animals)
            building->addAnimal(sheep.get());
    }
    StoreStatistics* statistics = StoreStatistics::getInstance();
    // Without a controlled citizen nothing counts, nor does another hunter's kill.
    statistics->onGameEvent(GameEvent{39, "", deer->getUID()});
    const auto hunter = std::make_shared<Human>();
    Game::instance().setControlledCitizen(hunter);
    statistics->onGameEvent(GameEvent{39, std::to_string(hunter->getUID() + 1), deer->getUID()});
    EXPECT_EQ(map->steamStats[14], 0);
    statistics->onGameEvent(GameEvent{39, std::to_string(hunter->getUID()), deer->getUID()});
    EXPECT_EQ(map->steamStats[14], 1);
    EXPECT_EQ(map->steamStats[15], 2);
    Game::instance().setControlledCitizen(nullptr);
    GameMap::destroyInstance();
}

} // namespace steamtest_cases
