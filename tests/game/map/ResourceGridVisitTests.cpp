// The resource-grid visits over a circle and a rectangle (bucket bounds, clamping, order, the
// refusal while the grid changes) and their three collectors (class equality or overlap, the
// radius boundary, the area's last column), and the grid's removal of listed sources.
#include "tests/support/StopChecks.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/actions/BuildingArea.h>
#include <game/map/BuildingAreaCollector.h>
#include <game/map/ResourceKindCollector.h>
#include <game/map/ResourceUidCollector.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/GameResourcesGrid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <set>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Records every source handed to it, in order.
struct GridVisitRecorder {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    BuildingArea area;
    std::vector<GameResourceSource*> seen;
    void visit(GameResourceSource* resource) { seen.push_back(resource); }
};

// A recorder that passes over sources of class 8 and those right of x = 32 where it may.
struct SkippingRecorder : GridVisitRecorder {
    static bool passedOver(float px, uint16_t resourceClass) { return resourceClass == 8 || px >= 32.0f; }
    bool skips(float px, float, uint16_t resourceClass) const { return passedOver(px, resourceClass); }
};

// A grid that keeps every kind.
class ResourceVisitAllGrid : public ResourceGridBase {
public:
    using ResourceGridBase::ResourceGridBase;
    bool acceptResource(const GameResourceSource&) override { return true; }
};

class ResourceGridVisitTest : public LiveWorldTest {
protected:
    ResourceGridVisitTest() {
        for (uint32_t resourceClass : {1u, 2u, 8u, 9u, 32u, 64u}) {
            ResourceSourceConfig config;
            config.name = "class" + std::to_string(resourceClass);
            config.resourceClass = resourceClass;
            config.prefabs.push_back({1.0f, 1.0f, L"res"});
            configs[resourceClass] = config;
        }
    }

    // The grid's copy: valid until the grid changes next.
    GameResourceSource* add(uint32_t resourceClass, float x, float y) {
        GameResourceSource source(configs.at(resourceClass), 0);
        source.setPos(x, y);
        grid.addResource(source);
        return grid.getResourceByUID(source.getUID());
    }

    // The sources of the buckets that cover the clamped cells x0..x1, y0..y1.
    std::set<GameResourceSource*> inBuckets(int x0, int y0, int x1, int y1) const {
        std::set<GameResourceSource*> out;
        const int last = static_cast<int>(grid.landSize) - 1, b = static_cast<int>(grid.cellSize);
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, last);
        y1 = std::min(y1, last);
        if (x0 > last || y0 > last || x1 < 0 || y1 < 0)
            return out;
        for (const auto& r : grid.getResources()) {
            const int bx = static_cast<int>(r.getPos().x) / b, by = static_cast<int>(r.getPos().y) / b;
            if (bx >= x0 / b && bx <= x1 / b && by >= y0 / b && by <= y1 / b)
                out.insert(const_cast<GameResourceSource*>(&r));
        }
        return out;
    }

    void expectBucketOrder(const std::vector<GameResourceSource*>& seen) const {
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_LE(static_cast<int32_t>(grid.getBucketKey(*seen[i - 1])),
                      static_cast<int32_t>(grid.getBucketKey(*seen[i])));
    }

    std::map<uint32_t, ResourceSourceConfig> configs;
    ResourceVisitAllGrid grid{64u, 8u, "Trees"};
};

TEST_F(ResourceGridVisitTest, aCircleVisitsExactlyTheBucketsOfItsClampedSquareInKeyOrder) {
    std::srand(7);
    for (int i = 0; i < 300; ++i)
        add(1, static_cast<float>(std::rand() % 6400) * 0.01f,
            static_cast<float>(std::rand() % 6400) * 0.01f);
    const struct {
        float x, y, r;
    } circles[] = {{32.0f, 32.0f, 5.0f}, {0.0f, 0.0f, 3.0f},     {63.5f, 63.5f, 9.0f},
                   {-2.0f, 30.0f, 4.5f}, {30.0f, 70.0f, 8.0f},   {-10.0f, 5.0f, 4.0f},
                   {80.0f, 80.0f, 5.0f}, {10.0f, 50.0f, 100.0f}, {7.9f, 8.0f, 0.0f}};
    for (const auto& c : circles) {
        GridVisitRecorder visitor;
        visitor.x = c.x;
        visitor.y = c.y;
        visitor.radius = c.r;
        GameResourcesGrid::visitInRadius(grid, visitor);
        const std::set<GameResourceSource*> seen(visitor.seen.begin(), visitor.seen.end());
        EXPECT_EQ(seen.size(), visitor.seen.size()) << "a source seen twice";
        EXPECT_EQ(seen, inBuckets(static_cast<int>(c.x - c.r), static_cast<int>(c.y - c.r),
                                  static_cast<int>(c.x + c.r), static_cast<int>(c.y + c.r)))
            << c.x << " " << c.y << " " << c.r;
        expectBucketOrder(visitor.seen);
    }
    // Entirely outside the grid: nothing, and no stop.
    GridVisitRecorder outside;
    outside.x = -20.0f;
    outside.y = 10.0f;
    outside.radius = 5.0f;
    GameResourcesGrid::visitInRadius(grid, outside);
    EXPECT_TRUE(outside.seen.empty());
}

