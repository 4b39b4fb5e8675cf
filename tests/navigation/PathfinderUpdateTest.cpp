// The path finder's update: the zone it rebuilds, the rectangles and steps it reports, the
// building geometry it applies, the settings it reads, and the building state that keeps
// queries and setters out while it runs.
#include "Navigation/MapQuadTree.h"
#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

using namespace QNL;

namespace {

// Settings that record the navigation's calls and hand out chosen building geometry.
class PathUpdateInfo : public PathfinderInfoBase {
public:
    void onRectChanged(const D3DXVECTOR2& min, const D3DXVECTOR2& max) override {
        ++changes;
        changedMin = min;
        changedMax = max;
        if (onChanged)
            onChanged();
    }
    void getCollisionGeometry(const D3DXVECTOR2& min, const D3DXVECTOR2& max, std::vector<CollisionSegment>& s,
                              std::vector<D3DXVECTOR2>& p) override {
        geometryMin = min;
        geometryMax = max;
        segmentsReserved = s.capacity();
        pointsReserved = p.capacity();
        s.insert(s.end(), segments.begin(), segments.end());
        p.insert(p.end(), points.begin(), points.end());
        if (onGeometry)
            onGeometry();
    }

    std::vector<CollisionSegment> segments;
    std::vector<D3DXVECTOR2> points;
    std::function<void()> onGeometry, onChanged;
    int changes = 0;
    D3DXVECTOR2 changedMin, changedMax, geometryMin, geometryMax;
    size_t segmentsReserved = 0, pointsReserved = 0;
};

void pathUpdateExpectRect(const QuadRect& r, float minX, float minY, float maxX, float maxY) {
    EXPECT_FLOAT_EQ(r.minX, minX);
    EXPECT_FLOAT_EQ(r.minY, minY);
    EXPECT_FLOAT_EQ(r.maxX, maxX);
    EXPECT_FLOAT_EQ(r.maxY, maxY);
}

class PathfinderUpdate : public ::testing::Test {
protected:
    // A 63 x 63 grid (a tree of 64), every cell passable ground, built.
    void SetUp() override {
        info.islandSquareMin = 0.0f;
        pathfinder.reset(new PathfindingA(&info, 63, 63));
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 63; ++x)
                pathfinder->setPassability(x, y, true);
        pathfinder->build();
        info.changes = 0;
    }
    void TearDown() override { pathfinder.reset(); }

    const QuadTreeOptimized* leafAt(float x, float y) const {
        return pathfinder->getQuadTree()->findQuad(D3DXVECTOR2(x, y));
    }

    PathUpdateInfo info;
    std::unique_ptr<PathfindingA> pathfinder;
};

TEST_F(PathfinderUpdate, oneCellRebuildsItsZoneWidenedByThreeCellsOnce) {
    pathfinder->setPassability(10, 20, false);
    EXPECT_TRUE(pathfinder->update());
    const NavigationErrorInfo& e = navigationErrorInfo;
    pathUpdateExpectRect(e.updateRects[NavigationErrorInfo::rectStrong], 7, 17, 14, 24);
    pathUpdateExpectRect(e.updateRects[NavigationErrorInfo::rectStrongL], 7.1f, 17.1f, 13.9f, 23.9f);
    const QuadRect& smooth = e.updateRects[NavigationErrorInfo::rectSmooth];
    EXPECT_LE(smooth.minX, 7.0f);
    EXPECT_GE(smooth.maxX, 14.0f);
    EXPECT_EQ(smooth.minX, std::floor(smooth.minX));
    EXPECT_EQ(smooth.maxY, std::ceil(smooth.maxY));
    EXPECT_EQ(e.updateStatus, 14);
    EXPECT_FALSE(g_pathfinderBuildingState.load());
    EXPECT_EQ(info.changes, 1);
    EXPECT_FLOAT_EQ(info.changedMin.x, 7);
    EXPECT_FLOAT_EQ(info.changedMin.y, 17);
    EXPECT_FLOAT_EQ(info.changedMax.x, 14);
    EXPECT_FLOAT_EQ(info.changedMax.y, 24);
    // Geometry is asked for one cell around the zone, into reserved lists.
    EXPECT_FLOAT_EQ(info.geometryMin.x, 6);
    EXPECT_FLOAT_EQ(info.geometryMin.y, 16);
    EXPECT_FLOAT_EQ(info.geometryMax.x, 15);
    EXPECT_FLOAT_EQ(info.geometryMax.y, 25);
    EXPECT_GE(info.segmentsReserved, 500u);
    EXPECT_GE(info.pointsReserved, 1000u);

    EXPECT_EQ(leafAt(10.5f, 20.5f), nullptr);
    ASSERT_NE(leafAt(9.5f, 20.5f), nullptr);
    ASSERT_NE(leafAt(40.5f, 40.5f), nullptr);
    EXPECT_EQ(leafAt(9.5f, 20.5f)->island, leafAt(40.5f, 40.5f)->island);

    EXPECT_FALSE(pathfinder->update());
    EXPECT_EQ(info.changes, 1);
}

