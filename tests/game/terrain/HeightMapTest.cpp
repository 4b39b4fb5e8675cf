// The height map's sampling, landing search, territory test, levelling and ray test.
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <game/terrain/HeightMap.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <memory>

using QNL::HeightMap;

namespace {

// A map of the size whose heights are given by f(x, y).
template <class F> std::unique_ptr<HeightMap> heightMapOf(uint32_t size, uint32_t code, F f) {
    auto map = std::make_unique<HeightMap>(size, code, 0);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            map->getHeights()[x + y * size] = f(static_cast<int>(x), static_cast<int>(y));
    return map;
}

// A round island of the radius around (cx, cy), 5 m high, in a sea 3 m deep.
std::unique_ptr<HeightMap> heightMapIsland(uint32_t size, uint32_t code, int cx, int cy, int radius) {
    return heightMapOf(size, code, [=](int x, int y) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius ? 5.0f : -3.0f;
    });
}

} // namespace

TEST(HeightMapSampling, BilinearInsideAndMinusTenOnTheLastRowAndColumn) {
    QNL::openLogFile();
    auto map = heightMapOf(4, 0, [](int x, int y) { return static_cast<float>(x + 4 * y); });
    EXPECT_TRUE(testsupport::logHas("HeightMap::init(4, 0, 0)"));
    EXPECT_EQ(map->getSize(), 4);
    const struct {
        float x, y, expected;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},      {0.5f, 0.5f, 2.5f},   {1.0f, 2.0f, 9.0f},     {2.25f, 0.0f, 2.25f},
        {2.5f, 2.5f, 12.5f},     {3.0f, 1.0f, -10.0f}, {1.0f, 3.0f, -10.0f},   {1.0f, -0.001f, -10.0f},
        {-0.001f, 1.0f, -10.0f}, {3.0f, 3.0f, -10.0f}, {2.999f, 0.0f, 2.999f},
        // A point that is no number is off the land.
        {std::nanf(""), 1.0f, -10.0f}, {1.0f, std::nanf(""), -10.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(map->getHeight(c.x, c.y), c.expected, 1e-4f) << c.x << ", " << c.y;
    EXPECT_EQ(map->getSample(3, 3), 15.0f);
    EXPECT_EQ(map->getSample(4, 0), -10.0f);
}

TEST(HeightMapSampling, InitKeepsOldSamplesAndZeroesNewOnes) {
    HeightMap map(4, 1, 2);
    map.getHeights()[5] = 7.0f;
    map.init(8, 3, 1);
    EXPECT_EQ(map.getSize(), 8);
    EXPECT_EQ(map.getGenerationCode(), 3u);
    EXPECT_EQ(map.getMountainsType(), 1);
    ASSERT_EQ(map.getHeights().size(), 64u);
    EXPECT_EQ(map.getHeights()[5], 7.0f);
    EXPECT_EQ(map.getHeights()[63], 0.0f);
    EXPECT_TRUE(map.heightsChanged);
    EXPECT_TRUE(map.restartDistanceField);
}

TEST(HeightMapLanding, AreaSizeFollowsTheInitialBuildings) {
    EXPECT_EQ(QNL::getLandingAreaSize(true), 20.0f);
    EXPECT_EQ(QNL::getLandingAreaSize(false), 8.0f);
}

TEST(HeightMapLanding, AnIslandGivesTheSameCoastForTheSameCode) {
    QNL::openLogFile();
    auto first = heightMapIsland(256, 1234, 128, 128, 80);
    auto second = heightMapIsland(256, 1234, 128, 128, 80);
    int32_t x1 = -1, y1 = -1, x2 = -2, y2 = -2;
    first->findLandingPoint(8.0f, x1, y1);
    second->findLandingPoint(8.0f, x2, y2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    // The first land the line meets: on the island, next to its coast.
    EXPECT_GT(first->getSample(x1, y1), 0.0f);
    const float fromCentre = std::hypot(static_cast<float>(x1 - 128), static_cast<float>(y1 - 128));
    EXPECT_NEAR(fromCentre, 80.0f, 2.0f);
    EXPECT_TRUE(testsupport::logHas("Find landing on map[1234, sz=256]"));
    EXPECT_TRUE(
        testsupport::logHas("Start position = [" + std::to_string(x1) + ", " + std::to_string(y1) + "]"));
    EXPECT_TRUE(testsupport::logHas("landing found"));
    // The generator's state after the search follows from the code.
    EXPECT_EQ(first->nextRandom(), second->nextRandom());
    // Another code searches along other lines.
    auto other = heightMapIsland(256, 99, 128, 128, 80);
    int32_t x3 = 0, y3 = 0;
    other->findLandingPoint(8.0f, x3, y3);
    EXPECT_GT(other->getSample(x3, y3), 0.0f);
}

TEST(HeightMapLanding, AllWaterFallsBackToTheCentre) {
    QNL::openLogFile();
    HeightMap map(64, 7, 0);
    int32_t x = -1, y = -1;
    map.findLandingPoint(20.0f, x, y);
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 32);
    EXPECT_TRUE(testsupport::logHas("Error! Can't find landing point. Used map's center instead."));
    EXPECT_FALSE(testsupport::logHas("landing found"));
}

TEST(HeightMapLanding, ACoastInsideTheMarginIsRefused) {
    QNL::openLogFile();
    // Land only in a band along the left border (columns 0 .. 30): every coast lies within
    // the margin of 40 for an area of 20.
    auto map = heightMapOf(128, 5, [](int x, int) { return x <= 30 ? 4.0f : -1.0f; });
    int32_t x = -1, y = -1;
    map->findLandingPoint(20.0f, x, y);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 64);
    EXPECT_FALSE(testsupport::logContains("Start position"));
}

