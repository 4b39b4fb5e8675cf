// The sliced search manager: its queue worked through in order within 2000 expansions per
// update over all searches, searches refused at their start costing nothing, the idle flag,
// clearing, and its one query taken from the process's pool and given back.
#include "tests/navigation/SlicedTestSupport.h"

#include "Navigation/PathObject.h"
#include "Navigation/PathSlicedManager.h"
#include "Navigation/QuadTreePath.h"
#include "Navigation/QuadTreePathSliced.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace QNL;
using slicedtest::SlicedMap;
using slicedtest::SlicedPair;
using slicedtest::SlicedRoads;

namespace {

class SlicedManager : public ::testing::Test {
protected:
    void SetUp() override {
        pool = QuadTreeMapQueryManager::getInstance();
        busyBefore = pool->busyCount();
        pathsBefore = QuadTreePath::liveCount;
        requestsBefore = PathObject::liveCount;
        map.reset(new SlicedMap({128, 0.35, SlicedRoads::none, 5}));
        manager.reset(new PathSlicedManager(map->pathfinder.get()));
    }
    void TearDown() override {
        manager.reset();
        map.reset();
        EXPECT_EQ(pool->busyCount(), busyBefore) << "the manager's query went back";
        EXPECT_EQ(QuadTreePath::liveCount, pathsBefore);
        EXPECT_EQ(PathObject::liveCount, requestsBefore);
    }

    SlicedPair pair(int low, int high) {
        SlicedPair found{};
        EXPECT_TRUE(slicedtest::slicedFindPair(*map, low, high, found))
            << low << " to " << high << " expansions";
        return found;
    }
    QuadTreePathSliced* add(const SlicedPair& p) { return manager->addNewPath(p.from, p.to, new PathObject); }
    // The leaf centres of the whole search's way.
    std::vector<D3DXVECTOR2> wholeWay(const SlicedPair& p) {
        std::vector<D3DXVECTOR2> way;
        QuadTreePathQuery* query = pool->getQuery();
        EXPECT_TRUE(map->tree().getWay(query, p.from, p.to, way, false, false, 0.0f));
        pool->freeQuery(query);
        return way;
    }

