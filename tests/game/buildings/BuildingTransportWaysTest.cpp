// A stable's transport ways: the refusal of a duplicate and of a full list, removal by id,
// the lookups, and the map's periodic drop of ways whose end building is gone, each change
// told in the game log.
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/DoorTestSupport.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <game/config/LanguageManager.h>
#include <game/ui/WindowLogs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace testsupport;

namespace {

class BuildingTransportWaysTest : public ::testing::Test {
protected:
    BuildingTransportWaysTest() {
        openLogFile();
        doorMakeLand(32, [](int, int) { return true; });
        testsupport::defineNoPavements();
        doorSetUintParam("stable_max_ways", 3);
        stableConfig = doorConfig("Stable", Stable, 4, 4);
        barnConfig = doorConfig("Barn", Storage, 2, 2);
        stable = doorPlaceBuilding(&stableConfig, 10.0f, 10.0f);
        barnA = doorPlaceBuilding(&barnConfig, 20.0f, 10.0f);
        barnB = doorPlaceBuilding(&barnConfig, 20.0f, 20.0f);
        logs = std::make_unique<WindowLogs>();
    }

    ~BuildingTransportWaysTest() override {
        logs.reset();
        stable.reset();
        barnA.reset();
        barnB.reset();
        doorReleaseMap();
    }

    // The log line of a text key in the game's language.
    static std::u16string logLine(const wchar_t* key) {
        return wideToUtf16(LanguageManager::getInstance()->localize(key));
    }

    std::vector<std::u16string> logTexts() {
        std::vector<std::u16string> texts;
        for (const WindowLogs::Entry& entry : logs->entries())
            texts.push_back(entry.text);
        return texts;
    }

    BuildingConfig stableConfig;
    BuildingConfig barnConfig;
    std::shared_ptr<Building> stable;
    std::shared_ptr<Building> barnA;
    std::shared_ptr<Building> barnB;
    std::unique_ptr<WindowLogs> logs;
};

TEST_F(BuildingTransportWaysTest, theSameOrderTwiceIsRefusedWithALogLineAnotherKindIsNew) {
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", 1, 0));
    EXPECT_FALSE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", 1, 0));
    EXPECT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", 2, 0));
    EXPECT_EQ(stable->getTransportWayCount(), 2u);

    const std::vector<WindowLogs::Entry> entries = logs->entries();
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const wchar_t* key;
        int colour;
    } expected[] = {{L"@log_stable_new_way@", 0}, {L"@log_stable_bad_way@", 2}, {L"@log_stable_new_way@", 0}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].text, logLine(expected[i].key)) << i;
        EXPECT_EQ(entries[i].colour, expected[i].colour) << i;
        EXPECT_EQ(entries[i].kind, 1) << i;
        ASSERT_TRUE(entries[i].position.has_value());
        EXPECT_EQ(*entries[i].position, stable->getPos());
        EXPECT_EQ(entries[i].uid, 0u);
    }
}

TEST_F(BuildingTransportWaysTest, aFullListRefusesTheNextWayWithoutALogLine) {
    for (uint32_t type = 0; type < 3; ++type)
        ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", type, 0));
    const size_t lines = logs->entries().size();
    EXPECT_FALSE(stable->addTransportWay(barnB->getUID(), barnA->getUID(), "bread", 0, 0));
    EXPECT_EQ(stable->getTransportWayCount(), 3u);
    EXPECT_EQ(logs->entries().size(), lines);
}

TEST_F(BuildingTransportWaysTest, waysKeepTheirGivenIdsOrTakeFreshOnesAndAreFoundByThem) {
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", 0, 700, true));
    ASSERT_TRUE(stable->addTransportWay(barnB->getUID(), barnA->getUID(), "bread", 3, 0));
    TransportWay* given = stable->getTransportWayByUID(700);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->getFrom(), barnA->getUID());
    EXPECT_EQ(given->getTo(), barnB->getUID());
    EXPECT_EQ(given->getResource(), "logs");
    EXPECT_TRUE(given->isPaused());
    given->setPause();
    EXPECT_FALSE(stable->getTransportWay(0)->isPaused());

    TransportWay* fresh = stable->getTransportWay(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->getUID(), 0u);
    EXPECT_NE(fresh->getUID(), 700u);
    EXPECT_EQ(fresh->getType(), 3u);
    EXPECT_EQ(stable->getTransportWayByUID(fresh->getUID()), fresh);
    // Past the end and unknown ids: nothing.
    EXPECT_EQ(stable->getTransportWay(2), nullptr);
    // The fresh id comes from the process's counter, which earlier tests moved on: the unknown
    // id lies above both ids.
    EXPECT_EQ(stable->getTransportWayByUID(std::max<ObjectUID>(700, fresh->getUID()) + 1), nullptr);
}

