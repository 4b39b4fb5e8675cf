// The height transforms over the level's height map: the median filters with their cache,
// window and terra offsets, the fixed heights, flattening, hill and ramp with the building
// protection, the border ring, the strength factor and the floor of -10.
#include "tests/game/terrain/TerrainPlaceTestSupport.h"

#include <game/terrain/HeightFlattenGroundTransform.h>
#include <game/terrain/HeightFlattenSlopeTransform.h>
#include <game/terrain/HeightHillTransform.h>
#include <game/terrain/HeightRampTransform.h>
#include <game/terrain/HeightTransform.h>
#include <game/terrain/HeightVerticalTransform.h>
#include <game/terrain/MedianBuildingAreaFilterTransformEx.h>

#include <memory>

using namespace QNL;
using namespace QNL::placetest;

namespace {

using HeighTransformTest = TerrainPlaceTest;

TEST_F(HeighTransformTest, medianTakesTheUpperMiddleOfContainedSamplesOnceAVertex) {
    // The contained vertices of cells 4..5 x 4..5 hold 1, 2, 3, 4; the window reaches beyond.
    setHeight(4, 4, 4.0f);
    setHeight(5, 4, 1.0f);
    setHeight(4, 5, 3.0f);
    setHeight(5, 5, 2.0f);
    std::unique_ptr<HeighTransform> median(new MedianAreaFilterTransform(placeRect(4, 4, 5, 5), 2));
    EXPECT_FLOAT_EQ(median->apply(4, 4, 4.0f), 3.0f);
    // The cache answers whatever the current height and the heights now are.
    setHeight(5, 4, 9.0f);
    EXPECT_FLOAT_EQ(median->apply(4, 4, -7.0f), 3.0f);
    // A fresh vertex sees the new height: 2, 3, 4, 9.
    EXPECT_FLOAT_EQ(median->apply(5, 5, 0.0f), 4.0f);
    // The border ring is changed too, and outside the map the samples read -10.
    MedianAreaFilterTransform edge(placeRect(-2, -2, 0, 0), 2);
    EXPECT_FLOAT_EQ(edge.apply(0, 0, 1.0f), -10.0f);
}

TEST_F(HeighTransformTest, buildingMedianSamplesOnlyCellsOfTheFootprint) {
    // A footprint of cells 2..4 x 2..2; the vertex row 3 above it is not in it.
    setHeight(2, 2, 5.0f);
    setHeight(3, 2, 6.0f);
    setHeight(4, 2, 7.0f);
    for (int32_t x = 0; x < land; ++x)
        setHeight(x, 3, 100.0f);
    MedianBuildingAreaFilterTransform median(BuildingArea::fromCells(2, 2, 4, 2), 2);
    EXPECT_EQ(median.rect.x0, 2);
    EXPECT_EQ(median.rect.x1, 4);
    EXPECT_FLOAT_EQ(median.apply(3, 3, 0.0f), 6.0f);
    EXPECT_TRUE(median.contains(4, 2));
    EXPECT_FALSE(median.contains(5, 2));
    EXPECT_TRUE(median.isOnBorder(2, 2));
    EXPECT_FALSE(median.isOnBorder(5, 2));
}

TEST_F(HeighTransformTest, terraOffsetsTurnWithTheBuilding) {
    // Cells 2..5 x 2..4: nc = 3 inner vertex columns, nr = 2 rows; all heights 1.
    const BuildingArea area = BuildingArea::fromCells(2, 2, 5, 4);
    const std::vector<float> offsets{1, 2, 3, 4, 5, 6};
    struct Case {
        float angle;
        std::vector<float> table;
    };
    const Case cases[] = {
        {0.0f, {1, 2, 3, 4, 5, 6}},
        // Read as 3 rows of 2: (r, c) = offsets[(nc - 1 - c) * nr + r].
        {1.5708f, {5, 3, 1, 6, 4, 2}},
        {3.14159f, {6, 5, 4, 3, 2, 1}},
        {-1.5708f, {2, 4, 6, 1, 3, 5}},
    };
    for (const Case& c : cases) {
        MedianBuildingAreaFilterTransformEx ex(area, 2, c.angle, offsets);
        EXPECT_EQ(ex.terraOffsets, c.table) << c.angle;
        // Row 0 is the top edge: vertex (3, 4) is (r 0, c 0), (5, 3) is (r 1, c 2).
        EXPECT_FLOAT_EQ(ex.apply(3, 4, 0.0f), 1.0f + c.table[0]) << c.angle;
        EXPECT_FLOAT_EQ(ex.apply(5, 3, 0.0f), 1.0f + c.table[5]) << c.angle;
        // Outside the inner vertices the median alone.
        EXPECT_FLOAT_EQ(ex.apply(2, 4, 0.0f), 1.0f) << c.angle;
        EXPECT_FLOAT_EQ(ex.apply(3, 2, 0.0f), 1.0f) << c.angle;
    }
    PLACE_EXPECT_STOP(MedianBuildingAreaFilterTransformEx(area, 2, 0.0f, {1, 2, 3}),
                      "Error: wrong terra offset");
}

TEST_F(HeighTransformTest, fixedHeightsKeepTheRingAndBuildingVertices) {
    const CellRect r = placeRect(3, 3, 6, 6);
    HeightTransform brush(r, -20.0f);
    HeightVerticalTransform raise(r, -20.0f, 1);
    EXPECT_EQ(brush.direction, 0);
    EXPECT_TRUE(brush.keepBuildingVertices);
    EXPECT_FLOAT_EQ(brush.apply(4, 4, 1.0f), -20.0f);
    EXPECT_FLOAT_EQ(raise.apply(4, 4, 1.0f), -10.0f);
    for (const auto& v :
         {std::make_pair(3, 4), std::make_pair(7, 4), std::make_pair(5, 3), std::make_pair(5, 7)}) {
        EXPECT_FLOAT_EQ(brush.apply(v.first, v.second, 1.5f), 1.5f) << v.first << "," << v.second;
        EXPECT_FLOAT_EQ(raise.apply(v.first, v.second, 1.5f), 1.5f) << v.first << "," << v.second;
    }
    // Cell (x - 1, y - 1) of vertex (5, 5) is a building: the vertex keeps its height; a
    // pavement cell protects as well, a road cell does not.
    setCell(4, 4, 16);
    EXPECT_FLOAT_EQ(brush.apply(5, 5, 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(raise.apply(5, 5, 1.5f), 1.5f);
    setCell(4, 4, 2);
    EXPECT_FLOAT_EQ(brush.apply(5, 5, 1.5f), -20.0f);
    setCell(5, 5, 64);
    EXPECT_FLOAT_EQ(brush.apply(5, 5, 1.5f), 1.5f);
}

TEST_F(HeighTransformTest, flatteningFollowsTheStrengthFactor) {
    // Vertices 2..5 x 2..5 (16 of them): one at 17, the rest 1: mean 2.
    setHeight(3, 3, 17.0f);
    const CellRect r = placeRect(2, 2, 4, 4);
    struct Case {
        float strength;
        float inner;
    };
    for (const Case c :
         {Case{10.0f, 2.0f}, Case{25.0f, 2.0f}, Case{5.0f, 9.5f}, Case{0.0f, 17.0f}, Case{-3.0f, 17.0f}}) {
        HeightFlattenGroundTransform ground(r, c.strength, 0);
        EXPECT_FLOAT_EQ(ground.meanHeight, 2.0f);
        EXPECT_FLOAT_EQ(ground.apply(3, 3, 17.0f), c.inner) << c.strength;
        EXPECT_FLOAT_EQ(ground.apply(5, 3, 17.0f), 17.0f) << c.strength;
    }
    // The mean counts vertices outside the map as -10 and the result stops at -10.
    HeightFlattenGroundTransform corner(placeRect(-1, -1, 0, 0), 10.0f, 0);
    EXPECT_FLOAT_EQ(corner.meanHeight, (4 * 1.0f + 5 * -10.0f) / 9.0f);
    HeightFlattenGroundTransform deep(placeRect(-3, -3, -2, -2), 5.0f, 0);
    EXPECT_FLOAT_EQ(deep.apply(-2, -2, -30.0f), -10.0f);
}

TEST_F(HeighTransformTest, slopeFlatteningReachesTheRingButKeepsTheCorners) {
    // Corners of cells 2..5 x 2..3 (vertices 2..6 x 2..4): 0, 4 on row 2, 8, 12 on row 4.
    setHeight(2, 2, 0.0f);
    setHeight(6, 2, 4.0f);
    setHeight(2, 4, 8.0f);
    setHeight(6, 4, 12.0f);
    HeightFlattenSlopeTransform slope(placeRect(2, 2, 5, 3), 10.0f, 0);
    for (const auto& v :
         {std::make_pair(2, 2), std::make_pair(6, 2), std::make_pair(2, 4), std::make_pair(6, 4)})
        EXPECT_FLOAT_EQ(slope.apply(v.first, v.second, height(v.first, v.second)), height(v.first, v.second));
    // A ring vertex and an inner one land on the plane.
    EXPECT_FLOAT_EQ(slope.apply(4, 2, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(slope.apply(3, 3, 1.0f), 5.0f);
    HeightFlattenSlopeTransform half(placeRect(2, 2, 5, 3), 5.0f, 0);
    EXPECT_FLOAT_EQ(half.apply(3, 3, 1.0f), 3.0f);
}

TEST_F(HeighTransformTest, hillIsAConeOverTheCentre) {
    // Cells 4..7: centre vertex (6, 6), R = 1.5.
    HeightHillTransform hill(placeRect(4, 4, 7, 7), 3.0f, 0);
    EXPECT_FLOAT_EQ(hill.apply(6, 6, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(hill.apply(6, 5, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(hill.apply(5, 5, 1.0f), 1.0f + (1.0f - std::sqrt(2.0f) / 1.5f) * 3.0f);
    EXPECT_FLOAT_EQ(hill.apply(4, 6, 1.0f), 1.0f);
    HeightHillTransform pit(placeRect(4, 4, 7, 7), -30.0f, 0);
    EXPECT_FLOAT_EQ(pit.apply(6, 6, 1.0f), -10.0f);
    setCell(5, 5, 64);
    EXPECT_FLOAT_EQ(hill.apply(6, 6, 1.0f), 1.0f);
}

TEST_F(HeighTransformTest, rampRunsBetweenTheFirstAndLastInnerLine) {
    // Heights rise by 1 a column and by 10 a row.
    for (int32_t y = 0; y < land; ++y)
        for (int32_t x = 0; x < land; ++x)
            setHeight(x, y, static_cast<float>(x + 10 * y));
    const CellRect r = placeRect(2, 2, 6, 6);
    // Inner vertex (4, 3) flattened onto a line between columns 2 and 6 (its own row) or rows 2
    // and 6 (its own column) keeps its height; a bumped vertex comes back onto it.
    setHeight(4, 3, 100.0f);
    struct Case {
        int32_t direction;
        float expected;
    };
    for (const Case c : {Case{0, 34.0f}, Case{2, 34.0f}, Case{1, 34.0f}, Case{3, 34.0f}}) {
        HeightRampTransform ramp(r, 10.0f, c.direction);
        EXPECT_FLOAT_EQ(ramp.apply(4, 3, 100.0f), c.expected) << c.direction;
    }
    // Along x the line ends at column 6 (the last inner one), not the ring: vertex (5, 4)
    // between A = H(2, 4) = 42 and B = H(6, 4) = 50 at u = 3/4.
    setHeight(6, 4, 50.0f);
    HeightRampTransform alongX(r, 10.0f, 0);
    EXPECT_FLOAT_EQ(alongX.apply(5, 4, 45.0f), 42.0f + 0.75f * 8.0f);
    HeightRampTransform alongY(r, 10.0f, 1);
    EXPECT_FLOAT_EQ(alongY.apply(5, 4, 45.0f), 45.0f);
    // Strength 0 leaves it; the ring and vertices off the rectangle keep current.
    HeightRampTransform weak(r, 0.0f, 0);
    EXPECT_FLOAT_EQ(weak.apply(4, 3, 100.0f), 100.0f);
    EXPECT_FLOAT_EQ(alongX.apply(7, 4, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(alongX.apply(9, 4, 3.0f), 3.0f);
}

} // namespace
