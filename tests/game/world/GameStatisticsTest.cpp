#include "WorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/map/GameMap.h>
#include <game/world/GameStatistics.h>
#include <game/world/GameTime.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STATISTICS_ASAN 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#include <malloc.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

using namespace QNL;

namespace {

using StatsRecords = GameStatistics::Records;

constexpr uint64_t statsDayMs = 600000;

void expectStatsRecords(const StatsRecords& actual, const std::vector<std::array<int32_t, 4>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].day, expected[i][0]) << i;
        EXPECT_EQ(actual[i].stock, expected[i][1]) << i;
        EXPECT_EQ(actual[i].added, expected[i][2]) << i;
        EXPECT_EQ(actual[i].removed, expected[i][3]) << i;
    }
}

// A fresh store and the test configuration's resource names.
class GameStatisticsTest : public ::testing::Test {
protected:
    GameStatisticsTest() {
        worldtest::useTestConfig();
        GameStatistics::destroyInstance();
        GameTime::getInstance()->time = 0;
    }
    ~GameStatisticsTest() override { GameStatistics::destroyInstance(); }
    GameStatistics& stats() { return *GameStatistics::getInstance(); }
    uint32_t id(const std::string& name) { return stats().getResourceId(name); }
};

std::string statsReadLog() {
    std::ifstream in("log.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// UTF-16 little-endian bytes of ASCII text.
std::vector<char> statsUtf16(const std::string& text) {
    std::vector<char> bytes;
    for (const char c : text) {
        bytes.push_back(c);
        bytes.push_back(0);
    }
    return bytes;
}

// The bytes of the heap in use, as the allocator counts them.
size_t statsHeapInUse() {
#if defined(STATISTICS_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

} // namespace

TEST_F(GameStatisticsTest, ResourceIdsHashSignedBytesAndNamesComeBackFromTheCacheOrTheConfiguration) {
    EXPECT_EQ(id("wood"), 1242699837u);
    EXPECT_EQ(id("food:bread"), 3771453908u);
    EXPECT_EQ(id("\xe9"), 2654435746u);
    EXPECT_EQ(id(""), 0u);
    EXPECT_EQ(stats().getResourceName(3771453908u), "food:bread");
    // Not asked for yet: found by going through the configured resources.
    GameStatistics::destroyInstance();
    EXPECT_EQ(stats().getResourceName(1242699837u), "wood");
    EXPECT_EQ(stats().getResourceName(12345u), "");
}

TEST_F(GameStatisticsTest, RecordStockKeepsOneRecordPerDayWithTheDayChanges) {
    const uint32_t wood = id("wood");
    stats().recordStock(7, wood, 10, 0);
    EXPECT_TRUE(stats().getRecords(7, wood).empty());
    stats().recordStock(7, wood, 10, 7);
    expectStatsRecords(stats().getRecords(7, wood), {{10, 7, 7, 0}});
    stats().recordStock(7, wood, 10, 4);
    stats().recordStock(7, wood, 10, 4);
    expectStatsRecords(stats().getRecords(7, wood), {{10, 4, 7, 3}});
    stats().recordStock(7, wood, 12, 9);
    stats().recordStock(7, wood, 13, 0);
    expectStatsRecords(stats().getRecords(7, wood), {{10, 4, 7, 3}, {12, 9, 5, 0}, {13, 0, 0, 9}});

    // Stocks at the ends of the range (a script's counts) change by more than a record holds.
    stats().recordStock(9, wood, 20, INT32_MAX);
    stats().recordStock(9, wood, 20, INT32_MIN);
    stats().recordStock(9, wood, 20, INT32_MAX);
    stats().recordStock(9, wood, 21, INT32_MIN);
    expectStatsRecords(stats().getRecords(9, wood),
                       {{20, INT32_MAX, INT32_MAX, INT32_MAX}, {21, INT32_MIN, 0, INT32_MAX}});

    stats().addRecord(7, wood, 14, 5, 0, 0);
    stats().addRecord(8, wood, 14, 5, 0, 2);
    EXPECT_EQ(stats().getRecords(7, wood).size(), 3u);
    expectStatsRecords(stats().getRecords(8, wood), {{14, 5, 0, 2}});
    stats().removeObject(7);
    EXPECT_TRUE(stats().getRecords(7, wood).empty());
    EXPECT_EQ(stats().getRecords(8, wood).size(), 1u);
}

TEST_F(GameStatisticsTest, ExtractSeriesRepeatsTheStockOnlyInStockMode) {
    const StatsRecords records = {{3, 2, 2, 0}, {7, 6, 4, 0}, {12, 1, 0, 5}};
    EXPECT_EQ(GameStatistics::extractSeries(records, 0, 5, 9), (std::vector<float>{2, 2, 6, 6, 6}));
    EXPECT_EQ(GameStatistics::extractSeries(records, 1, 5, 9), (std::vector<float>{0, 0, 4, 0, 0}));
    EXPECT_EQ(GameStatistics::extractSeries(records, 2, 11, 13), (std::vector<float>{0, -5, 0}));
    EXPECT_EQ(GameStatistics::extractSeries(records, 0, 0, 3), (std::vector<float>{0, 0, 0, 2}));
    EXPECT_EQ(GameStatistics::extractSeries({}, 0, 1, 2), (std::vector<float>{0, 0}));
}

TEST_F(GameStatisticsTest, QueriesFilterByCategoryAndModeAndSkipUnnamedIds) {
    const uint32_t wood = id("wood"), stone = id("stone"), bread = id("food:bread");
    stats().recordStock(5, wood, 1, 4);     // stock and added
    stats().addRecord(5, stone, 1, 3, 0, 3); // stock, nothing added
    stats().addRecord(5, bread, 1, 2, 2, 0);
    stats().addRecord(5, 999, 1, 2, 2, 0); // no name has this id
    stats().addRecord(6, wood, 1, 8, 8, 0);

    std::vector<std::string> all = {"wood", "stone"};
    if (wood > stone)
        std::swap(all[0], all[1]);
    EXPECT_EQ(stats().getSignificantResStats(5, false, "resources"), all);
    EXPECT_EQ(stats().getSignificantResStats(5, true, "resources"), (std::vector<std::string>{"wood"}));
    EXPECT_EQ(stats().getSignificantResStats(5, false, "food"), (std::vector<std::string>{"bread"}));
    EXPECT_TRUE(stats().getSignificantResStats(4, false, "resources").empty());

    const auto series = stats().getResStats(5, false, 0, 2, "resources", "");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series.at("wood"), (std::vector<float>{0, 4, 4}));
    EXPECT_EQ(series.at("stone"), (std::vector<float>{0, 3, 3}));
    const auto added = stats().getResStats(5, true, 0, 2, "resources", "");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.at("wood"), (std::vector<float>{0, 4, 0}));
    const auto filtered = stats().getResStats(5, false, 0, 2, "resources", "stone");
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered.count("stone"), 1u);
}

