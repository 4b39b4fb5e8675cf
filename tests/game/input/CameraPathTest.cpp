// The camera paths: Bezier segments sampled by time and by arc length.
#include <game/input/CameraManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

QNL::PathPoint cameraPathKnot(uint32_t time, D3DXVECTOR3 position, D3DXVECTOR3 tangent) {
    QNL::PathPoint knot;
    knot.time = time;
    knot.position = position;
    knot.inControl = position - tangent;
    knot.outControl = position + tangent;
    return knot;
}

// A straight segment from 0 to 10 along x whose first tangent bunches the parameter toward
// the end: B(0.5) is at 8.375, half the length at 5.
const D3DXVECTOR3 cameraPathP0(0.0f, 0.0f, 0.0f);
const D3DXVECTOR3 cameraPathC1(9.0f, 0.0f, 0.0f);
const D3DXVECTOR3 cameraPathC2(10.0f, 0.0f, 0.0f);
const D3DXVECTOR3 cameraPathP3(10.0f, 0.0f, 0.0f);

} // namespace

TEST(CameraPath, LengthOfAStraightSegmentIsItsSpan) {
    EXPECT_NEAR(QNL::bezierLength(cameraPathP0, cameraPathC1, cameraPathC2, cameraPathP3), 10.0f, 1e-3f);
    // A quarter-circle-like arc is longer than its chord.
    const float arc = QNL::bezierLength(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 5.5f), D3DXVECTOR3(4.5f, 0, 10),
                                        D3DXVECTOR3(10, 0, 10));
    EXPECT_GT(arc, 14.2f);
    EXPECT_LT(arc, 16.0f);
}

TEST(CameraPath, PointAtLengthMovesAtConstantSpeed) {
    const struct {
        float fraction;
        float x;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 2.5f}, {0.5f, 5.0f}, {0.75f, 7.5f}, {1.0f, 10.0f}, {1.5f, 10.0f}};
    for (const auto& c : cases) {
        const D3DXVECTOR3 p =
            QNL::bezierPointAtLength(cameraPathP0, cameraPathC1, cameraPathC2, cameraPathP3, c.fraction);
        EXPECT_NEAR(p.x, c.x, 2e-3f) << "fraction " << c.fraction;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
    // Exactly the end points at 0 and past 1.
    EXPECT_EQ(QNL::bezierPointAtLength(cameraPathP0, cameraPathC1, cameraPathC2, cameraPathP3, 0.0f), cameraPathP0);
    EXPECT_EQ(QNL::bezierPointAtLength(cameraPathP0, cameraPathC1, cameraPathC2, cameraPathP3, 2.0f), cameraPathP3);
}

TEST(CameraPath, CoincidentKnotsGiveAFinitePoint) {
    const D3DXVECTOR3 p(3.0f, 4.0f, 5.0f);
    for (float fraction : {0.0f, 0.5f, 1.0f}) {
        const D3DXVECTOR3 q = QNL::bezierPointAtLength(p, p, p, p, fraction);
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << fraction;
        EXPECT_NEAR(q.x, p.x, 1e-5f);
        EXPECT_NEAR(q.y, p.y, 1e-5f);
        EXPECT_NEAR(q.z, p.z, 1e-5f);
    }
}

TEST(CameraPath, SamplesTheSegmentHoldingTheTime) {
    const std::vector<QNL::PathPoint> path = {
        cameraPathKnot(100, cameraPathP0, cameraPathC1 - cameraPathP0),
        cameraPathKnot(300, cameraPathP3, D3DXVECTOR3(0, 0, 0)),
        cameraPathKnot(500, D3DXVECTOR3(10, 0, 20), D3DXVECTOR3(0, 0, 0)),
    };
    // By time: the Bezier parameter is the time fraction.
    EXPECT_NEAR(QNL::samplePath(path, 200, false).x, 8.375f, 1e-4f);
    // By length: half the time is half the way.
    EXPECT_NEAR(QNL::samplePath(path, 200, true).x, 5.0f, 2e-3f);
    EXPECT_EQ(QNL::samplePath(path, 100, false), cameraPathP0);
    // The second segment at its middle.
    const D3DXVECTOR3 mid = QNL::samplePath(path, 400, true);
    EXPECT_NEAR(mid.x, 10.0f, 1e-4f);
    EXPECT_NEAR(mid.z, 10.0f, 2e-3f);
}

TEST(CameraPath, TimesOutsideEverySegmentGiveTheLastKnot) {
    const std::vector<QNL::PathPoint> path = {
        cameraPathKnot(100, cameraPathP0, D3DXVECTOR3(0, 0, 0)),
        cameraPathKnot(200, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0)),
    };
    for (unsigned time : {0u, 50u, 200u, 5000u}) {
        EXPECT_EQ(QNL::samplePath(path, time, true), D3DXVECTOR3(1, 2, 3)) << time;
        EXPECT_EQ(QNL::samplePath(path, time, false), D3DXVECTOR3(1, 2, 3)) << time;
    }
    const std::vector<QNL::PathPoint> single = {cameraPathKnot(100, D3DXVECTOR3(7, 8, 9), D3DXVECTOR3(1, 1, 1))};
    EXPECT_EQ(QNL::samplePath(single, 0, true), D3DXVECTOR3(7, 8, 9));
    EXPECT_EQ(QNL::samplePath(single, 100, true), D3DXVECTOR3(7, 8, 9));
}