TEST_F(BuildingTransportWaysTest, removalByIdMovesTheLaterWaysUpAndAnUnknownIdChangesNothing) {
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", 0, 11));
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "bread", 0, 12));
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "fish", 0, 13));
    const size_t lines = logs->entries().size();
    EXPECT_FALSE(stable->removeTransportWay(99));
    EXPECT_EQ(logs->entries().size(), lines);

    EXPECT_TRUE(stable->removeTransportWay(12));
    ASSERT_EQ(stable->getTransportWayCount(), 2u);
    EXPECT_EQ(stable->getTransportWay(0)->getUID(), 11u);
    EXPECT_EQ(stable->getTransportWay(1)->getUID(), 13u);
    EXPECT_EQ(logTexts().back(), logLine(L"@log_stable_remove_way@"));
}

TEST_F(BuildingTransportWaysTest, theMapDropsTheWaysToAGoneBuildingAtItsNextCheck) {
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), barnB->getUID(), "logs", 0, 21));
    ASSERT_TRUE(stable->addTransportWay(barnB->getUID(), barnA->getUID(), "logs", 0, 22));
    ASSERT_TRUE(stable->addTransportWay(barnA->getUID(), stable->getUID(), "bread", 0, 23));
    GameMap* map = GameMap::getInstance();
    // The first call checks at once and starts the 2000 ms period; everything still stands.
    map->updateTransportWays(0);
    EXPECT_EQ(stable->getTransportWayCount(), 3u);

    map->queueBuildingRemoval(barnB);
    map->realRemoveBuildings();
    ASSERT_FALSE(map->findBuilding(barnB->getUID()));
    const size_t lines = logs->entries().size();
    map->updateTransportWays(1500);
    EXPECT_EQ(stable->getTransportWayCount(), 3u);
    map->updateTransportWays(600);
    ASSERT_EQ(stable->getTransportWayCount(), 1u);
    EXPECT_EQ(stable->getTransportWay(0)->getUID(), 23u);
    const std::vector<std::u16string> texts = logTexts();
    ASSERT_EQ(texts.size(), lines + 2);
    EXPECT_EQ(texts[lines], logLine(L"@log_stable_remove_way@"));
    EXPECT_EQ(texts[lines + 1], logLine(L"@log_stable_remove_way@"));
}

TEST_F(BuildingTransportWaysTest, scriptsGetTheResourceBackAndNilForAMissingId) {
    const char* script = R"(
        local ok, res = stable:addTransportWay(a, b, 'logs', 1, 0)
        assert(ok == true and res == 'logs', 'added')
        ok, res = stable:addTransportWay(a, b, 'logs', 1, 0)
        assert(ok == false and res == 'logs', 'duplicate')
        assert(stable:addTransportWay(0, b, 'fish', 2, 40, true), 'no source')
        assert(stable:getTransportWayCount() == 2, 'count')
        local way = stable:getTransportWay(0)
        assert(way:getUID() ~= nil and way:getFrom() == a and way:getTo() == b, 'ids')
        assert(way:getResource() == 'logs' and way:getType() == 1 and not way:isPaused(), 'fields')
        local open = stable:getTransportWayByUID(40)
        assert(open:getFrom() == nil and open:isPaused(), 'nil for 0')
        open:setPause(false)
        assert(not open:isPaused(), 'pause cleared')
        assert(stable:getTransportWay(2) == nil and stable:getTransportWayByUID(41) == nil, 'missing')
        assert(stable:removeTransportWay(40) and not stable:removeTransportWay(40), 'removed once')
    )";
    const double a = barnA->getUID();
    const double b = barnB->getUID();
    EXPECT_EQ(doorRunScript(*stable, "stable", script, {{"a", a}, {"b", b}}), "");
    EXPECT_EQ(stable->getTransportWayCount(), 1u);
}

} // namespace
