// The map tasks' candidate paths: the nearest living candidates become requests up to the
// limit, all are searched on the workers, the unreachable are dropped and the rest come out
// shortest first; the queries the workers keep for their searches go with the map.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/FreshProcess.h"

#include <game/map/GameMapTask.h>

#include <engine/jobs/TaskManager.h>

#include <Navigation/PathQuery.h>
#include <Navigation/QuadTreeMapQueryManager.h>
#include <Navigation/QuadTreePath.h>
#include <Navigation/QuadTreePathPool.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A task whose candidates the test gives.
class PathsProbeTask : public GameMapTask {
public:
    explicit PathsProbeTask(bool shortestFirst = false) : GameMapTask(L"PathsProbeTask") {
        if (shortestFirst)
            searchShortestFirst();
    }
    void start() override {}
    std::string getName() const override { return "PathsProbeTask"; }

    void addCandidate(const std::shared_ptr<Human>& citizen, float x, float y) {
        const D3DXVECTOR2 at = citizen->getPos();
        candidates.push_back(std::make_unique<PathWorkerObject>((at.x - x) * (at.x - x) + (at.y - y) * (at.y - y),
                                                                citizen, D3DXVECTOR3(x, 0.0f, y)));
    }
    // A candidate with the key given, as given or as listed.
    void addKeyed(const std::shared_ptr<Human>& citizen, float key, bool asListed) {
        if (asListed)
            GameMapTask::addCandidate(key, *citizen, D3DXVECTOR3(2.0f, 0.0f, 10.0f));
        else
            candidates.push_back(
                std::make_unique<PathWorkerObject>(key, citizen, D3DXVECTOR3(2.0f, 0.0f, 10.0f)));
    }
    // A candidate of a citizen of the map's list, as the tasks' starts make them.
    void addListed(Human& citizen, float x, float y) {
        const D3DXVECTOR2 at = citizen.getPos();
        GameMapTask::addCandidate((at.x - x) * (at.x - x) + (at.y - y) * (at.y - y), citizen,
                                  D3DXVECTOR3(x, 0.0f, y));
    }
    // The citizens of the first count listed candidates as std::sort by distance orders them.
    std::vector<Human*> listedInSortOrder(size_t count) const {
        std::vector<ListedCandidate> sorted = listed;
        std::sort(sorted.begin(), sorted.end(),
                  [](const ListedCandidate& a, const ListedCandidate& b) { return a.distance < b.distance; });
        std::vector<Human*> order;
        for (size_t i = 0; i < sorted.size() && i < count; ++i)
            order.push_back(sorted[i].worker);
        return order;
    }
    // The citizens of the reachable paths, shortest first.
    std::vector<Human*> takeAll() {
        std::vector<Human*> order;
        clearInvalidPaths();
        takeShortestPaths([&order](PathWorkerObject& object) {
            order.push_back(object.worker.lock().get());
            return true;
        });
        return order;
    }
    // The citizens of the first count paths taken, shortest first.
    std::vector<Human*> takeFirst(size_t count) {
        std::vector<Human*> order;
        takeShortestPaths([&order, count](PathWorkerObject& object) {
            order.push_back(object.worker.lock().get());
            return order.size() < count;
        });
        return order;
    }
};

// The nearest listed candidates' selection, open to the tests.
struct NearestProbe : GameMapTask {
    using GameMapTask::ListedCandidate;
    using GameMapTask::selectNearestApart;
};

