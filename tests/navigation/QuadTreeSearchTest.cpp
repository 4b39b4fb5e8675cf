#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/AStar.h"
#include "Navigation/PathObject.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathQueryManager.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreePath.h"

#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using waystest::cell;

namespace {

class QuadTreeSearch : public waystest::WaysTreeTest {
protected:
    void TearDown() override {
        if (query) {
            QuadTreeMapQueryManager::getInstance()->freeQuery(query);
            query = nullptr;
        }
        WaysTreeTest::TearDown();
    }
    QuadTreePathQuery& freshQuery() {
        if (!query)
            query = QuadTreeMapQueryManager::getInstance()->getQuery();
        query->reset();
        return *query;
    }
    QuadTreePathQuery* query = nullptr;
};

// Whether a line of log.log was written under the source name.
bool searchLogHasSource(const std::string& source) {
    std::ifstream in("log.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\t[" + source + " | ") != std::string::npos;
}

const QuadTreeOptimized* searchRecord(uintptr_t n) {
    return reinterpret_cast<const QuadTreeOptimized*>(n * 64);
}

TEST_F(QuadTreeSearch, roadsAreTakenWhenTheyAreCheaperThanGround) {
    // A wall at x = 3 and 4 from y = 1 to 6 between cells (0, 3) and (7, 3): round it by row 0
    // (13 steps) or by row 7 (15 steps) over the upper half, which is of the given type.
    const struct {
        uint8_t upper;
        bool viaRow7;
    } cases[] = {{4, true}, {2, true}, {8, false}, {1, false}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.upper));
        make(8, true);
        for (int y = 4; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                setType(x, y, c.upper);
        for (int y = 1; y <= 6; ++y) {
            waystest::cut(tree->root, cell(3, y));
            waystest::cut(tree->root, cell(4, y));
        }
        waystest::finish(*tree);
        std::vector<const QuadTreeOptimized*> way;
        ASSERT_TRUE(QuadTreeAStar::findWay(*tree, freshQuery(), cell(0, 3), cell(7, 3), way, false, 0.0f));
        EXPECT_EQ(way.front(), at(cell(7, 3)));
        EXPECT_EQ(way.back(), at(cell(0, 3)));
        bool row7 = false, row0 = false;
        for (size_t i = 0; i < way.size(); ++i) {
            row7 = row7 || way[i]->rect.minY == 7.0f;
            row0 = row0 || way[i]->rect.minY == 0.0f;
            if (i > 0) {
                EXPECT_EQ(std::fabs(way[i]->center().x - way[i - 1]->center().x) +
                              std::fabs(way[i]->center().y - way[i - 1]->center().y),
                          1.0f)
                    << "leaves " << i - 1 << " and " << i << " are not side by side";
            }
        }
        EXPECT_EQ(row7, c.viaRow7);
        EXPECT_EQ(row0, !c.viaRow7);
    }
}

