// The raid's landing tests on a small land: the walk to the first land point and its step
// limit, and the open water behind a ship's place.
#include "game/map/GameMap.h"
#include "game/save/Landing.h"
#include "tests/support/LandscapeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QNL;

namespace landing_test {

// A 64 land: sea (-1) west of x = 40, land (2) from there on, and a shallow (-0.1) at (5, 40).
class LandingTest : public ::testing::Test {
protected:
    LandingTest() {
        std::vector<float> heights(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                heights[static_cast<size_t>(y) * 64 + x] = x >= 40 ? 2.0f : -1.0f;
        heights[40 * 64 + 5] = -0.1f;
        testsupport::setLandHeights(64, heights);
    }
    ~LandingTest() override { GameMap::destroyInstance(); }
};

TEST_F(LandingTest, theWalkStopsAtTheFirstLandWithinItsSteps) {
    const D3DXVECTOR2 untouched(-7.0f, -7.0f);
    const struct {
        D3DXVECTOR2 start, direction;
        float maxSteps;
        bool found;
        D3DXVECTOR2 landing;
    } cases[] = {
        {{50.0f, 10.0f}, {1.0f, 0.0f}, 0.0f, true, {50.0f, 10.0f}},  // on land at once
        {{10.0f, 10.0f}, {1.0f, 0.0f}, 0.5f, false, untouched},      // below 1: the start only
        {{30.0f, 10.0f}, {1.0f, 0.0f}, 10.0f, true, {40.0f, 10.0f}}, // ten steps to the coast
        {{30.0f, 10.0f}, {1.0f, 0.0f}, 9.5f, false, untouched},
        {{30.0f, 10.0f}, {-1.0f, 0.0f}, 100.0f, false, untouched},   // out to sea and off the map
    };
    for (const auto& c : cases) {
        D3DXVECTOR2 landing = untouched;
        EXPECT_EQ(findLandAlongRay(landing, c.maxSteps, c.start.x, c.start.y, c.direction.x, c.direction.y), c.found)
            << c.start.x << " " << c.maxSteps;
        EXPECT_EQ(landing.x, c.landing.x) << c.start.x << " " << c.maxSteps;
        EXPECT_EQ(landing.y, c.landing.y) << c.start.x << " " << c.maxSteps;
    }
}

TEST_F(LandingTest, openWaterNeedsEverySampleBehindTheShipDeep) {
    const struct {
        D3DXVECTOR2 from, to;
        bool open;
    } cases[] = {
        {{-100.0f, 20.0f}, {5.0f, 20.0f}, true},   // partly off the map: -10 there is deep
        {{-100.0f, 40.0f}, {5.0f, 40.0f}, false},  // one shallow sample of the 376
        {{100.0f, 20.0f}, {45.0f, 20.0f}, false},  // land behind
        {{10.0f, -100.0f}, {10.0f, 10.0f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOpenWaterBehind(c.from.x, c.from.y, c.to.x, c.to.y), c.open) << c.to.x << ", " << c.to.y;
}

} // namespace landing_test
