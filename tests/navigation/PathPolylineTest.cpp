// Polylines, quad-tree path requests whose result lies elsewhere, and the segment test of
// oriented building boxes.
#include "tests/navigation/WaysTestSupport.h"

#include "Navigation/OBB.h"
#include "Navigation/Path2d.h"
#include "Navigation/PathQuery.h"
#include "Navigation/PathQueryManager.h"
#include "Navigation/QuadTreeMapQueryManager.h"
#include "Navigation/QuadTreeOptimized.h"
#include "Navigation/QuadTreePath.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <vector>

using namespace QNL;
using waystest::cell;

namespace {

TEST(PathPolyline, clearedPolylineKeepsItsStorageAndMeasuresItsNextFill) {
    Path2d line;
    line.points = {D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(3.0f, 4.0f), D3DXVECTOR2(3.0f, 10.0f)};
    EXPECT_FLOAT_EQ(line.getPathLen(), 11.0f);
    const size_t capacity = line.points.capacity();
    line.clear();
    EXPECT_TRUE(line.points.empty());
    EXPECT_EQ(line.points.capacity(), capacity);
    EXPECT_EQ(line.length, 0.0f);
    EXPECT_EQ(line.getPathLen(), 0.0f);
    line.clear();
    line.points = {D3DXVECTOR2(1.0f, 1.0f), D3DXVECTOR2(1.0f, 3.0f)};
    EXPECT_FLOAT_EQ(line.getPathLen(), 2.0f);
    line.points = {D3DXVECTOR2(5.0f, 5.0f)};
    EXPECT_FLOAT_EQ(line.getPathLen(), 2.0f) << "the length is measured once per fill";
}

// A polyline that counts its clears, standing where a derived path puts its result.
class PolylineCountingPath : public Path2d {
public:
    void clear() override {
        ++clears;
        Path2d::clear();
    }
    int clears = 0;
};

class PathPolylineSearch : public waystest::WaysTreeTest {
protected:
    void TearDown() override {
        if (query)
            QuadTreeMapQueryManager::getInstance()->freeQuery(query);
        query = nullptr;
        WaysTreeTest::TearDown();
    }
    QuadTreePathQuery* query = nullptr;
};

TEST_F(PathPolylineSearch, searchFillsTheResultPolylineWhereverItPoints) {
    make(8, true);
    waystest::finish(*tree);
    query = QuadTreeMapQueryManager::getInstance()->getQuery();
    PolylineCountingPath elsewhere;
    elsewhere.points = {D3DXVECTOR2(9.0f, 9.0f)};
    QuadTreePath path(tree.get(), cell(0, 0), cell(0, 2), nullptr);
    path.result = &elsewhere;
    ASSERT_TRUE(path.findPath(query, false, 0.0f));
    EXPECT_EQ(elsewhere.clears, 1);
    EXPECT_TRUE(path.path.points.empty());
    ASSERT_EQ(elsewhere.points.size(), 3u);
    EXPECT_EQ(elsewhere.points.front(), cell(0, 2));
    EXPECT_EQ(elsewhere.points.back(), cell(0, 0));
    EXPECT_FLOAT_EQ(path.getLength(), 2.0f);
    EXPECT_EQ(query->openCount, 0u);
    EXPECT_EQ(query->closedCount, 0u);
}

TEST(PathPolyline, segmentsOverlapBoxesWhateverTheirLength) {
    const D3DXVECTOR3 centre(0, 0, 0), half(1, 1, 1);
    const struct {
        D3DXVECTOR3 a, b;
        bool overlaps;
    } cases[] = {
        {D3DXVECTOR3(0.5f, 0.5f, 0.5f), D3DXVECTOR3(0.5f, 0.5f, 0.5f), true},  // a point inside
        {D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(1, 1, 1), true},                    // a point on a corner
        {D3DXVECTOR3(1.01f, 0, 0), D3DXVECTOR3(1.01f, 0, 0), false},           // a point just outside
        {D3DXVECTOR3(1.2f, 0, 0), D3DXVECTOR3(0.9f, 0, 0), true},              // short, one end inside
        {D3DXVECTOR3(1.05f, 0, 0), D3DXVECTOR3(1.3f, 0, 0), false},            // short, just outside
        {D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(30, 0, 0), false},                  // long, beyond a face
        {D3DXVECTOR3(-30, 0, 0), D3DXVECTOR3(30, 0, 0), true},                 // long, through
        {D3DXVECTOR3(-3, 5.5f, 0), D3DXVECTOR3(5.5f, -3, 0), false},           // past a corner
        {D3DXVECTOR3(-2, 2, 0), D3DXVECTOR3(2, -2, 0), true},                  // across a diagonal
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentOverlapsBox(c.a, c.b, centre, half), c.overlaps)
            << c.a.x << "," << c.a.y << "," << c.a.z << " - " << c.b.x << "," << c.b.y << "," << c.b.z;
}

// A building box turned a quarter: 4 wide along -z, 3 high, 6 long along x, centred at
// (10, 2, 20); on the map it spans x 7..13, y 0.5..3.5, z 18..22.
OBB polylineTurnedBox() {
    OBB box;
    box.centre = D3DXVECTOR3(10.0f, 2.0f, 20.0f);
    box.halfSize = D3DXVECTOR3(2.0f, 1.5f, 3.0f);
    box.axisX = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    box.axisY = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    box.axisZ = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    return box;
}

TEST(PathPolyline, boxTransformMapsBoxCornersToTheMap) {
    const OBB box = polylineTurnedBox();
    const glm::mat4 toMap = box.getTransform();
    const glm::mat4 toBox = box.getInverseTransform();
    const struct {
        glm::vec4 inBox, onMap;
    } cases[] = {
        {glm::vec4(0, 0, 0, 1), glm::vec4(7.0f, 0.5f, 22.0f, 1)},
        {glm::vec4(4, 3, 6, 1), glm::vec4(13.0f, 3.5f, 18.0f, 1)},
        {glm::vec4(2, 1.5f, 3, 1), glm::vec4(10.0f, 2.0f, 20.0f, 1)},
        {glm::vec4(4, 0, 0, 1), glm::vec4(7.0f, 0.5f, 18.0f, 1)},
    };
    for (const auto& c : cases) {
        const glm::vec4 m = toMap * c.inBox, b = toBox * c.onMap;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(m[i], c.onMap[i], 1e-5f) << i;
            EXPECT_NEAR(b[i], c.inBox[i], 1e-5f) << i;
        }
    }
}