TEST(MapTaskNearestTest, theNearestApartAreThoseStdSortPutsFirstAndTiesAmongThemAreRefused) {
    // Distances drawn from few values tie often, from many seldom; count below, at and above
    // the number listed.
    for (const uint32_t values : {3u, 40u, 100000u})
        for (const size_t listedCount : {0u, 1u, 7u, 120u})
            for (const size_t count : {0u, 1u, 5u, 7u, 100u, 200u})
                for (uint32_t seed = 1; seed <= 3; ++seed) {
                    SCOPED_TRACE(std::to_string(values) + " values, " + std::to_string(listedCount) +
                                 " listed, count " + std::to_string(count) + ", seed " +
                                 std::to_string(seed));
                    std::mt19937 random(seed);
                    std::vector<NearestProbe::ListedCandidate> listed;
                    for (size_t i = 0; i < listedCount; ++i)
                        listed.push_back(
                            NearestProbe::ListedCandidate{static_cast<float>(random() % values) * 0.25f,
                                                          nullptr, nullptr, D3DXVECTOR3(0, 0, 0)});
                    std::vector<float> sorted;
                    for (const auto& entry : listed)
                        sorted.push_back(entry.distance);
                    std::sort(sorted.begin(), sorted.end());
                    const size_t taken = std::min(count, listedCount);
                    bool apart = true;
                    for (size_t i = 0; i + 1 < listedCount && i < taken; ++i)
                        apart = apart && sorted[i] < sorted[i + 1];

                    std::vector<std::pair<float, uint32_t>> nearest{{1.0f, 9u}};
                    ASSERT_EQ(NearestProbe::selectNearestApart(listed, count, nearest), apart);
                    if (!apart)
                        continue;
                    ASSERT_EQ(nearest.size(), taken);
                    for (size_t i = 0; i < taken; ++i) {
                        EXPECT_EQ(nearest[i].first, sorted[i]);
                        EXPECT_EQ(listed[nearest[i].second].distance, sorted[i])
                            << "the place of the candidate";
                    }
                }
}

Human* citizenOf(const QuadTreePath* path) {
    return static_cast<const PathWorkerObject*>(path->owner)->worker.lock().get();
}

class MapTaskPathsTest : public LiveWorldTest {
protected:
    std::shared_ptr<Human> citizenAt(float x, float y) {
        auto citizen = makeCitizen(nullptr, x, y);
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }
};

TEST_F(MapTaskPathsTest, theNearestLivingCandidatesBecomeRequestsUpToTheLimit) {
    PathsProbeTask task;
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 13; ++i)
        citizens.push_back(makeCitizen(nullptr, 5.0f + 3.0f * static_cast<float>(12 - i), 10.0f));
    for (const auto& citizen : citizens)
        task.addCandidate(citizen, 2.0f, 10.0f);
    // Three of the nearest lose their citizen: they neither become paths nor use up the limit.
    for (size_t dead : {12, 11, 5})
        citizens[dead].reset();
    const uint32_t before = quadTreePathPool.inUseCount();
    EXPECT_EQ(task.addCandidatePaths(10), 10u);
    EXPECT_EQ(task.getCandidatesCount(), 0u);
    ASSERT_EQ(task.getPaths().size(), 10u);
    EXPECT_EQ(quadTreePathPool.inUseCount(), before + 10);
    float last = 0.0f;
    for (const QuadTreePath* path : task.getPaths()) {
        EXPECT_FALSE(path->computed);
        const float distance = static_cast<const PathWorkerObject*>(path->owner)->distance;
        EXPECT_GE(distance, last) << "in ascending key order";
        last = distance;
    }
    task.reset();
    EXPECT_EQ(quadTreePathPool.inUseCount(), before) << "reset gives every block back";

    task.addCandidate(citizens[0], 2.0f, 10.0f);
    EXPECT_EQ(task.addCandidatePaths(0), 0u);
    EXPECT_EQ(task.getCandidatesCount(), 0u);
    EXPECT_TRUE(task.getPaths().empty());
}

TEST_F(MapTaskPathsTest, aCandidateWithoutAPlaceGoesBehindEveryOtherAndLeavesTheirOrder) {
    // A key that is not a number (a citizen or a target off every place) compares false both
    // ways: sorted by plain <, it held the nearer ones behind the farther.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> keys;
        uint32_t limit;
        std::vector<size_t> want; // indices into keys, in request order
    };
    const Case cases[] = {
        {{9.0f, nan, 1.0f, 4.0f}, 2, {2, 3}},
        {{nan, 3.0f, nan, 2.0f, 8.0f}, 3, {3, 1, 4}},
        {{5.0f, nan}, 5, {0, 1}},
        {{nan}, 1, {0}},
    };
    for (const Case& c : cases)
        for (const bool asListed : {false, true}) {
            SCOPED_TRACE(std::to_string(c.keys.size()) + " keys, limit " + std::to_string(c.limit) +
                         (asListed ? ", listed" : ", given"));
            std::vector<std::shared_ptr<Human>> citizens;
            PathsProbeTask task;
            for (const float key : c.keys) {
                citizens.push_back(citizenAt(5.0f, 10.0f));
                task.addKeyed(citizens.back(), key, asListed);
            }
            ASSERT_EQ(task.addCandidatePaths(c.limit), c.want.size());
            std::vector<Human*> got, want;
            for (const QuadTreePath* path : task.getPaths())
                got.push_back(citizenOf(path));
            for (const size_t i : c.want)
                want.push_back(citizens[i].get());
            EXPECT_EQ(got, want);
            task.reset();
        }
}