TEST_F(ResourceGridVisitTest, aRectangleVisitsTheBucketsOfTheAreasFloatRectangle) {
    std::srand(11);
    for (int i = 0; i < 200; ++i)
        add(8, static_cast<float>(std::rand() % 6400) * 0.01f,
            static_cast<float>(std::rand() % 6400) * 0.01f);
    const BuildingArea areas[] = {BuildingArea::fromCells(10, 10, 20, 14),
                                  BuildingArea::fromCells(-5, -5, 3, 70),
                                  BuildingArea::fromCells(70, 0, 80, 10),
                                  BuildingArea::oriented(D3DXVECTOR2(40.0f, 40.0f), 12.0f, 6.0f, 0.7f)};
    for (const BuildingArea& area : areas) {
        GridVisitRecorder visitor;
        visitor.area = area;
        GameResourcesGrid::visitInRect(grid, visitor);
        const std::set<GameResourceSource*> seen(visitor.seen.begin(), visitor.seen.end());
        EXPECT_EQ(seen, inBuckets(area.x0, area.y0, area.x1, area.y1)) << area.x0 << " " << area.y0;
        expectBucketOrder(visitor.seen);
    }
}

TEST_F(ResourceGridVisitTest, aVisitWhileTheGridChangesStopsTheProgram) {
    add(1, 5.0f, 5.0f);
    grid.inUpdate = true;
    GridVisitRecorder visitor;
    visitor.radius = 10.0f;
    EXPECT_STOPS_LOGGING(GameResourcesGrid::visitInRadius(grid, visitor),
                           "ERROR! Resource grid[Trees] is in update state");
    EXPECT_STOPS_LOGGING(GameResourcesGrid::visitInRect(grid, visitor),
                           "ERROR! Resource grid[Trees] is in update state");
    grid.inUpdate = false;
}

TEST_F(ResourceGridVisitTest, collectorsTestClassRadiusAndExclusionsTheirOwnWay) {
    GameResourceSource* atRadius = add(1, 13.0f, 10.0f); // exactly 3 away
    GameResourceSource* inside = add(1, 11.0f, 10.0f);
    GameResourceSource* mixed = add(9, 10.0f, 11.0f); // classes 1 and 8
    GameResourceSource* excluded = add(1, 10.0f, 9.0f);
    GameResourceSource* beyond = add(1, 13.5f, 10.0f);
    GameResourceSource* stone = add(2, 9.0f, 10.0f);

    ResourceKindCollector kind;
    kind.x = 10.0f;
    kind.y = 10.0f;
    kind.radius = 3.0f;
    kind.resourceClass = 1;
    kind.excluded = {excluded->getUID()};
    GameResourcesGrid::visitInRadius(grid, kind);
    const std::set<GameResourceSource*> kinds(kind.result.begin(), kind.result.end());
    EXPECT_EQ(kinds, (std::set<GameResourceSource*>{atRadius, inside}));

    ResourceUidCollector uids;
    uids.x = 10.0f;
    uids.y = 10.0f;
    uids.radius = 3.0f;
    uids.classMask = 1;
    GameResourcesGrid::visitInRadius(grid, uids);
    const std::set<ObjectUID> got(uids.result.begin(), uids.result.end());
    EXPECT_EQ(got, (std::set<ObjectUID>{inside->getUID(), mixed->getUID(), excluded->getUID()}));
    (void)beyond;
    (void)stone;
}