    QuadTreeMapQueryManager* pool = nullptr;
    size_t busyBefore = 0;
    int64_t pathsBefore = 0, requestsBefore = 0;
    std::unique_ptr<SlicedMap> map;
    std::unique_ptr<PathSlicedManager> manager;
};

TEST_F(SlicedManager, aNewManagerIsIdleAndHoldsOneQueryOfThePool) {
    EXPECT_TRUE(manager->idle);
    EXPECT_FALSE(manager->smoothing);
    ASSERT_NE(manager->query, nullptr);
    EXPECT_EQ(pool->busyCount(), busyBefore + 1);
    manager->update();
    EXPECT_TRUE(manager->idle) << "an empty queue leaves it idle";
    EXPECT_EQ(manager->query->openCount, 0u);

    // Clearing with no searches still empties the query.
    const SlicedPair p = pair(10, 1000);
    ASSERT_TRUE(QuadTreeAStar::startFindWay(map->tree(), *manager->query, p.from, p.to));
    manager->clear();
    EXPECT_TRUE(manager->idle);
    EXPECT_EQ(manager->query->openCount, 0u);
    EXPECT_EQ(manager->query->closedCount, 0u);
}

TEST_F(SlicedManager, addingQueuesASearchWithoutRunningIt) {
    const SlicedPair p = pair(10, 1000);
    PathObject* request = new PathObject;
    QuadTreePathSliced* search = manager->addNewPath(p.from, p.to, request);
    ASSERT_EQ(manager->searches.size(), 1u);
    EXPECT_EQ(manager->searches[0].get(), search);
    EXPECT_EQ(search->state, QuadTreePathSliced::SlicedNew);
    EXPECT_EQ(search->owner, request);
    EXPECT_EQ(search->tree, &map->tree());
    EXPECT_EQ(search->start, p.from);
    EXPECT_EQ(search->end, p.to);
    EXPECT_FALSE(manager->idle);
    EXPECT_EQ(manager->query->openCount, 0u);
}

TEST_F(SlicedManager, searchesRefusedAtTheirStartFailWithoutBudgetAndTheCallGoesOn) {
    const SlicedPair p = pair(1500, 1999);
    const D3DXVECTOR2 inRing = map->openPointInRing();
    ASSERT_GE(inRing.x, 0.0f);
    const D3DXVECTOR2 outside(-1.0f, 5.0f), onMaxEdge(5.0f, 128.0f);
    QuadTreePathSliced* refused[] = {
        manager->addNewPath(p.from, outside, new PathObject),
        manager->addNewPath(onMaxEdge, p.to, new PathObject),
        manager->addNewPath(inRing, map->randomOpenPointOutsideRing(), new PathObject), // not connected
    };
    QuadTreePathSliced* search = add(p);
    manager->update();
    for (QuadTreePathSliced* r : refused)
        EXPECT_EQ(r->state, QuadTreePathSliced::SlicedFailed);
    EXPECT_EQ(search->state, QuadTreePathSliced::SlicedFound) << "the whole budget was left for it";
    EXPECT_EQ(manager->query->closedCount, static_cast<uint32_t>(p.expansions) + 1)
        << "its expansions and its goal";
    EXPECT_FALSE(manager->idle);
    manager->update();
    EXPECT_TRUE(manager->idle) << "failed and found searches are passed over";
}

TEST_F(SlicedManager, aSearchOfAboutFiveThousandExpansionsIsFoundInTheThirdUpdate) {
    const SlicedPair p = pair(4500, 5999);
    QuadTreePathSliced* search = add(p);
    for (uint32_t slice = 1; slice <= 2; ++slice) {
        manager->update();
        EXPECT_EQ(search->state, QuadTreePathSliced::SlicedSearching) << "update " << slice;
        EXPECT_EQ(manager->query->closedCount, slice * PathSlicedManager::expansionBudget)
            << "update " << slice;
        EXPECT_FALSE(manager->idle);
        EXPECT_TRUE(search->result->points.empty());
    }
    manager->update();
    ASSERT_EQ(search->state, QuadTreePathSliced::SlicedFound);
    EXPECT_EQ(search->result->points, wholeWay(p));
    EXPECT_FALSE(manager->idle) << "the update that finished the search still met it running";
    manager->update();
    EXPECT_TRUE(manager->idle);
    EXPECT_EQ(search->state, QuadTreePathSliced::SlicedFound);

    // Queued after an idle update: busy again, then found in the one update it fits in.
    const SlicedPair shortOne = pair(10, 1000);
    QuadTreePathSliced* next = add(shortOne);
    EXPECT_FALSE(manager->idle);
    manager->update();
    EXPECT_EQ(next->state, QuadTreePathSliced::SlicedFound);
    EXPECT_EQ(next->result->points, wholeWay(shortOne));
    EXPECT_EQ(search->result->points, wholeWay(p)) << "an earlier result is left alone";
}

TEST_F(SlicedManager, theSecondSearchGetsWhatTheFirstLeftOfTheBudget) {
    const SlicedPair first = pair(1200, 1800), second = pair(2500, 20000);
    QuadTreePathSliced* a = add(first);
    QuadTreePathSliced* b = add(second);
    QuadTreePathSliced* c = add(first);
    manager->update();
    EXPECT_EQ(a->state, QuadTreePathSliced::SlicedFound);
    EXPECT_EQ(b->state, QuadTreePathSliced::SlicedSearching);
    EXPECT_EQ(manager->query->closedCount,
              PathSlicedManager::expansionBudget - static_cast<uint32_t>(first.expansions))
        << "the second search's expansions in this update";
    EXPECT_EQ(c->state, QuadTreePathSliced::SlicedNew) << "a search behind the running one waits";

    // Updates until idle: the second search's remaining expansions, then the third's.
    int updates = 1;
    while (!manager->idle && updates < 100) {
        manager->update();
        ++updates;
    }
    EXPECT_EQ(b->state, QuadTreePathSliced::SlicedFound);
    EXPECT_EQ(c->state, QuadTreePathSliced::SlicedFound);
    EXPECT_EQ(b->result->points, wholeWay(second));
    EXPECT_EQ(c->result->points, a->result->points);
    const int work = first.expansions * 2 + second.expansions;
    EXPECT_LE(updates, work / 2000 + 2) << "every update but the last two spends the whole budget";
}

TEST_F(SlicedManager, clearingDeletesTheSearchesWithTheirRequestsEvenMidway) {
    const SlicedPair p = pair(2500, 20000);
    add(p);
    add(p);
    EXPECT_EQ(PathObject::liveCount, requestsBefore + 2);
    EXPECT_EQ(QuadTreePath::liveCount, pathsBefore + 2);
    manager->update();
    ASSERT_EQ(manager->searches[0]->state, QuadTreePathSliced::SlicedSearching);
    manager->clear();
    EXPECT_TRUE(manager->searches.empty());
    EXPECT_TRUE(manager->idle);
    EXPECT_EQ(manager->query->openCount, 0u);
    EXPECT_EQ(manager->query->closedCount, 0u);
    EXPECT_EQ(PathObject::liveCount, requestsBefore);
    EXPECT_EQ(QuadTreePath::liveCount, pathsBefore);

    // The manager works on after a clear; destroying it deletes what is still queued.
    QuadTreePathSliced* again = add(p);
    while (!manager->idle)
        manager->update();
    EXPECT_EQ(again->state, QuadTreePathSliced::SlicedFound);
    add(p);
    manager.reset();
    EXPECT_EQ(PathObject::liveCount, requestsBefore);
}

TEST_F(SlicedManager, oneLeafWaysMeasureTheStraightDistance) {
    // Two points of one leaf: one point, the straight length.
    const QuadTreeOptimized* leaf = nullptr;
    D3DXVECTOR2 from, to;
    for (int i = 0; i < 1000 && !leaf; ++i) {
        from = map->randomOpenPoint();
        const QuadTreeOptimized* at = map->tree().findQuad(from);
        if (at && at->rect.width() >= 4.0f) {
            leaf = at;
            to = D3DXVECTOR2(at->rect.minX + 0.5f, at->rect.maxY - 0.5f);
        }
    }
    ASSERT_NE(leaf, nullptr);
    QuadTreePathSliced* search = manager->addNewPath(from, to, nullptr);
    manager->update();
    ASSERT_EQ(search->state, QuadTreePathSliced::SlicedFound);
    ASSERT_EQ(search->result->points.size(), 1u);
    const float dx = to.x - from.x, dy = to.y - from.y;
    EXPECT_FLOAT_EQ(search->getLength(), std::sqrt(dx * dx + dy * dy));
}

TEST(SlicedManagerWithoutPathfinder, failsEverySearchAtItsStart) {
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    const size_t busy = pool->busyCount();
    {
        PathSlicedManager manager(nullptr);
        QuadTreePathSliced* search = manager.addNewPath(D3DXVECTOR2(1, 1), D3DXVECTOR2(2, 2), new PathObject);
        EXPECT_EQ(search->tree, nullptr);
        manager.update();
        EXPECT_EQ(search->state, QuadTreePathSliced::SlicedFailed);
        manager.update();
        EXPECT_TRUE(manager.idle);
    }
    EXPECT_EQ(pool->busyCount(), busy);
}

} // namespace