TEST_F(MapTaskPathsTest, listedAndGivenCandidatesRankTogetherAndOnlyRequestsHoldTheirCitizens) {
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 6; ++i)
        citizens.push_back(citizenAt(5.0f + 3.0f * static_cast<float>(i), 10.0f));
    PathsProbeTask task;
    // The even ones listed as the starts make them, the odd ones given as objects: the limit
    // takes the four nearest of both kinds, nearest first.
    for (size_t i = 0; i < citizens.size(); ++i) {
        if (i % 2 == 0)
            task.addListed(*citizens[i], 2.0f, 10.0f);
        else
            task.addCandidate(citizens[i], 2.0f, 10.0f);
    }
    EXPECT_EQ(task.getCandidatesCount(), 6u);
    ASSERT_EQ(task.addCandidatePaths(4), 4u);
    EXPECT_EQ(task.getCandidatesCount(), 0u);
    std::vector<Human*> order;
    for (const QuadTreePath* path : task.getPaths())
        order.push_back(static_cast<const PathWorkerObject*>(path->owner)->worker.lock().get());
    EXPECT_EQ(order, (std::vector<Human*>{citizens[0].get(), citizens[1].get(), citizens[2].get(),
                                          citizens[3].get()}));
    task.reset();

    // Listed alone: the nearest become requests, each holding its citizen weakly.
    for (const auto& citizen : citizens)
        task.addListed(*citizen, 20.0f, 10.0f);
    ASSERT_EQ(task.addCandidatePaths(2), 2u);
    const auto* nearest = static_cast<const PathWorkerObject*>(task.getPaths().front()->owner);
    EXPECT_EQ(nearest->worker.lock(), citizens[5]);
    EXPECT_EQ(static_cast<const PathWorkerObject*>(task.getPaths().back()->owner)->worker.lock(),
              citizens[4]);
    task.reset();
}

TEST_F(MapTaskPathsTest, listedCandidatesBecomeRequestsInTheOrderOfStdSortTiesOrNot) {
    // Twelve citizens near the target stand apart; the ones on rings around it tie in fours.
    // The limit takes some of the near ones (the ties behind them), cuts through a ring, or
    // takes all; listed in either order, or the rings alone.
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 12; ++i)
        citizens.push_back(citizenAt(30.0f + 0.1f * static_cast<float>(i + 1), 30.05f));
    for (int i = 0; i < 40; ++i) {
        const float r = 2.0f + static_cast<float>(i / 4);
        const float x = i % 4 < 2 ? r : 0.0f, y = i % 4 < 2 ? 0.0f : r;
        citizens.push_back(citizenAt(30.0f + (i % 2 ? -x : x), 30.0f + (i % 2 ? -y : y)));
    }
    for (const uint32_t limit : {1u, 5u, 12u, 14u, 40u, 100u})
        for (const char* order : {"in order", "reversed", "rings alone"}) {
            SCOPED_TRACE(std::to_string(limit) + ", " + order);
            PathsProbeTask task;
            for (size_t i = 0; i < citizens.size(); ++i) {
                const size_t at = order[0] == 'r' && order[1] == 'e' ? citizens.size() - 1 - i : i;
                if (order[1] != 'i' || at >= 12)
                    task.addListed(*citizens[at], 30.0f, 30.0f);
            }
            const std::vector<Human*> want = task.listedInSortOrder(limit);
            ASSERT_EQ(task.addCandidatePaths(limit), want.size());
            std::vector<Human*> got;
            for (const QuadTreePath* path : task.getPaths())
                got.push_back(citizenOf(path));
            EXPECT_EQ(got, want);
            task.reset();
        }
}

