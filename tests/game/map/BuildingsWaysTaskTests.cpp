// The buildings-ways task: which buildings are houses and destinations, the door-to-door
// radii, what perform writes, the task's lifecycle, the map's slice cycle with its budget of
// searches, and the level-wide computation with the barns lists ordered by way length.
#include "tests/game/map/BuildingWaysTestSupport.h"

#include <game/map/BuildingsWaysTaskJob.h>

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathObject.h>

#include <algorithm>
#include <tuple>

using namespace QNL;
using namespace QNL::waystest;

namespace {

// One queued search: destination, house, barn flag.
using WaysRequest = std::tuple<uint32_t, uint32_t, bool>;
using Barns = std::vector<const Building*>;

class BuildingsWaysTaskTest : public BuildingWaysTest {
protected:
    static std::vector<WaysRequest> requests(const BuildingsWaysTask& task) {
        std::vector<WaysRequest> out;
        if (const PathSlicedManager* manager = task.getManager())
            for (const std::unique_ptr<QuadTreePathSliced>& search : manager->searches) {
                const auto* request =
                    static_cast<const BuildingsWaysTask::PathBuildingObject*>(search->owner);
                out.emplace_back(request->destinationUid, request->houseUid, request->isBarn);
            }
        return out;
    }

    static WaysRequest to(const Building& destination, const Building& house, bool barn) {
        return WaysRequest(destination.getUID(), house.getUID(), barn);
    }

    // Every cell of the land its own leaf of the quad tree (cell types 1 and 64 in a
    // checkerboard), so that a search expands one node per cell.
    static void waysCheckerboard() {
        PathfindingA* pathfinder = map().getPathfinder();
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 63; ++x)
                pathfinder->setCellType(x, y, (x + y) % 2 ? 64 : 1);
        pathfinder->update();
    }

    // Slices until the grid has no queued cell and the task is finished; the slices run.
    static int waysRunCycle() {
        int slices = 0;
        do {
            slice();
            ++slices;
        } while ((grid().hasUpdatingCells() || !map().getBuildingsWaysTask().isFinished()) && slices < 1000);
        return slices;
    }

    const D3DXVECTOR2 cellMin{0.0f, 0.0f};
    const D3DXVECTOR2 cellMax{32.0f, 32.0f};
};

TEST_F(BuildingsWaysTaskTest, startSearchesFromEachBuiltHouseToSitesThenWorkBuildingsThenBarns) {
    auto house = place(&houseKind, 10, 10);
    auto farHouse = place(&houseKind, 50, 50);                         // outside the rectangle
    auto rising = place(&houseKind, 12, 20, BUILDING_CONSTRUCTION);    // a site, not a house
    auto levelling = place(&workKind, 14, 20, BUILDING_TERRAMORPHING); // no destination
    auto bare = place(nullptr, 16, 20, BUILDING_PLACED);               // a site without kind
    auto bareBuilt = place(nullptr, 18, 20);                           // nothing at all
    auto ruin = place(&barnKind, 20, 20, BUILDING_RUIN);               // nothing
    auto work = place(&workKind, 22, 20);
    auto barn = place(&barnKind, 24, 20);
    auto market = place(&marketKind, 26, 20);                     // a work building and a barn
    auto falling = place(&barnKind, 28, 20, BUILDING_DEMOLITION); // a site
    BuildingsWaysTask task;
    task.init(map().getPathfinder());
    ASSERT_TRUE(task.start(7, cellMin, cellMax));
    EXPECT_EQ(task.getCellIndex(), 7u);
    EXPECT_FALSE(task.isFinished());
    EXPECT_EQ(requests(task), (std::vector<WaysRequest>{to(*rising, *house, false), to(*bare, *house, false),
                                                        to(*falling, *house, false), to(*work, *house, false),
                                                        to(*market, *house, false), to(*barn, *house, true),
                                                        to(*market, *house, true)}));
    (void)farHouse, (void)levelling, (void)bareBuilt, (void)ruin;
}