TEST_F(ResourceGridVisitTest, theAreaCollectorTakesTheLastColumnAndOverlappingClasses) {
    GameResourceSource* lastColumn = add(8, 20.9f, 12.0f);
    GameResourceSource* herbs = add(32, 15.0f, 14.5f);
    GameResourceSource* mixed = add(9, 10.0f, 10.0f);
    add(8, 21.0f, 12.0f); // one column too far
    add(8, 15.0f, 9.99f); // one row too early
    add(1, 15.0f, 12.0f); // not a masked class
    BuildingAreaCollector collector;
    collector.area = BuildingArea::fromCells(10, 10, 20, 14);
    collector.classMask = 40;
    GameResourcesGrid::visitInRect(grid, collector);
    const std::set<GameResourceSource*> got(collector.result.begin(), collector.result.end());
    EXPECT_EQ(got, (std::set<GameResourceSource*>{lastColumn, herbs, mixed}));

    // A turned footprint leaves out what lies in its bounds but outside its quadrilateral.
    BuildingAreaCollector turned;
    turned.area = BuildingArea::oriented(D3DXVECTOR2(15.0f, 12.0f), 8.0f, 2.0f, 0.785398f);
    turned.classMask = 40;
    GameResourcesGrid::visitInRect(grid, turned);
    for (GameResourceSource* r : turned.result)
        EXPECT_TRUE(turned.area.containPoint(r->getPos()));
    EXPECT_EQ(std::count(turned.result.begin(), turned.result.end(), lastColumn), 0);
}

