// Stock changes recorded by eight threads while another thread queries and saves: every series
// still adds up to its last stock (run under TSan).
#include <game/world/GameStatistics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace QNL;

TEST(StatisticsThreads, concurrentStockChangesKeepEverySeriesConsistent) {
    GameStatistics::destroyInstance();
    GameStatistics* stats = GameStatistics::getInstance();
    const uint32_t ids[] = {stats->getResourceId("wood"), stats->getResourceId("stone"),
                            stats->getResourceId("food:bread")};
    constexpr int threadCount = 8;
    constexpr int rounds = 5000;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            for (ObjectUID uid = 1; uid <= 3; ++uid) {
                stats->getSignificantResStats(uid, false, "resources");
                stats->getResStats(uid, false, 0, 60, "food", "");
            }
            pugi::xml_document document;
            pugi::xml_node root = document;
            stats->save(root);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t)
        writers.emplace_back([stats, &ids, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 104729u + 3u);
            for (int i = 0; i < rounds; ++i) {
                const ObjectUID uid = 1 + random() % 3;
                stats->recordStock(uid, ids[random() % 3], i / 100, static_cast<int32_t>(random() % 50));
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    done = true;
    reader.join();
    for (ObjectUID uid = 1; uid <= 3; ++uid)
        for (const uint32_t id : ids) {
            const GameStatistics::Records records = stats->getRecords(uid, id);
            ASSERT_FALSE(records.empty());
            int64_t balance = 0;
            for (const GameStatistics::ProductStatistics& record : records)
                balance += record.added - record.removed;
            EXPECT_EQ(balance, records.back().stock);
        }
    GameStatistics::destroyInstance();
}