TEST_F(PathfinderUpdate, aWallSplitsTheIslandAndItsRemovalJoinsItAgain) {
    for (int y = 0; y < 63; ++y)
        pathfinder->setPassability(30, y, false);
    ASSERT_TRUE(pathfinder->update());
    const QuadTreeOptimized* left = leafAt(5.5f, 5.5f);
    const QuadTreeOptimized* right = leafAt(50.5f, 50.5f);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left->island, right->island);
    EXPECT_EQ(leafAt(30.5f, 12.5f), nullptr);

    pathfinder->setPassability(30, 12, true);
    ASSERT_TRUE(pathfinder->update());
    ASSERT_NE(leafAt(30.5f, 12.5f), nullptr);
    EXPECT_EQ(leafAt(5.5f, 5.5f)->island, leafAt(50.5f, 50.5f)->island);
}

TEST_F(PathfinderUpdate, cellsOutsideTheGridAreBlockedGroundAndNothingIsClamped) {
    pathfinder->setPassability(0, 0, false);
    pathfinder->setPassability(70, -5, true); // outside: only widens the zone
    EXPECT_TRUE(pathfinder->update());
    pathUpdateExpectRect(navigationErrorInfo.updateRects[NavigationErrorInfo::rectStrong], -3, -8, 74, 4);
    EXPECT_EQ(leafAt(0.5f, 0.5f), nullptr);
    EXPECT_NE(leafAt(1.5f, 0.5f), nullptr);
    // The tree's extra column and row stay blocked.
    EXPECT_EQ(leafAt(63.5f, 1.5f), nullptr);
    EXPECT_EQ(leafAt(1.5f, 63.5f), nullptr);
    EXPECT_NE(leafAt(62.5f, 1.5f), nullptr);
}

TEST_F(PathfinderUpdate, aCellFarBeyondTheGridWidensTheZoneButOnlyTheTreesCellsAreVisited) {
    struct Far {
        int32_t x, y;
    };
    const Far corners[] = {
        {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {1 << 20, 1 << 20}};
    for (const Far& far : corners) {
        SCOPED_TRACE(testing::Message() << far.x << ", " << far.y);
        for (const bool passable : {false, true}) {
            pathfinder->setPassability(10, 10, passable);
            pathfinder->setCellType(far.x, far.y, PathfindingA::cellRoad);
            ASSERT_TRUE(pathfinder->update());
            EXPECT_EQ(leafAt(10.5f, 10.5f) != nullptr, passable);
            EXPECT_NE(leafAt(11.5f, 10.5f), nullptr);
            EXPECT_EQ(pathfinder->getCellType(10, 10), PathfindingA::cellFree);
            // The zone is reported as recorded, widened by three cells.
            const QuadRect& strong = navigationErrorInfo.updateRects[NavigationErrorInfo::rectStrong];
            pathUpdateExpectRect(strong, static_cast<float>(std::min<int64_t>(far.x, 10) - 3),
                                 static_cast<float>(std::min<int64_t>(far.y, 10) - 3),
                                 static_cast<float>(std::max<int64_t>(far.x, 10) + 4),
                                 static_cast<float>(std::max<int64_t>(far.y, 10) + 4));
            EXPECT_EQ(navigationErrorInfo.updateStatus, 14);
        }
    }
}

TEST_F(PathfinderUpdate, cellTypesReachTheLeavesAndBuildingCellsGetHalfCells) {
    pathfinder->setCellType(20, 20, PathfindingA::cellRoad);
    pathfinder->setCellType(21, 20, PathfindingA::cellStoneRoad);
    pathfinder->setCellType(30, 30, PathfindingA::cellBuilding);
    pathfinder->setPassability(30, 30, false);
    pathfinder->setCellType(31, 30, PathfindingA::cellBuilding);
    ASSERT_TRUE(pathfinder->update());
    ASSERT_NE(leafAt(20.5f, 20.5f), nullptr);
    EXPECT_EQ(leafAt(20.5f, 20.5f)->cellType, PathfindingA::cellRoad);
    EXPECT_EQ(leafAt(21.5f, 20.5f)->cellType, PathfindingA::cellStoneRoad);
    EXPECT_EQ(leafAt(30.5f, 30.5f), nullptr);
    const QuadTreeOptimized* building = leafAt(31.2f, 30.2f);
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->cellType, PathfindingA::cellBuilding);
    EXPECT_EQ(leafAt(22.5f, 20.5f)->cellType, PathfindingA::cellFree);
}