TEST(HeightMapTerritory, AnIslandNeedsAQuarterOfAllLand) {
    QNL::openLogFile();
    // A 20 x 20 island and a 5 x 5 one: 425 land samples, a quarter is 106.
    auto map = heightMapOf(64, 0, [](int x, int y) {
        const bool big = x >= 5 && x < 25 && y >= 5 && y < 25;
        const bool small = x >= 40 && x < 45 && y >= 40 && y < 45;
        return big || small ? 2.0f : 0.0f;
    });
    EXPECT_FALSE(map->checkTerritory(42, 42));
    EXPECT_TRUE(testsupport::logHas("Territory = 24 square meters"));
    EXPECT_TRUE(map->checkTerritory(10, 10));
    EXPECT_TRUE(testsupport::logHas("Territory = 399 square meters"));
    // Water and cells outside the map fail without a count.
    EXPECT_FALSE(map->checkTerritory(30, 30));
    EXPECT_FALSE(map->checkTerritory(-1, 10));
    EXPECT_FALSE(map->checkTerritory(10, 64));
    // On a map with one tiny island any coast of it passes.
    auto pair = heightMapOf(16, 0, [](int x, int y) { return y == 3 && (x == 3 || x == 4) ? 1.0f : 0.0f; });
    EXPECT_TRUE(pair->checkTerritory(3, 3));
}

TEST(HeightMapFlattening, LowGroundIsRaisedToOneMetreInsideTheDisc) {
    auto map = heightMapOf(128, 0, [](int, int) { return 0.2f; });
    map->heightsChanged = false;
    map->flattenLandingArea(64, 64, 8);
    EXPECT_TRUE(map->heightsChanged);
    // Up to 5 m inside the radius the plateau is exact.
    for (const auto& d : {std::pair<int, int>{0, 0}, {3, 0}, {0, -3}, {2, 2}})
        EXPECT_EQ(map->getSample(64 + d.first, 64 + d.second), 1.0f) << d.first << ", " << d.second;
    // From radius + 15 on nothing changes.
    EXPECT_EQ(map->getSample(64 + 23, 64), 0.2f);
    EXPECT_EQ(map->getSample(64, 64 - 23), 0.2f);
    EXPECT_EQ(map->getSample(64 + 17, 64 + 17), 0.2f);
    // In between the ground blends from the plateau back to the old height.
    const float between = map->getSample(64 + 18, 64);
    EXPECT_GE(between, 0.2f);
    EXPECT_LE(between, 1.0f);
}

TEST(HeightMapFlattening, OutsideColumnsLowerTheLevelOutsideRowsDoNot) {
    // Near the left border 18 of the 47 columns lie outside and count -10.
    auto left = heightMapOf(128, 0, [](int, int) { return 10.0f; });
    left->flattenLandingArea(5, 64, 8);
    EXPECT_NEAR(left->getSample(5, 64), (29.0f * 10.0f - 18.0f * 10.0f) / 47.0f, 1e-4f);
    // Near the top border the outside rows are skipped: the level stays 10.
    auto top = heightMapOf(128, 0, [](int, int) { return 10.0f; });
    top->flattenLandingArea(64, 5, 8);
    EXPECT_EQ(top->getSample(64, 5), 10.0f);
    EXPECT_EQ(top->getSample(64, 0), 10.0f);
}