TEST_F(QuadTreeSearch, startAndEndChecks) {
    make(8, true);
    for (int y = 0; y < 8; ++y)
        waystest::cut(tree->root, cell(4, y));
    waystest::finish(*tree);
    std::vector<const QuadTreeOptimized*> way{at(cell(1, 1))};
    // One leaf: a chain of that leaf.
    ASSERT_TRUE(
        QuadTreeAStar::findWay(*tree, freshQuery(), D3DXVECTOR2(0.1f, 0.2f), D3DXVECTOR2(0.9f, 0.3f), way, false, 0.0f));
    ASSERT_EQ(way.size(), 1u);
    EXPECT_EQ(way[0], at(cell(0, 0)));
    // The root's minimum edges are inside, its maximum edges outside.
    EXPECT_TRUE(QuadTreeAStar::findWay(*tree, freshQuery(), D3DXVECTOR2(0.0f, 0.0f), cell(2, 2), way, false, 0.0f));
    const struct {
        const char* name;
        D3DXVECTOR2 from, to;
    } refused[] = {
        {"end on the maximum edge", cell(6, 6), D3DXVECTOR2(8.0f, 3.0f)},
        {"start outside", D3DXVECTOR2(-0.1f, 3.0f), cell(1, 1)},
        {"removed ground", cell(4, 4), cell(1, 1)},
        {"another island", cell(1, 1), cell(6, 6)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        way.assign(1, at(cell(1, 1)));
        EXPECT_FALSE(QuadTreeAStar::findWay(*tree, freshQuery(), c.from, c.to, way, false, 0.0f));
        EXPECT_TRUE(way.empty());
        EXPECT_EQ(query->closedCount, 0u);
    }
}

TEST_F(QuadTreeSearch, theRadiusLimitKeepsTheSearchNearTheStart) {
    make(16, true);
    waystest::finish(*tree);
    std::vector<const QuadTreeOptimized*> way;
    EXPECT_FALSE(QuadTreeAStar::findWay(*tree, freshQuery(), cell(1, 1), cell(12, 1), way, true, 5.0f));
    EXPECT_TRUE(way.empty());
    // The search keeps its entries until the caller resets the query.
    EXPECT_GT(query->closedCount, 0u);
    // Cell (12, 1) lies 11 from the start, within 11 plus its allowance of 0.45.
    EXPECT_TRUE(QuadTreeAStar::findWay(*tree, freshQuery(), cell(1, 1), cell(12, 1), way, true, 11.0f));
    EXPECT_EQ(way.size(), 12u);
    EXPECT_TRUE(QuadTreeAStar::findWay(*tree, freshQuery(), cell(1, 1), cell(12, 1), way, false, 0.0f));
}

TEST(PathQueryLists, openAndClosedListsKeepTheirOrderRules) {
    auto query = std::make_unique<QuadTreePathQuery>();
    QuadTreePathQuery::OpenNode out{};
    EXPECT_FALSE(query->popBestOpen(out));
    query->pushOpen({searchRecord(1), searchRecord(1), 0.0f, 0.0f, 5.0f});
    query->pushOpen({searchRecord(2), searchRecord(1), 0.0f, 0.0f, 3.0f});
    query->pushOpen({searchRecord(3), searchRecord(1), 0.0f, 0.0f, 3.0f});
    query->pushOpen({searchRecord(4), searchRecord(1), 0.0f, 0.0f, 9.0f});
    // The first of equal f; the last entry takes the freed slot.
    ASSERT_TRUE(query->popBestOpen(out));
    EXPECT_EQ(out.node, searchRecord(2));
    EXPECT_EQ(query->openList[1].node, searchRecord(4));
    ASSERT_TRUE(query->popBestOpen(out));
    EXPECT_EQ(out.node, searchRecord(3));
    EXPECT_EQ(query->openCount, 2u);

    const uintptr_t closing[] = {5u, 2u, 9u, 7u};
    for (uintptr_t n : closing)
        query->insertClosed(searchRecord(n), searchRecord(1), static_cast<float>(n) - 6.0f);
    // In closing order, found by node.
    for (uint32_t i = 0; i < query->closedCount; ++i)
        EXPECT_EQ(query->closedList[i].node, searchRecord(closing[i]));
    ASSERT_NE(query->findClosed(searchRecord(7)), nullptr);
    EXPECT_EQ(query->findClosed(searchRecord(7))->f, 1.0f);
    EXPECT_EQ(query->findClosed(searchRecord(6)), nullptr);
    QuadTreePathQuery::ClosedNode largest{};
    ASSERT_TRUE(query->findLargestClosed(largest));
    EXPECT_EQ(largest.node, searchRecord(9));
    // Of equal largest f the lowest node wins, whatever the closing order.
    query->insertClosed(searchRecord(8), searchRecord(1), 3.0f);
    query->insertClosed(searchRecord(4), searchRecord(1), 3.0f);
    ASSERT_TRUE(query->findLargestClosed(largest));
    EXPECT_EQ(largest.node, searchRecord(4));
    query->reset();
    query->insertClosed(searchRecord(3), searchRecord(3), 0.0f);
    EXPECT_FALSE(query->findLargestClosed(largest));
}

TEST(PathQueryLists, fullListsStopTheProgram) {
    EXPECT_STOPS_LOGGING(
        {
            auto query = std::make_unique<QuadTreePathQuery>();
            for (uintptr_t n = 1; n <= QuadTreePathQuery::closedLimit; ++n)
                query->insertClosed(searchRecord(n), searchRecord(n), 1.0f);
        },
        "clist overflow");
    EXPECT_STOPS_LOGGING(
        {
            auto query = std::make_unique<QuadTreePathQuery>();
            for (uintptr_t n = 1; n <= QuadTreePathQuery::openLimit; ++n)
                query->pushOpen({searchRecord(n), searchRecord(n), 0.0f, 0.0f, 1.0f});
        },
        "clist overflow");
}

TEST(PathQueryPool, queriesAreReusedLastFreedFirst) {
    PathQueryManager<const QuadTreeOptimized*> pool;
    QuadTreePathQuery* a = pool.getQuery();
    a->openCount = 3;
    a->closedCount = 4;
    pool.freeQuery(a);
    EXPECT_EQ(a->openCount, 0u);
    EXPECT_EQ(a->closedCount, 0u);
    EXPECT_EQ(pool.getQuery(), a);
    QuadTreePathQuery* b = pool.getQuery();
    EXPECT_NE(b, a);
    pool.freeQuery(a);
    pool.freeQuery(b);
    EXPECT_EQ(pool.getQuery(), b);
    EXPECT_EQ(pool.getQuery(), a);
    pool.freeQuery(a);
    // A second free only resets; a foreign query is left alone.
    a->closedCount = 2;
    pool.freeQuery(a);
    EXPECT_EQ(a->closedCount, 0u);
    QuadTreePathQuery foreign;
    foreign.openCount = 5;
    pool.freeQuery(&foreign);
    EXPECT_EQ(foreign.openCount, 0u);
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.busyCount(), 1u);
    pool.freeQuery(b);
    EXPECT_EQ(QuadTreeMapQueryManager::getInstance(), QuadTreeMapQueryManager::getInstance());
}

