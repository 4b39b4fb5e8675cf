// What the terrain and grass passes compute before they draw: the radius ring's cells (cut,
// not stopping, when the index table is too small) and the grass blocks of each quality,
// pass and camera position.
#include <game/render/GrassBlocks.h>
#include <game/render/RadiusRing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace QNL;

TEST(RadiusRing, cellsLieWithinTwoOfTheCircleInsideTheCandidateSquare) {
    const struct {
        float cx, cy, r;
        int32_t n;
        size_t cells;
    } cases[] = {
        {10.0f, 10.0f, 0.0f, 64, 12},  // a small disc: centres closer than 2
        {1.0f, 1.0f, 3.0f, 64, 0},     // clipped at row and column 0 (count below)
        {14.0f, 14.0f, 3.0f, 16, 0},   // stops below N - 2
        {32.5f, 20.0f, 10.25f, 64, 0}, // an ordinary ring
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy) + " r " + std::to_string(c.r));
        std::vector<uint32_t> cells;
        EXPECT_TRUE(buildRadiusRing(c.cx, c.cy, c.r, c.n, cells));
        if (c.cells) {
            EXPECT_EQ(cells.size(), c.cells);
        }
        // Every cell is a ring cell of the square, in row order, and every ring cell is there.
        std::set<uint32_t> expected;
        for (int32_t y = 0; y < c.n - 2; ++y)
            for (int32_t x = 0; x < c.n - 2; ++x) {
                if (x < int32_t(c.cx - c.r - 2) || y < int32_t(c.cy - c.r - 2) || x >= int32_t(c.cx + c.r + 2) ||
                    y >= int32_t(c.cy + c.r + 2))
                    continue;
                const float d = std::hypot(x + 0.5f - c.cx, y + 0.5f - c.cy);
                if (std::fabs(d - c.r) < 2.0f)
                    expected.insert(uint32_t(x + y * c.n));
            }
        EXPECT_EQ(std::set<uint32_t>(cells.begin(), cells.end()), expected);
        EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
        for (uint32_t cell : cells) {
            EXPECT_LT(int32_t(cell % c.n), c.n - 2);
            EXPECT_LT(int32_t(cell / c.n), c.n - 2);
        }
    }
}

TEST(RadiusRing, aRingTooLargeForTheIndexTableIsCutToItsLastEntry) {
    std::vector<uint32_t> cells;
    // Wholly inside a 2048 land: about 4 * pi * r cells, far beyond the table at r = 400.
    EXPECT_FALSE(buildRadiusRing(1024.0f, 1024.0f, 400.0f, 2048, cells));
    EXPECT_EQ(cells.size(), radiusIndexCapacity - 1);
    std::vector<uint32_t> again;
    EXPECT_FALSE(buildRadiusRing(1024.0f, 1024.0f, 400.0f, 2048, again));
    EXPECT_EQ(cells, again);
    for (uint32_t cell : cells) {
        const float d = std::hypot(float(cell % 2048) + 0.5f - 1024.0f, float(cell / 2048) + 0.5f - 1024.0f);
        EXPECT_LT(std::fabs(d - 400.0f), 2.0f);
    }
    // A centre or radius that is not a number marks nothing.
    EXPECT_TRUE(buildRadiusRing(10.0f, std::nanf(""), 3.0f, 64, cells));
    EXPECT_TRUE(cells.empty());
    EXPECT_TRUE(buildRadiusRing(10.0f, 10.0f, std::nanf(""), 64, cells));
    EXPECT_TRUE(cells.empty());
    // Nor does a circle whose square lies beyond what an integer holds, off the land.
    const float far[][3] = {{1e20f, 10.0f, 3.0f}, {10.0f, -1e20f, 3.0f}, {10.0f, 10.0f, -1e20f}, {10.0f, 10.0f, 1e20f}};
    for (const auto& circle : far) {
        EXPECT_TRUE(buildRadiusRing(circle[0], circle[1], circle[2], 64, cells));
        EXPECT_TRUE(cells.empty()) << circle[0] << "," << circle[1] << " r " << circle[2];
    }
    // A ring below the limit is whole.
    EXPECT_TRUE(buildRadiusRing(1024.0f, 1024.0f, 200.0f, 2048, cells));
    EXPECT_LT(cells.size(), radiusIndexCapacity - 1);
}

TEST(GrassBlocks, qualityAndPassChooseTheBlockSizes) {
    const struct {
        int32_t type;
        uint32_t pass, coarsest, finest;
    } cases[] = {{0, 0, 0, 0},  {0, 1, 0, 0},  {1, 0, 8, 8},  {1, 1, 8, 8},
                 {2, 0, 16, 8}, {2, 1, 16, 8}, {3, 0, 16, 8}, {3, 1, 16, 4}};
    for (const auto& c : cases) {
        uint32_t coarsest = 99, finest = 99;
        grassBlockSizes(c.type, c.pass, coarsest, finest);
        EXPECT_EQ(coarsest, c.coarsest) << c.type << " pass " << c.pass;
        EXPECT_EQ(finest, c.finest) << c.type << " pass " << c.pass;
    }
    const struct {
        float position;
        int32_t origin;
    } origins[] = {{0.0f, -128}, {15.9f, -128}, {16.0f, -112}, {300.2f, 160}, {-0.5f, -128}, {-1.0f, -144}};
    for (const auto& o : origins)
        EXPECT_EQ(grassWindowOrigin(o.position), o.origin) << o.position;
}