TEST_F(BuildingsWaysTaskTest, aHouseOnAnyEdgeOfTheRectangleIsTaken) {
    const struct {
        float x, y;
        bool taken;
    } cases[] = {{8.0f, 12.0f, true},   {16.0f, 12.0f, true},  {12.0f, 8.0f, true},
                 {12.0f, 16.0f, true},  {7.99f, 12.0f, false}, {16.01f, 12.0f, false},
                 {12.0f, 7.99f, false}, {12.0f, 16.01f, false}};
    for (const auto& c : cases) {
        auto house = makeHouse(c.x, c.y, &houseKind);
        BuildingsWaysTask task;
        task.init(map().getPathfinder());
        EXPECT_EQ(task.start(3, D3DXVECTOR2(8.0f, 8.0f), D3DXVECTOR2(16.0f, 16.0f)), c.taken)
            << c.x << "," << c.y;
        map().removeBuilding(house.get());
    }
}

TEST_F(BuildingsWaysTaskTest, destinationsAreTakenUpToTheirRadiusDoorToDoorBarnsFifteenBeyond) {
    // The house's door faces east at x = 11; each destination's door faces west at its cell.
    auto house = place(&houseKind, 10, 10);
    auto workAtRadius = place(&workKind, 41, 10);
    auto workBeyond = place(&workKind, 42, 10);
    auto barnPastRadius = place(&barnKind, 36, 10);
    auto barnAtLimit = place(&barnKind, 46, 10);
    auto barnBeyond = place(&barnKind, 47, 10);
    ASSERT_FLOAT_EQ(doorDistance(*house, *workAtRadius), buildingRadius);
    ASSERT_FLOAT_EQ(doorDistance(*house, *barnAtLimit), barnRadius + 15.0f);
    BuildingsWaysTask task;
    task.init(map().getPathfinder());
    ASSERT_TRUE(task.start(0, cellMin, cellMax));
    EXPECT_EQ(requests(task),
              (std::vector<WaysRequest>{to(*workAtRadius, *house, false), to(*barnPastRadius, *house, true),
                                        to(*barnAtLimit, *house, true)}));
    (void)workBeyond, (void)barnBeyond;
}

TEST_F(BuildingsWaysTaskTest, aCellWithoutHousesQueuesNothingAndOneWithoutNeighboursLosesItsOldRecords) {
    place(&barnKind, 40, 40);
    BuildingsWaysTask task;
    task.init(map().getPathfinder());
    EXPECT_FALSE(task.start(5, cellMin, cellMax));
    EXPECT_EQ(task.getCellIndex(), 5u) << "stored although nothing was queued";
    EXPECT_EQ(task.getSearchCount(), 0u);
    EXPECT_TRUE(task.isFinished());

    // The barn is beyond reach: the house queues no search and the task stays finished.
    auto house = place(&houseKind, 10, 10);
    BuildingWaysCell& cell = grid().getCell(0);
    cell.addHouseWay(house->getUID(), 1234u, false, 3.0f);
    EXPECT_TRUE(task.start(0, cellMin, cellMax));
    EXPECT_TRUE(task.isFinished());
    task.update();
    task.perform(cell);
    EXPECT_TRUE(cell.houseWays.empty());
}

TEST_F(BuildingsWaysTaskTest, performWritesEveryFoundLengthAndEmptiesTheTask) {
    BuildingsWaysTask unused;
    unused.clear();
    EXPECT_EQ(unused.getManager(), nullptr);

    auto house = place(&houseKind, 1, 1);
    auto work = place(&workKind, 3, 1);
    auto barn = place(&barnKind, 20, 10);
    auto market = place(&marketKind, 10, 24);
    BuildingsWaysTask task;
    task.init(map().getPathfinder());
    ASSERT_TRUE(task.start(0, cellMin, cellMax));
    ASSERT_EQ(task.getSearchCount(), 4u);
    // A second init drops the queued searches with their requests.
    const int64_t requestsBefore = PathObject::liveCount.load();
    task.init(map().getPathfinder());
    EXPECT_EQ(PathObject::liveCount.load(), requestsBefore - 4);
    EXPECT_TRUE(task.isFinished());

    ASSERT_TRUE(task.start(0, cellMin, cellMax));
    while (!task.isFinished())
        task.update();
    BuildingWaysCell& cell = grid().getCell(0);
    task.perform(cell);
    EXPECT_EQ(task.getSearchCount(), 0u);
    EXPECT_TRUE(task.isFinished());

    ASSERT_EQ(cell.houseWays.size(), 1u);
    const HouseWaysInfo& record = *cell.houseWays.at(house->getUID());
    EXPECT_EQ(record.buildingLengths.size(), 2u);
    EXPECT_FLOAT_EQ(record.buildingLengths.at(market->getUID()), doorWayLength(*house, *market));
    // Both doors in one leaf: the way's length is the straight distance between them.
    D3DXVECTOR2 from, at;
    ASSERT_TRUE(doors(*house, *work, from, at));
    ASSERT_EQ(map().getQuadTree()->findQuad(from), map().getQuadTree()->findQuad(at));
    EXPECT_FLOAT_EQ(record.buildingLengths.at(work->getUID()), doorDistance(*house, *work));
    const float toBarn = doorWayLength(*house, *barn);
    const float toMarket = doorWayLength(*house, *market);
    ASSERT_LT(toBarn, toMarket);
    ASSERT_EQ(record.barns.size(), 2u);
    EXPECT_EQ(record.barns[0].barn.lock(), barn);
    EXPECT_EQ(record.barns[1].barn.lock(), market);
    EXPECT_FLOAT_EQ(record.minBarnLength, toBarn);
}

