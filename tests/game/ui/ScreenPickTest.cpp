// The landscape under a ray: straight down, over the map's east and south edges, over water,
// beyond the pick distance, and distances too long to march or no number.
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/LandscapePick.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QNL;

namespace screenpicktest {

constexpr uint16_t landSize = 32;

// Flat ground at height 2 with a lake 3 deep over the grid points 4 to 8 in both directions.
class ScreenPickTest : public ::testing::Test {
protected:
    ScreenPickTest() : landscape(landSize, 0, 0) {
        std::vector<float>& heights = landscape.getHeightMap().getHeights();
        heights.assign(static_cast<size_t>(landSize) * landSize, 2.0f);
        for (int z = 4; z <= 8; ++z)
            for (int x = 4; x <= 8; ++x)
                heights[static_cast<size_t>(x + z * landSize)] = -3.0f;
    }
    Landscape landscape;
};

D3DXVECTOR3 unitVector(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return D3DXVECTOR3(x / length, y / length, z / length);
}


TEST_F(ScreenPickTest, raysFindTheGroundOrLeaveThePointAlone) {
    const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);
    const struct {
        const char* name;
        D3DXVECTOR3 origin, direction;
        float distance;
        bool hit;
        D3DXVECTOR3 point;
    } cases[] = {
        {"straight down", {10.5f, 50.0f, 10.25f}, down, 1000.0f, true, {10.5f, 2.0f, 10.25f}},
        {"slanted", {2.5f, 12.0f, 5.5f}, unitVector(1, -1, 0), 1000.0f, true, {12.5f, 2.0f, 5.5f}},
        {"over the lake the water surface", {6.5f, 10.0f, 6.5f}, down, 1000.0f, true, {6.5f, 0.0f, 6.5f}},
        {"over the last column", {landSize - 0.5f, 10.0f, 5.5f}, down, 1000.0f, false, {}},
        {"over the last row", {10.5f, 10.0f, landSize - 0.5f}, down, 1000.0f, false, {}},
        {"east of the map", {landSize + 0.5f, 10.0f, 5.5f}, down, 1000.0f, false, {}},
        {"leaving the map eastwards", {landSize - 3.0f, 10.0f, 5.5f}, unitVector(1, 0.1f, 0), 1000.0f, false, {}},
        {"west of the map", {-1.5f, 10.0f, 5.5f}, down, 1000.0f, false, {}},
        {"farther than the distance", {10.5f, 2000.0f, 10.5f}, down, 1000.0f, false, {}},
        {"negative distance", {10.5f, 10.0f, 10.5f}, down, -5.0f, false, {}},
        {"straight down a hundred million far", {10.5f, 50.0f, 10.25f}, down, 1e8f, true, {10.5f, 2.0f, 10.25f}},
        {"slanted past four billion", {2.5f, 12.0f, 5.5f}, unitVector(1, -1, 0), 1e10f, true, {12.5f, 2.0f, 5.5f}},
        {"leaving the map past four billion", {landSize - 3.0f, 10.0f, 5.5f}, unitVector(1, 0.1f, 0), 1e10f, false, {}},
        {"endless distance", {10.5f, 10.0f, 10.5f}, down, INFINITY, false, {}},
        {"distance no number", {10.5f, 10.0f, 10.5f}, down, NAN, false, {}},
        {"origin no number", {NAN, 10.0f, 10.5f}, down, 1000.0f, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXVECTOR3 point(-99.0f, -99.0f, -99.0f);
        ASSERT_EQ(pickLandscapeAlongRay(point, &landscape, c.origin, c.direction, c.distance), c.hit);
        const D3DXVECTOR3 expected = c.hit ? c.point : D3DXVECTOR3(-99.0f, -99.0f, -99.0f);
        EXPECT_NEAR(point.x, expected.x, 1e-3f);
        EXPECT_NEAR(point.y, expected.y, 1e-3f);
        EXPECT_NEAR(point.z, expected.z, 1e-3f);
    }
}

TEST_F(ScreenPickTest, theMapsRayTestSeesTheLakeBottom) {
    D3DXVECTOR3 point;
    ASSERT_TRUE(intersectLandscapeSegment(point, &landscape, D3DXVECTOR3(6.5f, 10.0f, 6.5f),
                                          D3DXVECTOR3(0.0f, -1.0f, 0.0f), 100.0f));
    EXPECT_FLOAT_EQ(point.y, -3.0f);
    EXPECT_FALSE(pickLandscapeAlongRay(point, nullptr, D3DXVECTOR3(6.5f, 10.0f, 6.5f),
                                       D3DXVECTOR3(0.0f, -1.0f, 0.0f), 100.0f));
}

} // namespace screenpicktest