TEST_F(ResourceGridVisitTest, removalTakesTheListedSourcesOutAndKeepsTheIndexSorted) {
    std::vector<ObjectUID> gone;
    for (int i = 0; i < 40; ++i) {
        GameResourceSource* r =
            add(1, static_cast<float>(i % 8) * 8.0f + 1.0f, static_cast<float>(i / 8) * 9.0f);
        if (i % 3 == 0)
            gone.push_back(r->getUID());
    }
    std::reverse(gone.begin(), gone.end());
    std::vector<ObjectUID> list = gone;
    grid.removeResources(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(grid.getResourceCount(), 40u - gone.size());
    EXPECT_FALSE(grid.inUpdate);
    for (ObjectUID uid : gone)
        EXPECT_EQ(grid.getResourceByUID(uid), nullptr);
    const auto& index = grid.getSearchMap();
    ASSERT_EQ(index.size(), grid.getResourceCount());
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LE(static_cast<int32_t>(grid.getBucketKey(grid.getResources()[index[i - 1]])),
                  static_cast<int32_t>(grid.getBucketKey(grid.getResources()[index[i]])));
}

TEST_F(ResourceGridVisitTest, afterRemovalsAndLaterAdditionsEachBucketVisitsExactlyItsSources) {
    // Sources in every bucket, several to a bucket; removals from many buckets at once, then
    // more sources, then removals again.
    std::vector<ObjectUID> uids;
    const auto addRound = [&](int count, float shift) {
        for (int i = 0; i < count; ++i)
            uids.push_back(add(1, std::fmod(static_cast<float>(i) * 13.7f + shift, 64.0f),
                               std::fmod(static_cast<float>(i) * 5.3f + shift, 64.0f))
                               ->getUID());
    };
    const auto removeEvery = [&](size_t step, size_t first) {
        std::vector<ObjectUID> gone;
        for (size_t i = first; i < uids.size(); i += step)
            gone.push_back(uids[i]);
        for (ObjectUID uid : gone)
            uids.erase(std::find(uids.begin(), uids.end(), uid));
        grid.removeResources(gone);
    };
    const auto expectEveryBucket = [&](const char* stage) {
        for (int by = 0; by < 8; ++by)
            for (int bx = 0; bx < 8; ++bx) {
                GridVisitRecorder recorder;
                grid.visitRect(static_cast<float>(bx * 8), static_cast<float>(by * 8),
                               static_cast<float>(bx * 8 + 7), static_cast<float>(by * 8 + 7), recorder);
                const std::set<GameResourceSource*> seen(recorder.seen.begin(), recorder.seen.end());
                EXPECT_EQ(seen.size(), recorder.seen.size()) << stage;
                EXPECT_EQ(seen, inBuckets(bx * 8, by * 8, bx * 8 + 7, by * 8 + 7))
                    << stage << " " << bx << " " << by;
            }
    };
    addRound(150, 0.5f);
    removeEvery(3, 1);
    expectEveryBucket("first removal");
    addRound(60, 2.25f);
    expectEveryBucket("additions");
    removeEvery(4, 0);
    expectEveryBucket("second removal");
    EXPECT_EQ(grid.getResourceCount(), uids.size());
}

// Sources added in bulk (ids rising, one added the single way in between, one removal) are
// visited in the order, and end in the search map, of the same sources added one by one.
TEST_F(ResourceGridVisitTest, bulkAdditionsVisitAndIndexAsAdditionsOneByOne) {
    ResourceVisitAllGrid single{64u, 8u, "Single"};
    std::srand(11);
    for (int i = 0; i < 40; ++i)
        add(1, static_cast<float>(std::rand() % 6400) * 0.01f,
            static_cast<float>(std::rand() % 6400) * 0.01f);
    for (const GameResourceSource& source : grid.getResources()) {
        GameResourceSource copy(source);
        single.addResource(copy);
    }
    const auto visits = [](const ResourceGridBase& g, float x0, float y0, float x1, float y1) {
        GridVisitRecorder recorder;
        g.visitRect(x0, y0, x1, y1, recorder);
        std::vector<ObjectUID> uids;
        for (const GameResourceSource* r : recorder.seen)
            uids.push_back(r->getUID());
        return uids;
    };
    // A visitor that skips sees the others in the same order; what it skips may still come
    // from the search map.
    const auto unskipped = [](const ResourceGridBase& g, float x0, float y0, float x1, float y1) {
        SkippingRecorder recorder;
        g.visitRect(x0, y0, x1, y1, recorder);
        std::vector<ObjectUID> uids;
        for (const GameResourceSource* r : recorder.seen)
            if (!SkippingRecorder::passedOver(r->getPos().x, r->getResourceClass()))
                uids.push_back(r->getUID());
        return uids;
    };
    const auto expectSame = [&](const char* stage) {
        for (const auto& [x0, y0, x1, y1] : std::vector<std::array<float, 4>>{
                 {0.0f, 0.0f, 63.0f, 63.0f}, {5.0f, 9.0f, 30.0f, 17.0f}, {-4.0f, 40.0f, 8.0f, 70.0f}}) {
            EXPECT_EQ(visits(grid, x0, y0, x1, y1), visits(single, x0, y0, x1, y1)) << stage;
            EXPECT_EQ(unskipped(grid, x0, y0, x1, y1), unskipped(single, x0, y0, x1, y1)) << stage;
        }
    };
    grid.beginBulk();
    {
        // Waiting sources that the visitor passes over are not visited at all.
        GameResourceSource skipped(configs.at(8), 0);
        skipped.setPos(40.0f, 40.0f);
        grid.addResource(skipped);
        single.addResource(skipped);
        SkippingRecorder recorder;
        grid.visitRect(33.0f, 33.0f, 47.0f, 47.0f, recorder);
        for (const GameResourceSource* r : recorder.seen)
            EXPECT_NE(r->getUID(), skipped.getUID());
    }
    GameResourceSource early(configs.at(2), 0);
    early.setPos(3.0f, 3.0f);
    for (int i = 0; i < 120; ++i) {
        GameResourceSource source(configs.at(i % 2 ? 8 : 1), 0);
        source.setPos(static_cast<float>(std::rand() % 6400) * 0.01f,
                      static_cast<float>(std::rand() % 6400) * 0.01f);
        if (i == 70) {
            // An id below the newest: it goes in the single way.
            grid.addResource(early);
            single.addResource(early);
        }
        grid.addResource(source);
        single.addResource(source);
        if (i % 10 == 0)
            expectSame("in bulk");
    }
    std::vector<ObjectUID> gone{grid.getResources()[5].getUID(), grid.getResources()[100].getUID()};
    std::vector<ObjectUID> alsoGone = gone;
    grid.removeResources(gone);
    single.removeResources(alsoGone);
    expectSame("after a removal");
    GameResourceSource late(configs.at(32), 0);
    late.setPos(60.0f, 1.0f);
    grid.addResource(late);
    single.addResource(late);
    grid.endBulk();
    expectSame("after the bulk");
    EXPECT_EQ(grid.getSearchMap(), single.getSearchMap());
    EXPECT_FALSE(grid.inUpdate);
}

} // namespace