TEST_F(BuildingsWaysTaskTest, theMapAdvancesAHousesSearchesABudgetPerSliceAndWritesThemOnce) {
    livetest::setGameParam("pathBarnsRadiusMax", 60.0f);
    waysCheckerboard();
    // Far corners: every search expands the nodes of the whole box between the doors, about
    // a thousand, so one update's budget of 2000 cannot finish the four.
    auto house = place(&houseKind, 4, 4);
    std::vector<std::shared_ptr<livetest::LiveTestBuilding>> barns;
    for (int i = 0; i < 4; ++i)
        barns.push_back(place(&barnKind, 42 - 2 * i, 40));
    drainQueue();
    grid().onCellChanged(grid().cellIndex(house->getPos()));

    slice();
    const PathSlicedManager* manager = map().getBuildingsWaysTask().getManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->searches.size(), 4u);
    EXPECT_EQ(manager->searches.front()->state, QuadTreePathSliced::SlicedFound);
    EXPECT_EQ(manager->searches.back()->state, QuadTreePathSliced::SlicedNew)
        << "the budget ended the update";
    EXPECT_FALSE(map().getBuildingsWaysTask().isFinished());

    int slices = 1;
    while (map().getBuildingsWaysTask().getSearchCount() != 0 && slices < 100) {
        EXPECT_TRUE(grid().getCell(0).houseWays.empty()) << "nothing is written while a search runs";
        slice();
        ++slices;
    }
    EXPECT_GE(slices, 3);
    ASSERT_EQ(grid().getCell(0).houseWays.count(house->getUID()), 1u)
        << "written in the slice that met none running";
    waysRunCycle();
    EXPECT_FALSE(grid().hasUpdatingCells());

    std::vector<std::pair<float, const Building*>> expected;
    for (const auto& barn : barns)
        expected.emplace_back(doorWayLength(*house, *barn), barn.get());
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < expected.size(); ++i)
        ASSERT_LT(expected[i - 1].first, expected[i].first) << "four different lengths";
    Barns order;
    for (const auto& e : expected)
        order.push_back(e.second);
    EXPECT_EQ(listedBarns(*house), order);
    ASSERT_NE(map().getHouseWays(house->getUID()), nullptr);
    EXPECT_FLOAT_EQ(map().getHouseWays(house->getUID())->minBarnLength, expected.front().first);
}

TEST_F(BuildingsWaysTaskTest, aBarnThatVanishesLeavesTheListWhenTheNextCycleStarts) {
    auto house = place(&houseKind, 10, 10);
    auto first = place(&barnKind, 20, 10);
    auto second = place(&barnKind, 30, 10);
    queueWholeLand();
    map().findBuildingPaths();
    EXPECT_EQ(listedBarns(*house), (Barns{first.get(), second.get()}));

    map().removeBuilding(first.get());
    first.reset();
    EXPECT_EQ(listedBarns(*house), (Barns{nullptr, second.get()}));
    grid().invalidateRect(D3DXVECTOR2(20.0f, 10.0f), D3DXVECTOR2(21.0f, 11.0f));
    bool started = false;
    map().jobBuildingsWaysStartTask(started);
    EXPECT_TRUE(started);
    EXPECT_EQ(listedBarns(*house), (Barns{second.get()})) << "checked when the cycle starts";
    EXPECT_EQ(map().getHouseWays(house->getUID()), nullptr) << "the merged records wait for the cycle's end";
    bool updated = false;
    map().jobBuildingsWaysUpdateTask(updated, started);
    map().storeBuildingsWaysResult(updated);
    waysRunCycle();
    EXPECT_EQ(listedBarns(*house), (Barns{second.get()}));
    ASSERT_NE(map().getHouseWays(house->getUID()), nullptr);
    EXPECT_EQ(map().getHouseWays(house->getUID())->barns.size(), 1u);
}

