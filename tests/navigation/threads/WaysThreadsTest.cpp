// Many threads searching ways at once, each with a query of the shared pool: every thread gets
// the ways that one thread alone gets, and every query goes back to the pool; threads that keep
// their queries get new ones once the pool took the kept ones back.
#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/QuadTreeMapQueryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace QNL;
using waystest::cell;

namespace {

struct WaysThreadsAnswer {
    bool found;
    std::vector<D3DXVECTOR2> way;
    D3DXVECTOR2 flee;
};

WaysThreadsAnswer waysThreadsAsk(const MapQuadTree& tree, int i) {
    WaysThreadsAnswer a;
    const D3DXVECTOR2 from = cell(i % 16, (i * 7) % 16), to = cell((i * 5 + 3) % 16, (i * 11 + 1) % 16);
    a.found = tree.getWay(from, to, a.way);
    a.flee = tree.getFleePoint(from, to, 3.0f);
    return a;
}

class WaysThreads : public waystest::WaysTreeTest {};

TEST_F(WaysThreads, searchesAtOnceAgreeWithOneThread) {
    make(16, true);
    // Walls with gaps, two road rows and one closed room.
    for (int y = 0; y < 14; ++y)
        waystest::cut(tree->root, cell(5, y));
    for (int x = 8; x < 16; ++x)
        if (x != 12)
            waystest::cut(tree->root, cell(x, 9));
    for (int x = 0; x < 16; ++x)
        if (tree->root->findQuad(cell(x, 3)))
            setType(x, 3, x % 2 ? 4 : 2);
    waystest::finish(*tree);

    constexpr int queries = 64;
    std::vector<WaysThreadsAnswer> expected;
    for (int i = 0; i < queries; ++i)
        expected.push_back(waysThreadsAsk(*tree, i));

    int found = 0;
    for (const WaysThreadsAnswer& e : expected)
        found += e.found ? 1 : 0;
    // Most pairs are connected; those in the room or on removed ground are not.
    EXPECT_GT(found, queries / 2);
    EXPECT_LT(found, queries);

    constexpr int threads = 4;
    std::vector<std::vector<WaysThreadsAnswer>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < queries; ++i)
                got[t].push_back(waysThreadsAsk(*tree, (i + t * 13) % queries));
        });
    for (std::thread& w : workers)
        w.join();

    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < queries; ++i) {
            const WaysThreadsAnswer& a = got[t][i];
            const WaysThreadsAnswer& e = expected[(i + t * 13) % queries];
            EXPECT_EQ(a.found, e.found);
            EXPECT_EQ(a.way, e.way);
            EXPECT_EQ(a.flee, e.flee);
        }
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    EXPECT_EQ(pool->busyCount(), 0u);
    EXPECT_LE(pool->freeCount(), static_cast<size_t>(threads));
}

// As the map's path jobs do on the workers: each holder keeps its query over its searches, the
// pool takes the kept ones back between rounds (when none searches), and the holders give
// theirs back at their end.
TEST(KeptQueriesThreads, holdersKeepTheirOwnQueriesAtOnceAndNewOnesAfterThePoolTookThemBack) {
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    pool->releaseIdleQueries();
    constexpr int holders = 4;
    struct Holder {
        QuadTreePathQuery* query = nullptr;
        uint32_t round = 0;
    } held[holders];
    const auto inThreads = [&held](const std::function<void(Holder&)>& step) {
        std::vector<std::thread> threads;
        for (Holder& holder : held)
            threads.emplace_back([&step, &holder] { step(holder); });
        for (std::thread& thread : threads)
            thread.join();
    };
    for (int round = 0; round < 3; ++round) {
        inThreads([pool](Holder& holder) {
            for (uint32_t search = 1; search <= 8; ++search) {
                if (!holder.query || !pool->keptRoundIs(holder.round))
                    holder.query = pool->keepQuery(holder.round);
                holder.query->openCount = search;
                holder.query->reset();
            }
        });
        std::set<QuadTreePathQuery*> own;
        for (const Holder& holder : held)
            own.insert(holder.query);
        EXPECT_EQ(own.size(), size_t(holders)) << round;
        EXPECT_EQ(pool->keptCount(), size_t(holders)) << round;
        if (round < 2)
            pool->releaseIdleQueries();
    }
    inThreads([pool](Holder& holder) { pool->returnKeptQuery(holder.query, holder.round); });
    EXPECT_EQ(pool->keptCount(), 0u);
    EXPECT_EQ(pool->freeCount(), size_t(holders));
    EXPECT_EQ(pool->busyCount(), 0u);
}

} // namespace