// Searches on different workers write their queries' counts on every step: two queries held
// at once never share a cache line.
TEST(PathQueryPool, queriesHeldAtOnceShareNoCacheLine) {
    constexpr uintptr_t line = 64;
    PathQueryManager<const QuadTreeOptimized*> pool;
    std::vector<QuadTreePathQuery*> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(pool.getQuery());
    const auto lines = [](const QuadTreePathQuery* query) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(query);
        return std::make_pair(at / line, (at + sizeof(QuadTreePathQuery) - 1) / line);
    };
    for (size_t a = 0; a < held.size(); ++a)
        for (size_t b = a + 1; b < held.size(); ++b) {
            const auto first = lines(held[a]), second = lines(held[b]);
            EXPECT_TRUE(first.second < second.first || second.second < first.first) << a << " and " << b;
        }
    for (QuadTreePathQuery* query : held)
        pool.freeQuery(query);
}

// A pool whose kept queries the test takes back.
struct KeepingPool : PathQueryManager<const QuadTreeOptimized*> {
    using PathQueryManager::deleteKeptQueries;
};

TEST(PathQueryPool, aKeptQueryStaysItsHoldersUntilThePoolTakesTheKeptOnesBack) {
    const int32_t live = pathQueryLiveCount.load();
    {
        KeepingPool pool;
        QuadTreePathQuery* freed = pool.getQuery();
        pool.freeQuery(freed);
        uint32_t round = 0;
        QuadTreePathQuery* kept = pool.keepQuery(round);
        EXPECT_EQ(kept, freed) << "a free query is kept before a new one is made";
        EXPECT_TRUE(pool.keptRoundIs(round));
        EXPECT_EQ(pool.keptCount(), 1u);
        EXPECT_EQ(pool.freeCount() + pool.busyCount(), 0u);
        // Given back once: reset and free; a second return changes nothing.
        kept->openCount = 2;
        for (int times = 0; times < 2; ++times) {
            pool.returnKeptQuery(kept, round);
            EXPECT_EQ(kept->openCount, 0u);
            EXPECT_EQ(pool.freeCount(), 1u);
            EXPECT_EQ(pool.keptCount(), 0u);
        }
        kept = pool.keepQuery(round);
        pool.deleteKeptQueries();
        EXPECT_EQ(pathQueryLiveCount.load(), live);
        EXPECT_FALSE(pool.keptRoundIs(round));
        // The holder's late return of the deleted query is left alone.
        pool.returnKeptQuery(kept, round);
        EXPECT_EQ(pool.freeCount() + pool.keptCount(), 0u);
        uint32_t next = round;
        pool.keepQuery(next);
        EXPECT_TRUE(pool.keptRoundIs(next));
        EXPECT_FALSE(pool.keptRoundIs(round));
        // A pool that goes deletes the query still kept; a kept query is not a busy one.
    }
    EXPECT_EQ(pathQueryLiveCount.load(), live);
}

TEST(PathQueryPool, aPoolWithABusyQueryCannotGo) {
    EXPECT_STOPS_LOGGING(
        {
            PathQueryManager<const QuadTreeOptimized*> pool;
            pool.getQuery();
        },
        "ERROR! Path query manager have busy query");
}

TEST(QuadTreePaths, lengthsOfPolylines) {
    Path2d line;
    EXPECT_EQ(line.getPathLen(), 0.0f);
    line.clear();
    line.points = {D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(3.0f, 4.0f), D3DXVECTOR2(3.0f, 10.0f)};
    EXPECT_FLOAT_EQ(line.getPathLen(), 11.0f);
}

class QuadTreePathOwnerProbe : public PathObject {
public:
    explicit QuadTreePathOwnerProbe(bool* deleted) : deleted(deleted) {}
    ~QuadTreePathOwnerProbe() override { *deleted = true; }
    bool* deleted;
};