TEST_F(MapTaskPathsTest, theSearchDropsTheUnreachableAndHandsTheRestOutShortestFirst) {
    // A wall across the land at x = 40: its far side is another island. A short wall at y = 20
    // makes the nearer citizen in a straight line the longer walk.
    testsupport::setNavigationRect(40, 0, 40, 62, false);
    testsupport::setNavigationRect(10, 14, 30, 14, false);
    auto across = citizenAt(45.0f, 10.0f);
    auto behindWall = citizenAt(20.0f, 18.0f);
    auto open = citizenAt(30.0f, 10.0f);
    auto sameSpot = citizenAt(20.0f, 10.0f);
    PathsProbeTask task;
    for (const auto& citizen : {across, behindWall, open, sameSpot})
        task.addCandidate(citizen, 20.0f, 10.0f);
    ASSERT_EQ(task.addCandidatePaths(100), 4u);
    task.perform();
    for (const QuadTreePath* path : task.getPaths())
        EXPECT_TRUE(path->computed) << "every path searched once";
    EXPECT_EQ(task.takeAll(), (std::vector<Human*>{sameSpot.get(), open.get(), behindWall.get()}));
    EXPECT_TRUE(task.getPaths().empty());
}

TEST_F(MapTaskPathsTest, equalLengthsGoToTheEarlierRequestAndUnsearchedPathsStay) {
    auto left = citizenAt(10.0f, 10.0f);
    auto right = citizenAt(30.0f, 10.0f);
    PathsProbeTask task;
    task.addCandidate(right, 20.0f, 10.0f);
    task.addCandidate(left, 20.0f, 10.0f);
    ASSERT_EQ(task.addCandidatePaths(10), 2u);
    const QuadTreePath* first = task.getPaths().front();
    task.clearInvalidPaths();
    EXPECT_EQ(task.getPaths().size(), 2u) << "never searched: kept";
    task.perform();
    QuadTreePath* taken = task.extractSmallestPath();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken, first);
    PathsFinder::removePath(taken);
    task.reset();
    task.perform();
    EXPECT_EQ(task.extractSmallestPath(), nullptr) << "nothing to search, nothing posted";
}

TEST_F(MapTaskPathsTest, aVisitThatStopsLeavesTheOtherPathsListedInTheirOrder) {
    auto far = citizenAt(20.0f, 40.0f);
    auto left = citizenAt(10.0f, 10.0f);
    auto near = citizenAt(22.0f, 10.0f);
    auto right = citizenAt(30.0f, 10.0f);
    PathsProbeTask task;
    for (const auto& citizen : {far, left, near, right})
        task.addCandidate(citizen, 20.0f, 10.0f);
    ASSERT_EQ(task.addCandidatePaths(10), 4u);
    task.perform();
    // Listed by key: near, the two at 10 in either order, far.
    const std::vector<QuadTreePath*> listed = task.getPaths();
    ASSERT_EQ(citizenOf(listed[0]), near.get());
    ASSERT_EQ(citizenOf(listed[3]), far.get());
    Human* const tiedFirst = citizenOf(listed[1]);
    Human* const tiedSecond = citizenOf(listed[2]);
    EXPECT_EQ(task.takeFirst(2), (std::vector<Human*>{near.get(), tiedFirst})) << "of equal lengths the one listed first";
    EXPECT_EQ(task.getPaths(), (std::vector<QuadTreePath*>{listed[2], listed[3]}));
    EXPECT_EQ(task.takeAll(), (std::vector<Human*>{tiedSecond, far.get()}));
    EXPECT_TRUE(task.getPaths().empty());
}