TEST_F(GameStatisticsTest, CompactMergesSeasonsOlderThanThePreviousYear) {
    const uint32_t wood = id("wood");
    // Year 3 (a year is 20 days, a season 5).
    GameTime::getInstance()->time = 65 * statsDayMs;
    stats().addRecord(1, wood, 0, 3, 3, 0);
    stats().addRecord(1, wood, 2, 9, 6, 0);
    stats().addRecord(1, wood, 4, 1, 0, 8);
    stats().addRecord(1, wood, 5, 2, 1, 0);
    stats().addRecord(1, wood, 21, 5, 3, 0);
    stats().addRecord(1, wood, 22, 4, 0, 1);
    stats().addRecord(1, wood, 41, 6, 2, 0);
    stats().addRecord(1, wood, 42, 7, 1, 0);
    stats().addRecord(1, wood, 61, 8, 1, 0);
    stats().addRecord(1, wood, 62, 9, 1, 0);
    stats().compact();
    expectStatsRecords(stats().getRecords(1, wood), {{0, 9, 9, 8},
                                                     {5, 2, 1, 0},
                                                     {21, 5, 3, 1},
                                                     {41, 6, 2, 0},
                                                     {42, 7, 1, 0},
                                                     {61, 8, 1, 0},
                                                     {62, 9, 1, 0}});
}