TEST_F(QuadTreeSearch, pathsSearchTheirWayAndOwnTheirRequester) {
    make(8, true);
    for (int y = 0; y < 8; ++y)
        waystest::cut(tree->root, cell(4, y));
    waystest::finish(*tree);
    const int64_t paths = QuadTreePath::liveCount;
    bool deleted = false;
    {
        QuadTreePath path(tree.get(), cell(0, 0), cell(3, 0), new QuadTreePathOwnerProbe(&deleted));
        EXPECT_EQ(QuadTreePath::liveCount, paths + 1);
        EXPECT_TRUE(path.reachable);
        EXPECT_FALSE(path.computed);
        ASSERT_TRUE(path.findPath(&freshQuery(), false, 0.0f));
        EXPECT_TRUE(path.computed);
        ASSERT_EQ(path.result->points.size(), 4u);
        EXPECT_EQ(path.result->points.front(), cell(3, 0));
        EXPECT_EQ(path.result->points.back(), cell(0, 0));
        EXPECT_FLOAT_EQ(path.getLength(), 3.0f);
        EXPECT_EQ(query->closedCount, 0u);
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(QuadTreePath::liveCount, paths);

    QuadTreePath same(tree.get(), D3DXVECTOR2(0.1f, 0.1f), D3DXVECTOR2(0.4f, 0.5f), nullptr);
    ASSERT_TRUE(same.findPath(&freshQuery(), false, 0.0f));
    ASSERT_EQ(same.result->points.size(), 1u);
    EXPECT_FLOAT_EQ(same.getLength(), 0.5f);

    QuadTreePath blocked(tree.get(), cell(0, 0), cell(6, 0), nullptr);
    EXPECT_FALSE(blocked.findPath(&freshQuery(), false, 0.0f));
    EXPECT_FALSE(blocked.reachable);
    EXPECT_TRUE(blocked.computed);
    EXPECT_EQ(blocked.getLength(), 0.0f);

    QuadTreePath noQuery(tree.get(), cell(0, 0), cell(3, 0), nullptr);
    EXPECT_FALSE(noQuery.findPath(nullptr, false, 0.0f));
    EXPECT_FALSE(noQuery.reachable);
    EXPECT_FALSE(noQuery.computed);
}

TEST_F(QuadTreeSearch, guardedCallsStopWhileThePathFinderRebuilds) {
    make(8, true);
    waystest::finish(*tree);
    const MapQuadTree& t = *tree;
    const QuadTreeOptimized* leaf = at(cell(1, 1));
    std::vector<D3DXVECTOR2> way;
    std::vector<const QuadTreeOptimized*> chain{leaf};
    D3DXVECTOR2 out;
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"findQuad", [&] { t.findQuad(cell(1, 1)); }},
        {"findNearestNode", [&] { t.findNearestNode(1.0f, cell(1, 1), &out, 0xFFFF, 0.05f); }},
        {"findRandomPoint", [&] { t.findRandomPoint(out, cell(0, 0), cell(3, 3), 0xFFFF); }},
        {"canWay", [&] { MapQuadTree::canWay(leaf, leaf); }},
        {"getFleePoint", [&] { t.getFleePoint(cell(1, 1), cell(2, 2), 3.0f); }},
        {"isIslandMultiArea", [&] { tree->isIslandMultiArea(1); }},
        {"getWay(1)", [&] { t.getWay(cell(1, 1), cell(2, 2), way); }},
        {"getWay(2)", [&] { t.getWay(&freshQuery(), cell(1, 1), cell(2, 2), way, false, false, 0.0f); }},
        {"getRandWayPoint", [&] { t.getRandWayPoint(cell(1, 1), 2.0f, 0.0f, 10.0f); }},
        {"smoothed calculationWay", [&] { t.calculationWay(cell(1, 1), cell(1, 1), chain, way, true); }},
        {"findWay", [&] { QuadTreeAStar::findWay(t, freshQuery(), cell(1, 1), cell(2, 2), chain, false, 0.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STOPS_LOGGING(
            {
                g_pathfinderBuildingState = true;
                c.call();
            },
            "ERROR! Pathfinder have building state");
        EXPECT_TRUE(searchLogHasSource(std::string(c.name) == "findWay" ? "AStar.cpp" : "MapQuadTree"));
    }
    // Unguarded: the nearest point of a record.
    g_pathfinderBuildingState = true;
    EXPECT_EQ(MapQuadTree::getNearestNodePoint(leaf, cell(1, 1), 0.05f), cell(1, 1));
    g_pathfinderBuildingState = false;
}

} // namespace