TEST(HeightMapRay, HitsTheGroundAndTheWaterSurface) {
    const struct {
        float ground, hitX, hitY;
    } cases[] = {
        {2.0f, 58.0f, 2.0f},   // flat ground 2 m high
        {-20.0f, 60.0f, 0.0f}, // deep water: the surface at 0, not the bottom
    };
    for (const auto& c : cases) {
        const float ground = c.ground;
        auto map = heightMapOf(64, 0, [ground](int, int) { return ground; });
        D3DXVECTOR3 out(-1.0f, -1.0f, -1.0f);
        ASSERT_TRUE(
            map->intersectRay(D3DXVECTOR3(10.0f, 50.0f, 10.5f), D3DXVECTOR3(20.0f, 40.0f, 10.5f), out));
        EXPECT_NEAR(out.x, c.hitX, 1e-2f);
        EXPECT_NEAR(out.y, c.hitY, 1e-2f);
        EXPECT_NEAR(out.z, 10.5f, 1e-2f);
    }
}

TEST(HeightMapRay, MissesWithoutHorizontalExtentOrHeights) {
    auto map = heightMapOf(64, 0, [](int, int) { return 2.0f; });
    D3DXVECTOR3 out(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(map->intersectRay(D3DXVECTOR3(10.0f, 50.0f, 10.0f), D3DXVECTOR3(10.0f, 40.0f, 10.0f), out));
    // Pointing up, away from the ground.
    EXPECT_FALSE(map->intersectRay(D3DXVECTOR3(10.0f, 50.0f, 10.0f), D3DXVECTOR3(12.0f, 60.0f, 10.0f), out));
    // Outside the map.
    EXPECT_FALSE(
        map->intersectRay(D3DXVECTOR3(-100.0f, 50.0f, -100.0f), D3DXVECTOR3(-110.0f, 40.0f, -100.0f), out));
    HeightMap empty(0, 0, 0);
    EXPECT_FALSE(empty.intersectRay(D3DXVECTOR3(1.0f, 5.0f, 1.0f), D3DXVECTOR3(2.0f, -5.0f, 2.0f), out));
}

TEST(HeightMapRay, SegmentAgainstTriangleCountsEdges) {
    const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(1.0f, 0.0f, 0.0f), c(0.0f, 0.0f, 1.0f);
    const struct {
        D3DXVECTOR3 p0, p1;
        bool hit;
    } cases[] = {
        {{0.25f, 1.0f, 0.25f}, {0.25f, -1.0f, 0.25f}, true}, // inside
        {{0.5f, 1.0f, 0.5f}, {0.5f, -1.0f, 0.5f}, true},     // on the long edge
        {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, true},     // on a corner
        {{0.6f, 1.0f, 0.6f}, {0.6f, -1.0f, 0.6f}, false},    // beyond the long edge
        {{-0.1f, 1.0f, 0.5f}, {-0.1f, -1.0f, 0.5f}, false},  // beyond a short edge
        {{0.25f, 1.0f, 0.25f}, {0.25f, 0.5f, 0.25f}, false}, // ends above the plane
        {{0.25f, 1.0f, 0.25f}, {0.25f, 0.0f, 0.25f}, false}, // ends on the plane
        {{0.0f, 0.5f, 0.25f}, {1.0f, 0.5f, 0.25f}, false},   // parallel to it
    };
    for (const auto& t : cases) {
        D3DXVECTOR3 out(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(QNL::intersectSegmentTriangle(t.p0, t.p1, a, b, c, out), t.hit) << t.p0.x << ", " << t.p0.z;
        if (t.hit) {
            EXPECT_NEAR(out.x, t.p0.x, 1e-6f);
            EXPECT_NEAR(out.y, 0.0f, 1e-6f);
            EXPECT_NEAR(out.z, t.p0.z, 1e-6f);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define HEIGHTMAP_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEIGHTMAP_TEST_SANITIZED 1
#endif
#endif

#ifndef HEIGHTMAP_TEST_SANITIZED
namespace {

// Caps the address space a little above what the process uses now.
void heightMapLimitMemory() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (256u << 20);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
}

} // namespace
#endif

TEST(HeightMapDeathTest, AFailedResizeStopsWithItsContext) {
#ifdef HEIGHTMAP_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator does not honour an address-space limit";
#else
    HeightMap map(16, 0, 0);
    EXPECT_STOPS_LOGGING(
        {
            heightMapLimitMemory();
            map.init(60000, 0, 0);
        },
        "resize failed, bad_alloc caught: std::bad_alloc [in HeightMap::init] count=3600000000");
#endif
}