// A damaged save's records may hold the ends of the 32-bit range: sums stop there.
TEST_F(GameStatisticsTest, SumsOfLoadedRecordsStopAtTheEndsOfTheRange) {
    const uint32_t wood = id("wood");
    GameTime::getInstance()->time = 65 * statsDayMs;
    const std::string text = "<STATS><b u=\"1\"><r u=\"" + std::to_string(wood) +
                             "\">0 1 7fffffff 7fffffff 1 1 1 1</r></b>"
                             "<b u=\"2\"><r u=\"" + std::to_string(wood) + "\">3 80000000 7fffffff 0</r>"
                             "<r u=\"9\">3 7fffffff 0 7fffffff</r></b></STATS>";
    const std::vector<char> bytes = statsUtf16(text);
    ASSERT_TRUE(stats().load(bytes.data(), bytes.size()));
    stats().compact();
    expectStatsRecords(stats().getRecords(1, wood), {{0, 1, INT32_MAX, INT32_MAX}});

    // A change on the loaded day from the lowest stock to the highest, and back.
    stats().recordStock(2, wood, 3, INT32_MAX);
    expectStatsRecords(stats().getRecords(2, wood), {{3, INT32_MAX, INT32_MAX, 0}});
    stats().recordStock(2, 9, 3, INT32_MIN);
    expectStatsRecords(stats().getRecords(2, 9), {{3, INT32_MIN, 0, INT32_MAX}});
}

TEST_F(GameStatisticsTest, SaveWritesHexNumbersUnderBuildingAndResource) {
    stats().recordStock(1234, 77, 31, 5);
    stats().recordStock(1234, 77, 32, 3);
    stats().addRecord(1234, 78, 1, -1, 1, 0);
    stats().addRecord(99, 77, 2, 1, 1, 0);
    pugi::xml_document document;
    pugi::xml_node root = document;
    stats().save(root);
    EXPECT_EQ(worldtest::toText(document.first_child()),
              "<STATS><b u=\"99\"><r u=\"77\">2 1 1 0</r></b>"
              "<b u=\"1234\"><r u=\"77\">1f 5 5 0 20 3 0 2</r><r u=\"78\">1 ffffffff 1 0</r></b></STATS>");
}

TEST_F(GameStatisticsTest, LoadReadsWholeRecordsAndRoundTripsASave) {
    const std::string text = "<STATS><b u=\"3\"><r u=\"9\">1 2 3 4 5 6 7</r><r u=\"10\">  a\n0 ff 1 </r>"
                             "<r u=\"11\">1 fffffffff 0 1 2 2</r><r u=\"12\"/></b></STATS>";
    const std::vector<char> bytes = statsUtf16(text);
    ASSERT_TRUE(stats().load(bytes.data(), bytes.size()));
    expectStatsRecords(stats().getRecords(3, 9), {{1, 2, 3, 4}});
    expectStatsRecords(stats().getRecords(3, 10), {{10, 0, 255, 1}});
    expectStatsRecords(stats().getRecords(3, 11), {{1, 0x7fffffff, 0, 1}});
    EXPECT_TRUE(stats().getRecords(3, 12).empty());

    // Records without changes are not read back.
    stats().addRecord(4, 9, 5, 6, 7, 0);
    pugi::xml_document saved;
    pugi::xml_node root = saved;
    stats().save(root);
    std::ostringstream out;
    saved.save(out, "\t", pugi::format_default, pugi::encoding_utf16_le);
    const std::string written = out.str();
    GameStatistics::destroyInstance();
    ASSERT_TRUE(stats().load(written.data(), written.size()));
    expectStatsRecords(stats().getRecords(3, 9), {{1, 2, 3, 4}});
    expectStatsRecords(stats().getRecords(3, 10), {{10, 0, 255, 1}});
    expectStatsRecords(stats().getRecords(4, 9), {{5, 6, 7, 0}});
}

// A crafted block of a million keys must not take 8 KB of room ahead for each: the loaded store
// holds what it read, well under 1 KB a key.
TEST_F(GameStatisticsTest, ALoadedBlockTakesNoRoomAheadForItsKeys) {
    constexpr size_t keys = 2000;
    std::string text = "<STATS>";
    for (size_t uid = 1; uid <= keys; ++uid)
        text += "<b u=\"" + std::to_string(uid) + "\"><r u=\"9\">1 2 2 0</r></b>";
    text += "</STATS>";
    const std::vector<char> bytes = statsUtf16(text);
    const size_t before = statsHeapInUse();
    ASSERT_TRUE(stats().load(bytes.data(), bytes.size()));
    const size_t grown = statsHeapInUse() - before;
    EXPECT_LT(grown, keys * 1024);
    expectStatsRecords(stats().getRecords(keys, 9), {{1, 2, 2, 0}});

    // Saved again, each building once with its resource, in uid order.
    pugi::xml_document saved;
    pugi::xml_node root = saved;
    stats().save(root);
    size_t count = 0;
    unsigned last = 0;
    for (const pugi::xml_node b : saved.child("STATS").children("b")) {
        EXPECT_GT(b.attribute("u").as_uint(), last);
        last = b.attribute("u").as_uint();
        EXPECT_STREQ(b.child("r").child_value(), "1 2 2 0");
        ++count;
    }
    EXPECT_EQ(count, keys);
}