TEST_F(PathfinderUpdate, buildingPointsOpenHalfCellsAndSegmentsCutLeaves) {
    // A blocked building cell keeps its leaf marked until the merge; a point opens one half.
    pathfinder->setCellType(10, 10, PathfindingA::cellBuilding);
    pathfinder->setPassability(10, 10, false);
    info.points = {D3DXVECTOR2(10.2f, 10.7f)};
    info.segments = {CollisionSegment{D3DXVECTOR2(40.2f, 40.5f), D3DXVECTOR2(40.8f, 40.5f)}};
    pathfinder->setCellType(37, 37, 41, 41);
    ASSERT_TRUE(pathfinder->update());
    EXPECT_NE(leafAt(10.2f, 10.7f), nullptr);
    EXPECT_EQ(leafAt(10.7f, 10.2f), nullptr);
    EXPECT_EQ(leafAt(40.5f, 40.5f), nullptr);
    const QuadRect& smooth = navigationErrorInfo.updateRects[NavigationErrorInfo::rectSmooth];
    EXPECT_LE(smooth.minX, 7.0f);
    EXPECT_GE(smooth.maxX, 45.0f);
}

// Every leaf of the live tree under node, with its neighbours.
void pathUpdateLeaves(QuadTree* node, std::vector<QuadTree*>& out) {
    if (!node->haveChilds()) {
        out.push_back(node);
        return;
    }
    for (QuadTree* child : node->childs)
        if (child)
            pathUpdateLeaves(child, out);
}

TEST(PathfinderUpdateOneLeaf, aChangeToALandThatIsOneLeafTakesEveryCellAgain) {
    // A land all under water: its tree is the root alone. A landing square is opened, with a
    // walled pocket of one cell beside it, smaller than the islands kept.
    PathUpdateInfo info;
    info.islandSquareMin = 2.0f;
    std::unique_ptr<PathfindingA> pathfinder(new PathfindingA(&info, 63, 63));
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 63; ++x)
            pathfinder->setPassability(x, y, false);
    pathfinder->build();
    const MapQuadTree* tree = pathfinder->getQuadTree();
    ASSERT_FALSE(tree->root->haveChilds());
    for (int y = 21; y <= 41; ++y)
        for (int x = 21; x <= 42; ++x)
            pathfinder->setPassability(x, y, true);
    pathfinder->setPassability(44, 30, true);
    ASSERT_TRUE(pathfinder->update());
    const auto leafAt = [tree](float x, float y) { return tree->findQuad(D3DXVECTOR2(x, y)); };
    // The water around stays blocked, the landing is one island, the pocket is left out.
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(20.5f, 20.5f), D3DXVECTOR2(2.5f, 2.5f), D3DXVECTOR2(60.5f, 60.5f),
                                 D3DXVECTOR2(43.5f, 30.5f), D3DXVECTOR2(44.5f, 30.5f)})
        EXPECT_EQ(leafAt(p.x, p.y), nullptr) << p.x << "," << p.y;
    ASSERT_NE(leafAt(21.5f, 21.5f), nullptr);
    ASSERT_NE(leafAt(42.5f, 41.5f), nullptr);
    EXPECT_EQ(leafAt(42.5f, 41.5f)->island, leafAt(21.5f, 21.5f)->island);
    // Every leaf knows its neighbours both ways.
    std::vector<QuadTree*> leaves;
    pathUpdateLeaves(tree->root, leaves);
    for (QuadTree* leaf : leaves)
        for (QuadTree* other : leaf->neighbors)
            EXPECT_NE(std::find(other->neighbors.begin(), other->neighbors.end(), leaf), other->neighbors.end())
                << leaf->rect.minX << "," << leaf->rect.minY << " -> " << other->rect.minX << "," << other->rect.minY;
    // A later change of one cell keeps the landing whole.
    pathfinder->setPassability(30, 30, false);
    ASSERT_TRUE(pathfinder->update());
    EXPECT_EQ(leafAt(30.5f, 30.5f), nullptr);
    EXPECT_EQ(leafAt(42.5f, 41.5f)->island, leafAt(21.5f, 21.5f)->island);
}