TEST_F(MapTaskPathsTest, searchesStartedEarlyFindTheSameWaysAndResetWaitsForThem) {
    // Walls make some ways long and one citizen unreachable.
    testsupport::setNavigationRect(40, 0, 40, 62, false);
    testsupport::setNavigationRect(10, 14, 30, 14, false);
    testsupport::setNavigationRect(15, 30, 15, 50, false);
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 24; ++i)
        citizens.push_back(
            citizenAt(3.0f + 2.5f * static_cast<float>(i % 18), 4.0f + 7.0f * static_cast<float>(i / 3 % 8)));
    citizens.push_back(citizenAt(45.0f, 10.0f));
    const auto requests = [&citizens](PathsProbeTask& task) {
        for (const auto& citizen : citizens)
            task.addCandidate(citizen, 20.0f, 40.0f);
        return task.addCandidatePaths(100);
    };
    PathsProbeTask plain, early;
    ASSERT_EQ(requests(plain), citizens.size());
    ASSERT_EQ(requests(early), citizens.size());
    plain.perform();
    early.startFind();
    early.perform();
    ASSERT_EQ(early.getPaths().size(), plain.getPaths().size());
    for (size_t i = 0; i < plain.getPaths().size(); ++i) {
        SCOPED_TRACE(i);
        const QuadTreePath& a = *plain.getPaths()[i];
        const QuadTreePath& b = *early.getPaths()[i];
        EXPECT_TRUE(b.computed);
        EXPECT_EQ(b.reachable, a.reachable);
        EXPECT_EQ(b.result->points, a.result->points);
    }
    EXPECT_EQ(early.takeAll(), plain.takeAll());

    // Destroyed while its searches may still run: the reset waits for them first.
    const uint32_t before = quadTreePathPool.inUseCount();
    ASSERT_EQ(requests(early), citizens.size());
    early.startFind();
    early.startFind();
    early.reset();
    EXPECT_EQ(quadTreePathPool.inUseCount(), before);
}

TEST_F(MapTaskPathsTest, searchingShortestFirstTakesTheSameWaysInTheSameOrder) {
    // Walls make some of the nearest in a straight line long walks and one side unreachable,
    // a box a goal that nobody reaches, stone roads ways that go round to take them; mirrored
    // citizens tie on length.
    testsupport::setNavigationCellTypes(0, 36, 38, 37, 4);
    testsupport::setNavigationCellTypes(36, 0, 37, 37, 4);
    testsupport::setNavigationCellTypes(2, 0, 3, 62, 2);
    testsupport::setNavigationRect(40, 0, 40, 62, false);
    testsupport::setNavigationRect(54, 46, 60, 46, false);
    testsupport::setNavigationRect(54, 56, 60, 56, false);
    testsupport::setNavigationRect(54, 46, 54, 56, false);
    testsupport::setNavigationRect(60, 46, 60, 56, false);
    testsupport::setNavigationRect(10, 14, 30, 14, false);
    testsupport::setNavigationRect(15, 30, 15, 50, false);
    testsupport::setNavigationRect(22, 24, 34, 24, false);
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 30; ++i)
        citizens.push_back(
            citizenAt(3.0f + 2.5f * static_cast<float>(i % 14), 3.0f + 5.5f * static_cast<float>(i / 2 % 11)));
    for (float dx : {4.0f, 9.0f})
        for (float side : {-1.0f, 1.0f})
            citizens.push_back(citizenAt(20.0f + side * dx, 28.0f));
    citizens.push_back(citizenAt(45.0f, 10.0f));
    citizens.push_back(citizenAt(50.0f, 30.0f));
    struct Goal {
        float x, y;
    };
    for (const Goal goal : {Goal{20.0f, 28.0f}, Goal{28.0f, 20.0f}, Goal{8.0f, 50.0f}, Goal{48.0f, 20.0f}, Goal{57.0f, 51.0f}}) {
        SCOPED_TRACE(testing::Message() << "goal " << goal.x << ", " << goal.y);
        const auto requests = [&](PathsProbeTask& task) {
            for (const auto& citizen : citizens)
                task.addCandidate(citizen, goal.x, goal.y);
            return task.addCandidatePaths(100);
        };
        // On all workers how many requests are left out depends on which searches end first; on
        // one worker they run in request order and leave out the same ones every time.
        for (const auto& [first, oneWorker] : {std::pair<size_t, bool>(1, false), std::pair<size_t, bool>(3, true),
                                               std::pair<size_t, bool>(citizens.size(), false),
                                               std::pair<size_t, bool>(citizens.size(), true)}) {
            SCOPED_TRACE(testing::Message() << "taking " << first << " first" << (oneWorker ? ", one worker" : ""));
            PathsProbeTask plain, shortest(true);
            ASSERT_EQ(requests(plain), citizens.size());
            ASSERT_EQ(requests(shortest), citizens.size());
            plain.perform();
            TaskManager::getInstance()->limitWorkers(oneWorker ? 1 : 0);
            shortest.startFind();
            shortest.perform();
            TaskManager::getInstance()->limitWorkers(0);
            size_t deferred = 0;
            for (size_t i = 0; i < plain.getPaths().size(); ++i) {
                QuadTreePath& a = *plain.getPaths()[i];
                const QuadTreePath& b = *shortest.getPaths()[i];
                if (a.reachable) {
                    EXPECT_LE(a.lengthLowerBound(), a.getLength()) << "path " << i;
                    EXPECT_LE(b.lowerBound, a.getLength()) << "path " << i;
                }
                if (b.deferred) {
                    ++deferred;
                    EXPECT_FALSE(b.computed);
                    EXPECT_TRUE(b.reachable);
                } else {
                    EXPECT_EQ(b.reachable, a.reachable) << "path " << i;
                    EXPECT_EQ(b.result->points, a.result->points) << "path " << i;
                }
            }
            if (goal.x >= 50.0f)
                EXPECT_EQ(deferred, 0u) << "nothing found, nothing left out";
            else if (oneWorker)
                EXPECT_GT(deferred, 0u) << "ways known short enough leave far requests unsearched";
            plain.clearInvalidPaths();
            shortest.clearInvalidPaths();
            EXPECT_EQ(shortest.getPaths().empty(), plain.getPaths().empty());
            EXPECT_EQ(shortest.takeFirst(first), plain.takeFirst(first));
            EXPECT_EQ(shortest.takeAll(), plain.takeAll()) << "the rest, after a stop";
        }
    }
}