TEST(PathPolyline, segmentsCrossTurnedBuildingBoxes) {
    const OBB box = polylineTurnedBox();
    const struct {
        D3DXVECTOR3 a, b;
        bool crosses;
        const char* what;
    } cases[] = {
        {D3DXVECTOR3(9, 2, 19), D3DXVECTOR3(11, 2, 21), true, "wholly inside"},
        {D3DXVECTOR3(14, 2, 17), D3DXVECTOR3(15, 2, 23), false, "both ends beyond one face"},
        {D3DXVECTOR3(0, 2, 20), D3DXVECTOR3(30, 2, 20), true, "straight through"},
        {D3DXVECTOR3(12.9f, 2, 20), D3DXVECTOR3(13.2f, 2, 20), true, "short, one end inside"},
        {D3DXVECTOR3(13.1f, 2, 20), D3DXVECTOR3(13.3f, 2, 20), false, "short, just beyond the face"},
        {D3DXVECTOR3(10, 2, 28), D3DXVECTOR3(20, 2, 18), false, "past a corner"},
        {D3DXVECTOR3(10, 4, 19), D3DXVECTOR3(10, 5, 21), false, "above the roof"},
        {D3DXVECTOR3(10, 10, 20), D3DXVECTOR3(10, -10, 20), true, "down through the roof"},
        {D3DXVECTOR3(7, 0.5f, 22), D3DXVECTOR3(5, 0.5f, 22), true, "touching a corner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.intersectsSegment(c.a, c.b), c.crosses) << c.what;

    OBB flat = box;
    flat.axisX = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(flat.intersectsSegment(D3DXVECTOR3(9, 2, 19), D3DXVECTOR3(11, 2, 21)))
        << "a box without a volume frame is crossed by nothing";
}

} // namespace
