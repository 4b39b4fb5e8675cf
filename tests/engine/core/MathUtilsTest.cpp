#include <engine/scene/InstanceRecord.h>
#include <engine/core/MathUtils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace QNL;

TEST(MathUtils, clampValueLetsHighWinAndClampRangeLetsLowWin) {
    EXPECT_EQ(clampValue(5, 10, 0), 0);
    EXPECT_EQ(clampRange(5, 10, 0), 10);
    EXPECT_EQ(clampValue(5, 0, 10), 5);
    EXPECT_EQ(clampRange(5, 0, 10), 5);
    EXPECT_FLOAT_EQ(clampValue(-1.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(clampRange(1.5f, 0.0f, 1.0f), 1.0f);
}

TEST(MathUtils, truncationsHoldNumbersBeyondTheirRangeAtItsEnds) {
    const struct {
        double value;
        int32_t signedBits;
        uint32_t unsignedBits;
    } cases[] = {
        {3.9, 3, 3},           {-3.9, -3, 0},        {NAN, 0, 0},
        {INFINITY, INT32_MAX, UINT32_MAX},           {-INFINITY, INT32_MIN, 0},
        {4294967296.0, INT32_MAX, UINT32_MAX},       {4294967294.5, INT32_MAX, 4294967294u},
        {-2147483649.0, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncateToInt32(c.value), c.signedBits) << c.value;
        EXPECT_EQ(truncateToUint32(c.value), c.unsignedBits) << c.value;
    }
    for (const auto& [sum, held] : {std::pair<int64_t, int32_t>{-5, -5}, {int64_t{INT32_MAX} + 1, INT32_MAX},
                                    {int64_t{INT32_MIN} - 1, INT32_MIN}, {INT64_MAX, INT32_MAX}, {INT64_MIN, INT32_MIN}})
        EXPECT_EQ(clampToInt32(sum), held) << sum;
}

TEST(MathUtils, anglesConvertBetweenRadiansAndDegrees) {
    EXPECT_FLOAT_EQ(degToRad(180.0f), kPi);
    EXPECT_FLOAT_EQ(degToRad(-90.0f), -kPi / 2);
    const struct {
        float radians, degrees;
    } cases[] = {
        {-kPi / 2, 270.0f},           {0.0f, 0.0f}, {kPi, 180.0f}, {2 * kPi + kPi / 2, 90.0f},
        {-4 * kPi - kPi / 2, 270.0f},
        // Beyond 32-bit turns, and no number at all: 0.
        {1e30f, 0.0f}, {-1e30f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(radToDeg360(c.radians), c.degrees, 1e-3f) << c.radians;
    EXPECT_FLOAT_EQ(vectorAngle(0.0f, 1.0f), kPi / 2);
    EXPECT_FLOAT_EQ(vectorAngle(-1.0f, 0.0f), kPi);
}

TEST(MathUtils, angleDistanceDegTakesTheShorterWay) {
    const struct {
        float a, b, distance;
    } cases[] = {{350, 10, 20}, {10, 350, 20}, {0, 180, 180}, {90, 100, 10}, {0, 0, 0}, {1, 359, 2}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(angleDistanceDeg(c.a, c.b), c.distance) << c.a << " " << c.b;
}

TEST(MathUtils, turnAngleTowardsCoversTheFractionOfTheShorterWay) {
    EXPECT_NEAR(turnAngleTowards(0.0f, kPi / 2, 0.5f), kPi / 4, 1e-5f);
    EXPECT_NEAR(turnAngleTowards(0.0f, -kPi / 2, 1.0f), -kPi / 2, 1e-5f);
    // Across the zero line: from 350 degrees toward 10 degrees turns the positive way.
    EXPECT_NEAR(turnAngleTowards(degToRad(350), degToRad(10), 0.5f), degToRad(360), 1e-5f);
    // Already there: side is 0, so the sign is negative but the distance is 0.
    EXPECT_NEAR(turnAngleTowards(1.0f, 1.0f, 1.0f), 1.0f, 1e-6f);
}

TEST(MathUtils, randomHelpersFollowTheRuntimeGenerator) {
    std::srand(7);
    int expected[16];
    for (int& value : expected)
        value = std::rand();
    std::srand(7);
    for (int value : expected)
        EXPECT_EQ(randomBool(), value % 2 == 1);

    std::srand(11);
    const float angle = static_cast<float>(std::rand()) / 32767.0f * 6.2831855f;
    std::srand(11);
    float x = 0, y = 0;
    randomDirection(x, y, 3.0f);
    EXPECT_FLOAT_EQ(x, std::cos(angle) * 3.0f);
    EXPECT_FLOAT_EQ(y, std::sin(angle) * 3.0f);
    EXPECT_NEAR(std::sqrt(x * x + y * y), 3.0f, 1e-4f);
}

TEST(MathUtils, segmentAgainstRectangleFindsTheFirstEdgeCrossed) {
    const struct {
        D3DXVECTOR2 p, q;
        bool crosses;
        D3DXVECTOR2 point;
    } cases[] = {
        {{0, -1}, {0, 1}, true, {0, 0.5f}},           // through the bottom edge
        {{0, 1}, {0, 1.5f}, false, {0, 0}},           // wholly inside
        {{0, -1}, {0, 3}, true, {0, 0.5f}},           // through both: bottom edge first
        {{0, 3}, {0, -1}, true, {0, 0.5f}},           // the same backwards: still the bottom edge
        {{-2, 1}, {2, 1}, true, {-1, 1}},             // through the left edge first
        {{-0.5f, 0.5f}, {0.5f, 0.5f}, false, {0, 0}}, // lies on the bottom edge: parallel, no crossing
        {{-3, 0.5f}, {3, 0.5f}, true, {-1, 0.5f}},    // along the bottom line: meets the left edge
        {{0, -1}, {0, 0.5f}, true, {0, 0.5f}},        // ends on the edge: included
        {{5, 5}, {6, 6}, false, {0, 0}},              // far away
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmentIntersectsRect(c.p, c.q, -1, 0.5f, 1, 2), c.crosses) << c.p.x << "," << c.p.y;
        const D3DXVECTOR2 point = segmentRectIntersection(c.p, c.q, -1, 0.5f, 1, 2);
        EXPECT_FLOAT_EQ(point.x, c.point.x) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(point.y, c.point.y) << c.p.x << "," << c.p.y;
    }
}

TEST(MathUtils, distanceSqToSegmentUsesTheNearestPointOfTheSegment) {
    const D3DXVECTOR2 a(0, 0), b(4, 0);
    const struct {
        D3DXVECTOR2 p;
        float distanceSq;
        D3DXVECTOR2 nearest;
    } cases[] = {
        {{2, 3}, 9, {2, 0}},
        {{-1, 1}, 2, {0, 0}},
        {{6, -2}, 8, {4, 0}},
        {{3, 0}, 0, {3, 0}},
    };
    for (const auto& c : cases) {
        float x = -7, y = -7;
        EXPECT_FLOAT_EQ(distanceSqToSegment(c.p, a, b, x, y), c.distanceSq);
        EXPECT_FLOAT_EQ(x, c.nearest.x);
        EXPECT_FLOAT_EQ(y, c.nearest.y);
    }
    float x, y;
    EXPECT_FLOAT_EQ(distanceSqToSegment({1, 1}, a, a, x, y), 2.0f); // a point segment
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(MathUtils, rayBoxIntersectionReturnsTheNearerHit) {
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    const struct {
        D3DXVECTOR3 origin, direction;
        bool hits;
        D3DXVECTOR3 point;
    } cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, {-1, 0, 0}},               // from outside: entry point
        {{0, 0, 0}, {0, 1, 0}, true, {0, 1, 0}},                 // from inside: exit point
        {{5, 0, 0}, {1, 0, 0}, true, {1, 0, 0}},                 // box behind the origin: still true
        {{-5, 3, 0}, {1, 0, 0}, false, {0, 0, 0}},               // passes above
        {{-5, -5, 0}, {1, 1, 0.0001f}, true, {-1, -1, 0.0004f}}, // through an edge
        {{-5, 0, 0}, {1, 1, 0}, false, {0, 0, 0}},               // misses diagonally
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 hit(9, 9, 9);
        ASSERT_EQ(rayBoxIntersection(c.origin, c.direction, lo, hi, hit), c.hits)
            << c.origin.x << "," << c.origin.y;
        if (c.hits) {
            EXPECT_NEAR(hit.x, c.point.x, 1e-5f);
            EXPECT_NEAR(hit.y, c.point.y, 1e-5f);
            EXPECT_NEAR(hit.z, c.point.z, 1e-5f);
        }
    }
}

TEST(MathUtils, quadEdgesNearCircleTestsTheEdgesInfiniteLines) {
    const D3DXVECTOR2 p0(0, 0), p1(2, 0), p2(2, 2), p3(0, 2);
    EXPECT_TRUE(quadEdgesNearCircle({1, -0.5f}, p0, 1, p1, p2, p3));  // near the bottom edge
    EXPECT_TRUE(quadEdgesNearCircle({1, 1}, p0, 1, p1, p2, p3));      // touches all four
    EXPECT_FALSE(quadEdgesNearCircle({1, 1}, p0, 0.5f, p1, p2, p3));  // wholly inside
    EXPECT_TRUE(quadEdgesNearCircle({10, -0.5f}, p0, 1, p1, p2, p3)); // past the edge's end: lines
    EXPECT_FALSE(quadEdgesNearCircle({10, -5}, p0, 1, p1, p2, p3));
}

TEST(MathUtils, floatToHalf4CutsBitsIntoHalfFloats) {
    const float in[4] = {1.0f, -2.0f, 0.0f, 65536.0f};
    uint16_t out[4];
    floatToHalf4(out, in);
    EXPECT_EQ(out[0], 0x3C00);
    EXPECT_EQ(out[1], 0xC000);
    EXPECT_EQ(out[2], 0x0000);
    EXPECT_EQ(out[3], 0x7C00);

    const float more[4] = {0.5f, 1.0009765625f /* 1 + 2^-10 */, 1.00048828125f /* 1 + 2^-11, cut */, -0.0f};
    floatToHalf4(out, more);
    EXPECT_EQ(out[0], 0x3800);
    EXPECT_EQ(out[1], 0x3C01);
    EXPECT_EQ(out[2], 0x3C00);
    EXPECT_EQ(out[3], 0x8000);

    // Below 2^-14 the exponent stays 0; from 131072 on the exponent wraps.
    const float edges[4] = {std::ldexp(1.0f, -15), 65504.0f, 131072.0f, std::ldexp(1.5f, -14)};
    floatToHalf4(out, edges);
    EXPECT_EQ(out[0], 0x0000);
    EXPECT_EQ(out[1], 0x7BFF);
    EXPECT_EQ(out[2], 0x0000);
    EXPECT_EQ(out[3], 0x0600);
}

TEST(InstanceRecord, fillsThe48ByteGpuLayout) {
    D3DXMATRIX matrix(1, 2, -2, 0.5f, //
                      0, 1, 0, 0,     //
                      0, 0, 1, -1,    //
                      7, 8, 9, 1);
    const InstanceRecord record(matrix, D3DXVECTOR3(1.5f, -2, 3), D3DXVECTOR4(1, 0, -2, 0.5f));

    unsigned char bytes[48];
    static_assert(sizeof record == sizeof bytes);
    std::memcpy(bytes, &record, sizeof bytes);
    auto floatAt = [&](size_t offset) {
        float f;
        std::memcpy(&f, bytes + offset, 4);
        return f;
    };
    auto halfAt = [&](size_t offset) {
        return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    };

    EXPECT_EQ(floatAt(0), 1.5f);
    EXPECT_EQ(floatAt(4), -2.0f);
    EXPECT_EQ(floatAt(8), 3.0f);
    EXPECT_EQ(floatAt(12), 1.0f);
    const uint16_t expected[16] = {
        0x3C00, 0x0000, 0xC000, 0x3800, // parameters
        0x3C00, 0x4000, 0xC000, 0x3800, // row 0
        0x0000, 0x3C00, 0x0000, 0x0000, // row 1
        0x0000, 0x0000, 0x3C00, 0xBC00, // row 2
    };
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(halfAt(16 + 2 * i), expected[i]) << "offset " << 16 + 2 * i;
}

TEST(MathUtils, rayTriangleHitsOnlyTheFrontAndWritesThePlanePointOnceMet) {
    // A triangle in the plane y = 0 facing up: normal (b - a) x (c - a) = (0, 2, 0).
    const D3DXVECTOR3 a(0, 0, 0), b(0, 0, 2), c(2, 0, 0);
    const D3DXVECTOR3 down(0, -1, 0);
    const struct {
        const char* name;
        D3DXVECTOR3 origin, direction;
        bool hit;
        bool written;
        D3DXVECTOR3 point;
    } cases[] = {
        {"inside", {0.5f, 3, 0.5f}, down, true, true, {0.5f, 0, 0.5f}},
        {"on an edge", {1, 3, 0}, down, true, true, {1, 0, 0}},
        {"outside the edges", {3, 3, 3}, down, false, true, {3, 0, 3}},
        {"from below", {0.5f, -3, 0.5f}, {0, 1, 0}, false, false, {}},
        {"plane behind the origin", {0.5f, -3, 0.5f}, down, false, false, {}},
        {"along the plane", {0.5f, 0, 0.5f}, {1, 0, 0}, false, false, {}},
    };
    for (const auto& t : cases) {
        D3DXVECTOR3 hit(9, 9, 9);
        EXPECT_EQ(QNL::intersectRayTriangle(a, b, c, t.origin, t.direction, hit), t.hit) << t.name;
        EXPECT_EQ(hit, t.written ? t.point : D3DXVECTOR3(9, 9, 9)) << t.name;
    }
}