TEST_F(MapTaskPathsTest, aReleasedMapLeavesEveryTaskEmpty) {
    auto citizen = citizenAt(10.0f, 10.0f);
    GameMap& map = *GameMap::getInstance();
    auto candidate = [&citizen] {
        return new PathWorkerObject(1.0f, citizen, D3DXVECTOR3(12.0f, 0.0f, 10.0f));
    };
    map.repairTask.addPath(D3DXVECTOR3(10.0f, 0.0f, 10.0f), D3DXVECTOR3(12.0f, 0.0f, 10.0f), candidate());
    map.mineResourceTask.addPath(D3DXVECTOR3(10.0f, 0.0f, 10.0f), D3DXVECTOR3(12.0f, 0.0f, 10.0f), candidate());
    ASSERT_EQ(map.repairTask.getPaths().size(), 1u);
    map.releaseMap();
    EXPECT_TRUE(map.repairTask.getPaths().empty());
    EXPECT_TRUE(map.mineResourceTask.getPaths().empty());
}

// In a process of its own, whose leak check runs at its exit, after the query objects' blocks
// are freed: a query a worker still kept then would leak its lists.
TEST_F(MapTaskPathsTest, theQueriesTheWorkersKeepForTheirSearchesGoWithTheReleasedMap) {
    testsupport::inFreshProcess([this] {
        const auto searchOnTheWorkers = [this] {
            std::vector<std::shared_ptr<Human>> citizens;
            for (int i = 0; i < 16; ++i)
                citizens.push_back(citizenAt(3.0f + 3.0f * static_cast<float>(i), 4.0f));
            PathsProbeTask task;
            for (const auto& citizen : citizens)
                task.addCandidate(citizen, 20.0f, 40.0f);
            ASSERT_EQ(task.addCandidatePaths(100), citizens.size());
            task.perform();
            EXPECT_EQ(task.takeAll().size(), citizens.size());
        };
        QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
        searchOnTheWorkers();
        EXPECT_GT(pool->keptCount(), 0u);
        // Taken back while no search runs: the next jobs keep new ones instead of the deleted.
        pool->releaseIdleQueries();
        EXPECT_EQ(pool->keptCount(), 0u);
        searchOnTheWorkers();
        GameMap::getInstance()->releaseMap();
        EXPECT_EQ(pathQueryLiveCount.load(), 0);
        EXPECT_EQ(pathQueryPool.inUse(), 0);
    });
}

} // namespace