TEST(GrassBlocks, aCameraBeyondAnyLandHasNoBlocksAndItsWindowLiesOffTheLand) {
    // Where a script may send the camera: far beyond every land on either side, or to no number.
    Frustum everything;
    auto flat = [](int32_t, int32_t) { return GrassHeightRange{0.0f, 0.0f}; };
    auto all = [](uint32_t) { return true; };
    const float far[] = {1e20f, -1e20f, 3e9f, -3e9f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (float position : far) {
        SCOPED_TRACE(position);
        const int32_t origin = grassWindowOrigin(position);
        // The 256-cell window lies wholly before cell 0 or beyond the largest land.
        EXPECT_TRUE(origin <= -256 || origin >= 65536) << origin;
        for (const D3DXVECTOR3& eye : {D3DXVECTOR3(position, 10.0f, 100.0f), D3DXVECTOR3(100.0f, 10.0f, position)})
            EXPECT_TRUE(chooseGrassBlocks(eye, everything, 512, 16, 4, all, flat).empty());
    }
}

TEST(GrassBlocks, blocksReachSevenSizesStrictlyAndStopAtTheLandsEdges) {
    Frustum everything; // no planes: every sphere passes
    auto flat = [](int32_t, int32_t) { return GrassHeightRange{0.0f, 0.0f}; };
    auto all = [](uint32_t) { return true; };

    // Block (0, 0) of size 8 has its centre (4, 0, 4) exactly 56 = 7 sizes from the eye.
    const auto strict = chooseGrassBlocks(D3DXVECTOR3(60.0f, 0.0f, 4.0f), everything, 512, 8, 8, all, flat);
    auto has = [](const std::vector<GrassBlock>& blocks, int32_t x0, int32_t z0, uint32_t size) {
        return std::any_of(blocks.begin(), blocks.end(),
                           [&](const GrassBlock& b) { return b.x0 == x0 && b.z0 == z0 && b.size == size; });
    };
    EXPECT_FALSE(has(strict, 0, 0, 8));
    EXPECT_TRUE(has(strict, 8, 0, 8));
    for (const GrassBlock& b : strict) {
        EXPECT_GE(b.x0, 0);
        EXPECT_GE(b.z0, 0);
    }

    // High in the main pass: all three sizes, coarse first, rows then columns ascending.
    const D3DXVECTOR3 eye(200.0f, 10.0f, 300.0f);
    uint32_t coarsest, finest;
    grassBlockSizes(3, 1, coarsest, finest);
    const auto high = chooseGrassBlocks(eye, everything, 512, coarsest, finest, all, flat);
    ASSERT_FALSE(high.empty());
    for (size_t i = 1; i < high.size(); ++i) {
        const GrassBlock &a = high[i - 1], &b = high[i];
        EXPECT_TRUE(a.size > b.size || (a.size == b.size && (a.z0 < b.z0 || (a.z0 == b.z0 && a.x0 < b.x0))));
    }
    for (uint32_t size : {16u, 8u, 4u})
        EXPECT_TRUE(std::any_of(high.begin(), high.end(), [&](const GrassBlock& b) { return b.size == size; }));
    // Low: only the 8-cell renderer draws; a size without a renderer is skipped.
    grassBlockSizes(1, 1, coarsest, finest);
    for (const GrassBlock& b : chooseGrassBlocks(eye, everything, 512, coarsest, finest, all, flat))
        EXPECT_EQ(b.size, 8u);
    for (const GrassBlock& b :
         chooseGrassBlocks(eye, everything, 512, 16, 4, [](uint32_t size) { return size != 8; }, flat))
        EXPECT_NE(b.size, 8u);
    // Off draws nothing.
    grassBlockSizes(0, 1, coarsest, finest);
    EXPECT_TRUE(chooseGrassBlocks(eye, everything, 512, coarsest, finest, all, flat).empty());
    // A tall block's sphere reaches the eye's height: a block of 0..100 passes a frustum
    // whose floor plane is at y = 40, a flat block below it does not.
    Frustum above;
    above.planeCount = 1;
    above.planes[0] = D3DXPLANE(0.0f, 1.0f, 0.0f, -40.0f);
    auto tall = [](int32_t x0, int32_t) { return x0 == 192 ? GrassHeightRange{0.0f, 100.0f} : GrassHeightRange{0, 0}; };
    const auto culled = chooseGrassBlocks(eye, above, 512, 16, 16, all, tall);
    ASSERT_FALSE(culled.empty());
    for (const GrassBlock& b : culled)
        EXPECT_EQ(b.x0, 192);
}
