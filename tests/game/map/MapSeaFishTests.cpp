// The sea fish: legs of 2 seconds whose remainder carries over, the eased position, and the
// instances of the window around the camera taken from the map's fish bits (even cells only,
// clipped to the map, one fish motion per 128 cells, a fixed depth per cell).
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/scene/Camera.h>
#include <game/render/SeaFishRender.h>

#include <cstring>
#include <limits>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapSeaFishTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }

    // A 256 land of sea (every cell has fish) but for a dry block of cells.
    void seaWithIsland(int x0, int z0, int x1, int z1) {
        testsupport::setLandHeights(256, {});
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), -2.0f);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                heights[static_cast<size_t>(x) + static_cast<size_t>(z) * 256] = 3.0f;
        map().calcFishBits();
    }

    static float half(uint16_t bits) {
        const uint32_t sign = (bits & 0x8000u) << 16, exponent = (bits >> 10) & 0x1F, mantissa = bits & 0x3FF;
        uint32_t out = sign;
        if (exponent != 0)
            out |= ((exponent + 112) << 23) | (mantissa << 13);
        float value;
        std::memcpy(&value, &out, 4);
        return value;
    }

    SeaFishRender fish;
};

TEST_F(MapSeaFishTest, aPhasePastOneStartsANewLegAndKeepsTheRemainder) {
    SeaFish& one = fish.getFish(7);
    one.phase = 0.9f;
    const D3DXVECTOR3 target = one.to;
    fish.update(600);
    EXPECT_NEAR(one.phase, 0.2f, 1e-5f);
    EXPECT_EQ(one.from, target);
    // Eased: at t = 0.2, e = 1.8 x 0.8 / 2 of the start remains.
    const float e = 0.72f;
    EXPECT_NEAR(one.position.x, one.from.x * e + one.to.x * (1 - e), 1e-5f);
    EXPECT_NEAR(one.position.z, one.from.z * e + one.to.z * (1 - e), 1e-5f);
    EXPECT_EQ(one.position.y, 0.0f);
    const D3DXVECTOR3 kept = one.position;
    fish.update(0);
    EXPECT_EQ(one.position, kept);
    EXPECT_TRUE(fish.isDirty());
    for (size_t i = 0; i < SeaFishRender::fishCount; ++i) {
        const SeaFish& f = fish.getFish(i);
        ASSERT_GE(f.to.x, -2.0f);
        ASSERT_LT(f.to.x, 2.0f);
        ASSERT_GE(f.phase, 0.0f);
        ASSERT_LT(f.phase, 1.0f);
    }
}

TEST_F(MapSeaFishTest, theWindowFollowsTheCameraCellMinus64) {
    Camera camera;
    camera.lookAt(D3DXVECTOR3(100.7f, 5.0f, 40.2f), D3DXVECTOR3(100.7f, 0.0f, 41.0f), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(fish.windowX, SeaFishRender::noWindow);
    fish.followCamera(camera);
    EXPECT_EQ(fish.windowX, 36);
    EXPECT_EQ(fish.windowZ, -24);
    // An eye beyond any map or not a number keeps the window.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const D3DXVECTOR3& eye : {D3DXVECTOR3(nan, 5.0f, 40.0f), D3DXVECTOR3(10.0f, 5.0f, 3.0e9f),
                                   D3DXVECTOR3(-1.0e30f, 5.0f, 10.0f)}) {
        SCOPED_TRACE(testing::Message() << eye.x << " " << eye.z);
        camera.eye = eye;
        fish.followCamera(camera);
        EXPECT_EQ(fish.windowX, 36);
        EXPECT_EQ(fish.windowZ, -24);
    }
}

TEST_F(MapSeaFishTest, instancesCoverTheEvenFishCellsOfTheClippedWindow) {
    seaWithIsland(0, 0, 255, 1);
    struct Case {
        int32_t windowX, windowZ;
        int32_t count;
    };
    // Rows 0 and 1 are dry. Low edges start at cell 0, odd origins round down to even cells,
    // the high edges stop two cells short of the map, an unset window shows nothing, and a
    // window of 65 x 65 even cells stops at 4096.
    const Case cases[] = {
        {-10, -10, 59 * 58}, {201, 200, 27 * 27}, {SeaFishRender::noWindow, SeaFishRender::noWindow, 0},
        {99, 51, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowX << " " << c.windowZ);
        fish.windowX = c.windowX;
        fish.windowZ = c.windowZ;
        fish.rebuildInstances(256);
        EXPECT_EQ(fish.getInstanceCount(), c.count);
    }
    // The first instance of the window at (201, 200) stands at cell (200, 200).
    fish.windowX = 201;
    fish.windowZ = 200;
    fish.rebuildInstances(256);
    const SeaFish& shown = fish.getFish((200 / 2) % 64 + 64 * ((200 / 2) % 64));
    const InstanceRecord& first = fish.getInstance(0);
    EXPECT_FLOAT_EQ(first.translation[0], 200.0f + shown.position.x);
    EXPECT_FLOAT_EQ(first.translation[2], 200.0f + shown.position.z);
    // v = ((200^2 + 200^2) / 4 + 400 / 2) mod 20 = 0.
    EXPECT_FLOAT_EQ(first.translation[1], -0.5f);
    EXPECT_FLOAT_EQ(first.one, 1.0f);
    EXPECT_NEAR(half(first.rows[0][0]), shown.direction.x, 1e-3f);
    EXPECT_NEAR(half(first.rows[0][2]), shown.direction.z, 1e-3f);
    EXPECT_NEAR(half(first.rows[2][0]), -shown.direction.z, 1e-3f);
    EXPECT_EQ(half(first.rows[1][1]), 1.0f);
    EXPECT_EQ(half(first.parameters[3]), 1.0f);
}

TEST_F(MapSeaFishTest, cellsShareAFishEvery128CellsAndKeepTheirDepth) {
    seaWithIsland(0, 0, 0, 0);
    fish.update(300);
    fish.windowX = 2;
    fish.windowZ = 6;
    fish.rebuildInstances(256);
    ASSERT_EQ(fish.getInstanceCount(), 64 * 64);
    // Cell (2, 6) leads this window, cell (130, 6) the window 128 cells further: same fish.
    const InstanceRecord near = fish.getInstance(0);
    fish.windowX = 130;
    fish.rebuildInstances(256);
    const InstanceRecord far = fish.getInstance(0);
    EXPECT_NEAR(far.translation[0] - 128.0f, near.translation[0], 1e-4f);
    EXPECT_NEAR(far.translation[2], near.translation[2], 1e-4f);
    // (2, 6): ((4 + 36) / 4 + 8 / 2) mod 20 = 14, depth -0.5 - 7.
    EXPECT_FLOAT_EQ(near.translation[1], -7.5f);
    fish.update(1000);
    fish.windowX = 2;
    fish.rebuildInstances(256);
    EXPECT_FLOAT_EQ(fish.getInstance(0).translation[1], -7.5f);
}

} // namespace