TEST_F(GameStatisticsTest, AnUnparsableBlockIsLoggedAndChangesNothing) {
    stats().addRecord(1, 2, 3, 4, 5, 0);
    const std::vector<char> bytes = statsUtf16("<STATS><b u=\"1\"><r u=\"2\">1 1 1 1</r></STATS>");
    EXPECT_FALSE(stats().load(bytes.data(), bytes.size()));
    EXPECT_EQ(stats().getRecords(1, 2).size(), 1u);
    EXPECT_NE(statsReadLog().find("Can't xml parse: "), std::string::npos);
}

TEST_F(GameStatisticsTest, NormaliseScalesBothSignsAndTheBlurFillsTheNeighbours) {
    const uint32_t size = 16;
    std::vector<float> grid(size * size, 0.0f);
    grid[4 + 4 * size] = -6.0f;
    grid[5 + 4 * size] = -3.0f;
    GameStatistics::normaliseAndBlur(grid, size);
    EXPECT_FLOAT_EQ(grid[4 + 4 * size], -1.0f);
    EXPECT_FLOAT_EQ(grid[5 + 4 * size], -0.5f);
    for (const float v : grid) {
        EXPECT_LE(v, 0.0f);
        EXPECT_GE(v, -1.0f);
    }
    // Round one gives the left neighbour -1; round two keeps it (non-zero).
    EXPECT_FLOAT_EQ(grid[3 + 4 * size], -1.0f);
    // Above the pair: round one -1 and -0.5 copied up.
    EXPECT_FLOAT_EQ(grid[4 + 3 * size], -1.0f);
    // Two cells left: 0 after round one's first pass, then the mean of its one neighbour.
    EXPECT_FLOAT_EQ(grid[2 + 4 * size], -1.0f);
    // Far corner of the marked blocks stays empty with only two rounds.
    EXPECT_FLOAT_EQ(grid[15 + 15 * size], 0.0f);

    std::vector<float> mixed(size * size, 0.0f);
    mixed[0] = 4.0f;
    mixed[size * size - 1] = -2.0f;
    GameStatistics::normaliseAndBlur(mixed, size);
    EXPECT_FLOAT_EQ(mixed[0], 1.0f);
    EXPECT_FLOAT_EQ(mixed[size * size - 1], -1.0f);
}

TEST_F(GameStatisticsTest, TheBuildingsStorageFeedsTheStatisticsAndTheHeatMap) {
    GameTime::getInstance()->time = 3 * statsDayMs + 5;
    auto building = std::make_shared<Building>();
    building->setCurrentState(BUILDING_BUILT);
    building->area = BuildingArea::fromCells(2, 3, 3, 4);
    building->deposit({{"wood", 5}, {"water", 4}});
    ASSERT_TRUE(building->retrieveResource("wood", 2));
    expectStatsRecords(stats().getRecords(building->getUID(), id("wood")), {{3, 3, 5, 2}});
    EXPECT_TRUE(stats().getRecords(building->getUID(), id("water")).empty());
    building->setCurrentState(1);
    building->deposit({{"stone", 1}});
    EXPECT_TRUE(stats().getRecords(building->getUID(), id("stone")).empty());

    GameMap::getInstance()->addBuilding(building);
    std::vector<float> grid;
    stats().fillHeatMap(0, 3, grid, 16, "wood");
    ASSERT_EQ(grid.size(), 256u);
    EXPECT_FLOAT_EQ(grid[2 + 3 * 16], 1.0f);
    EXPECT_FLOAT_EQ(grid[3 + 4 * 16], 1.0f);
    EXPECT_FLOAT_EQ(grid[1 + 3 * 16], 1.0f); // next to the footprint after the blur
    std::vector<float> before;
    stats().fillHeatMap(0, 2, before, 16, "wood");
    for (const float v : before)
        EXPECT_EQ(v, 0.0f);
    GameMap::getInstance()->releaseMap();
}