TEST_F(BuildingsWaysTaskTest, aDemolishedHouseLeavesNoRecordAndNoListAfterTheNextCycle) {
    auto house = place(&houseKind, 10, 10);
    auto barn = place(&barnKind, 20, 10);
    queueWholeLand();
    map().findBuildingPaths();
    const uint32_t uid = house->getUID();
    ASSERT_NE(map().getHouseWays(uid), nullptr);
    map().removeBuilding(house.get());
    house.reset();
    // Only the house's surroundings are queued again: its cell now holds no house.
    grid().invalidateRect(D3DXVECTOR2(10.0f, 10.0f), D3DXVECTOR2(11.0f, 11.0f));
    waysRunCycle();
    EXPECT_TRUE(grid().getCell(grid().cellIndex(D3DXVECTOR2(10.5f, 10.5f))).houseWays.empty());
    EXPECT_EQ(map().getHouseWays(uid), nullptr);
    EXPECT_EQ(map().getBarnsList(uid), nullptr);
    (void)barn;
}

TEST_F(BuildingsWaysTaskTest, theLevelWideComputationListsBarnsByWayLengthAndNeverAnUnreachableOne) {
    livetest::setGameParam("pathBarnsRadiusMax", 60.0f);
    // A wall from the west edge to x = 40 between the house and the barn behind it, and a
    // closed ring round the north-east corner: an island of its own.
    testsupport::setNavigationRect(0, 17, 40, 17, false);
    testsupport::setNavigationRect(44, 44, 62, 44, false);
    testsupport::setNavigationRect(44, 44, 44, 62, false);
    auto house = place(&houseKind, 10, 10);
    auto behindWall = place(&barnKind, 10, 24);
    auto open = place(&barnKind, 34, 10);
    auto island = place(&barnKind, 52, 52);
    auto work = place(&workKind, 20, 12);
    auto otherHouse = place(&houseKind, 50, 10);
    ASSERT_LT(doorDistance(*house, *behindWall), doorDistance(*house, *open));
    ASSERT_GT(doorWayLength(*house, *behindWall), doorWayLength(*house, *open));
    ASSERT_LT(doorWayLength(*house, *island), 0.0f);
    queueWholeLand();
    map().findBuildingPaths();

    EXPECT_FALSE(grid().hasUpdatingCells());
    EXPECT_EQ(listedBarns(*house), (Barns{open.get(), behindWall.get()}));
    const HouseWaysInfo* ways = map().getHouseWays(house->getUID());
    ASSERT_NE(ways, nullptr);
    EXPECT_FLOAT_EQ(ways->minBarnLength, doorWayLength(*house, *open));
    EXPECT_FLOAT_EQ(ways->buildingLengths.at(work->getUID()), doorWayLength(*house, *work));
    // The other house, in another cell, was measured in the same call.
    EXPECT_EQ(listedBarns(*otherHouse), (Barns{open.get(), behindWall.get()}));
    EXPECT_EQ(map().getBuildingsWaysTask().getSearchCount(), 0u);
    EXPECT_TRUE(testsupport::logHas("start find building paths"));
    EXPECT_TRUE(testsupport::logContains("end find building paths: "));
}

TEST(BuildingsWaysTaskJobTest, theLevelWideJobsCarryTheirBatchNameAndStopAtTheEndOfTheTasks) {
    std::atomic<int32_t> index{0};
    const std::vector<BuildingsWaysTask*> none;
    BuildingsWaysTaskJob job(&index, none);
    EXPECT_EQ(job.getName(), "buildings ways task");
    job.Run();
    EXPECT_EQ(index.load(), 1);
}

} // namespace