TEST_F(PathfinderUpdate, aCellRecordedAfterTheBuildingStateWentDownWaitsForTheNextUpdate) {
    pathfinder->setPassability(10, 10, false);
    info.onChanged = [this] {
        info.onChanged = nullptr;
        pathfinder->setPassability(50, 50, false);
    };
    ASSERT_TRUE(pathfinder->update());
    EXPECT_EQ(leafAt(10.5f, 10.5f), nullptr);
    EXPECT_NE(leafAt(50.5f, 50.5f), nullptr);
    EXPECT_TRUE(pathfinder->update());
    EXPECT_EQ(leafAt(50.5f, 50.5f), nullptr);
    EXPECT_FALSE(pathfinder->update());
}

TEST(PathfinderUpdateSettings, withoutSettingsIslandsUnderAHundredCellsAreLeftOut) {
    // A 31 x 31 grid with a walled pocket of 3 x 3 cells in one corner.
    std::unique_ptr<PathfindingA> pathfinder(new PathfindingA(nullptr, 31, 31));
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            pathfinder->setPassability(x, y, !((x == 3 && y <= 3) || (y == 3 && x <= 3)));
    pathfinder->build();
    const MapQuadTree* tree = pathfinder->getQuadTree();
    EXPECT_EQ(tree->findQuad(D3DXVECTOR2(1.5f, 1.5f)), nullptr);
    EXPECT_NE(tree->findQuad(D3DXVECTOR2(10.5f, 10.5f)), nullptr);
}

TEST(PathfinderUpdateStop, queriesAndSettersDuringTheUpdateStopTheProgram) {
    const struct {
        const char* name;
        std::function<void(PathfindingA&)> during;
    } cases[] = {
        {"query", [](PathfindingA& p) { p.getQuadTree()->findQuad(D3DXVECTOR2(1.5f, 1.5f)); }},
        {"setter", [](PathfindingA& p) { p.setPassability(2, 2, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STOPS_LOGGING(
            {
                PathUpdateInfo stopInfo;
                PathfindingA pathfinder(&stopInfo, 15, 15);
                pathfinder.setPassability(0, 0, true);
                pathfinder.build();
                pathfinder.setPassability(5, 5, false);
                stopInfo.onGeometry = [&] { c.during(pathfinder); };
                pathfinder.update();
            },
            "ERROR! Pathfinder have building state");
    }
}

TEST(PathfinderUpdateStop, aGuardedQueryWhileTheBuildingStateIsSetStops) {
    EXPECT_STOPS_LOGGING(
        {
            PathfindingA pathfinder(nullptr, 15, 15);
            pathfinder.setPassability(0, 0, true);
            pathfinder.build();
            const QuadTreeOptimized* root = pathfinder.getQuadTree()->optimizedRoot;
            g_pathfinderBuildingState.store(true);
            root->findQuadChecked(D3DXVECTOR2(1.5f, 1.5f));
        },
        "ERROR! Pathfinder have building state");
}

} // namespace
