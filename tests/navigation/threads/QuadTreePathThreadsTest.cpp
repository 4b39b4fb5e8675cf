// Path requests made, searched and destroyed on many threads at once, as the map tasks' path
// jobs do: every thread finds the ways one thread finds, and the live counts of paths and of
// their requesters come back to where they were.
#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/PathObject.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathQueryManager.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreePath.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace QNL;
using waystest::cell;

namespace {

struct PathThreadsAnswer {
    bool found;
    float length;
};

PathThreadsAnswer pathThreadsAsk(MapQuadTree& tree, QuadTreePathQuery* query, int i) {
    QuadTreePath path(&tree, cell(i % 12, (i * 7) % 12), cell((i * 5 + 3) % 12, (i * 11 + 1) % 12), new PathObject);
    const bool found = path.findPath(query, false, 0.0f);
    return {found, path.getLength()};
}

class QuadTreePathThreads : public waystest::WaysTreeTest {};

TEST_F(QuadTreePathThreads, pathsMadeAndSearchedAtOnceAgreeAndLeaveNoCount) {
    make(12, true);
    // A wall with a gap at x = 6, a closed wall at x = 9: ways into x >= 10 are not found.
    for (int y = 0; y < 12; ++y) {
        if (y < 10)
            waystest::cut(tree->root, cell(6, y));
        waystest::cut(tree->root, cell(9, y));
    }
    waystest::finish(*tree);
    const int64_t paths = QuadTreePath::liveCount, owners = PathObject::liveCount;

    PathQueryManager<const QuadTreeOptimized*>* pool = QuadTreeMapQueryManager::getInstance();
    constexpr int requests = 48;
    std::vector<PathThreadsAnswer> expected;
    QuadTreePathQuery* one = pool->getQuery();
    for (int i = 0; i < requests; ++i)
        expected.push_back(pathThreadsAsk(*tree, one, i));
    pool->freeQuery(one);
    int found = 0;
    for (const PathThreadsAnswer& e : expected)
        found += e.found ? 1 : 0;
    EXPECT_GT(found, requests / 4);
    EXPECT_LT(found, requests);

    constexpr int threads = 4, rounds = 5;
    std::vector<std::vector<PathThreadsAnswer>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            QuadTreePathQuery* query = pool->getQuery();
            for (int r = 0; r < rounds; ++r)
                for (int i = 0; i < requests; ++i)
                    got[t].push_back(pathThreadsAsk(*tree, query, i));
            pool->freeQuery(query);
        });
    for (std::thread& w : workers)
        w.join();

    for (int t = 0; t < threads; ++t)
        for (size_t k = 0; k < got[t].size(); ++k) {
            const PathThreadsAnswer& e = expected[k % requests];
            EXPECT_EQ(got[t][k].found, e.found) << t << " " << k;
            EXPECT_EQ(got[t][k].length, e.length) << t << " " << k;
        }
    EXPECT_EQ(QuadTreePath::liveCount, paths);
    EXPECT_EQ(PathObject::liveCount, owners);
    EXPECT_EQ(pool->busyCount(), 0u);
}

} // namespace
