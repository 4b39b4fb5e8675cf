// The camera: view, projection, the six normalised planes, corners and sphere, and what an
// assignment copies.
#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using QNL::Camera;

const float r2 = 1.0f / std::sqrt(2.0f);

void expectPlane(const D3DXPLANE& actual, const D3DXPLANE& expected, int index) {
    EXPECT_NEAR(actual.a, expected.a, 1e-4f) << "plane " << index;
    EXPECT_NEAR(actual.b, expected.b, 1e-4f) << "plane " << index;
    EXPECT_NEAR(actual.c, expected.c, 1e-4f) << "plane " << index;
    // The far plane's normal comes from a difference of nearly equal numbers: its distance
    // keeps about four digits.
    EXPECT_NEAR(actual.d, expected.d, 2e-2f + 2e-4f * std::fabs(expected.d)) << "plane " << index;
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

struct Sphere {
    D3DXVECTOR3 centre;
    float radius;
    bool visible;
};

struct PerspectiveCase {
    const char* name;
    D3DXVECTOR3 eye, target;
    float fov, aspect, zNear;
    // Left, right, top, bottom, near, far.
    D3DXPLANE planes[6];
    Sphere spheres[4];
};

const float s3 = std::sqrt(3.0f), s7 = std::sqrt(7.0f);

const PerspectiveCase perspectiveCases[] = {
    {"along +z, 90 degrees",
     {0, 0, 0},
     {0, 0, 1},
     90.0f,
     1.0f,
     0.5f,
     {{r2, 0, r2, 0}, {-r2, 0, r2, 0}, {0, -r2, r2, 0}, {0, r2, r2, 0}, {0, 0, 1, -0.5f}, {0, 0, -1, 1000}},
     {{{0, 0, 10}, 1, true},       // ahead
      {{0, 0, -5}, 1, false},      // behind the eye
      {{20, 0, 10}, 1, false},     // right of the view
      {{0, 0, 1001}, 1.5f, true}}}, // reaching back across the far plane
    {"along -z from (10, 5, 0)",
     {10, 5, 0},
     {10, 5, -1},
     90.0f,
     1.0f,
     1.0f,
     {{-r2, 0, -r2, 10 * r2},
      {r2, 0, -r2, -10 * r2},
      {0, -r2, -r2, 5 * r2},
      {0, r2, -r2, -5 * r2},
      {0, 0, -1, -1},
      {0, 0, 1, 1000}},
     {{{10, 5, -50}, 1, true}, {{10, 5, 50}, 1, false}, {{10, 5, -1001.5f}, 1, false}, {{-40, 5, -20}, 1, false}}},
    {"60 degrees, twice as wide",
     {0, 0, 0},
     {0, 0, 1},
     60.0f,
     2.0f,
     0.5f,
     {{s3 / s7, 0, 2 / s7, 0}, {-s3 / s7, 0, 2 / s7, 0}, {0, -s3 / 2, 0.5f, 0}, {0, s3 / 2, 0.5f, 0}, {0, 0, 1, -0.5f},
      {0, 0, -1, 1000}},
     {{{10, 0, 10}, 0.1f, true},    // inside the wide side
      {{0, 10, 10}, 0.1f, false},   // above the narrow side
      {{0, 0, 0.2f}, 0.2f, false},  // before the near plane
      {{0, 0, 0.2f}, 0.35f, true}}}, // reaching across it
};

TEST(Camera, PerspectiveLookAtGivesTheNormalisedPlanesAndTheirSphereTests) {
    for (const PerspectiveCase& c : perspectiveCases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        camera.lookAt(c.eye, c.target, D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(c.fov, c.aspect, c.zNear);
        EXPECT_EQ(camera.frustum.planeCount, 6);
        EXPECT_EQ(camera.frustum.testInside, 1);
        for (int i = 0; i < 6; ++i) {
            expectPlane(camera.frustum.planes[i], c.planes[i], i);
            const D3DXPLANE& p = camera.frustum.planes[i];
            EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f);
        }
        for (const Sphere& s : c.spheres)
            EXPECT_EQ(QNL::testSphereInFrustum(camera.frustum, s.centre, s.radius), s.visible)
                << s.centre.x << "," << s.centre.y << "," << s.centre.z << " r " << s.radius;
        EXPECT_EQ(camera.zNear, c.zNear);
        EXPECT_EQ(camera.zFar, 1000.0f);
        EXPECT_EQ(camera.aspect, c.aspect);
        EXPECT_EQ(camera.eye, c.eye);
        EXPECT_EQ(camera.lodPosition, c.eye);
    }
}

TEST(Camera, CornersLieOnTheNearAndFarPlanesAndTheSphereSpansCorners0And7) {
    Camera camera;
    camera.lookAt(D3DXVECTOR3(3, 4, 5), D3DXVECTOR3(3, 4, 6), D3DXVECTOR3(0, 1, 0));
    camera.setPerspective(43.0f, 1.5f, 0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(camera.corners[i].z - 5.0f, i < 4 ? 0.5f : 1000.0f, i < 4 ? 1e-4f : 0.1f) << i;
    EXPECT_LT(camera.corners[0].x, camera.corners[1].x); // left before right
    EXPECT_LT(camera.corners[0].y, camera.corners[2].y); // bottom before top
    EXPECT_NEAR(camera.sphereRadius, distance(camera.corners[0], camera.corners[7]), 1e-2f);
    EXPECT_NEAR(distance(camera.sphereCenter, camera.corners[0]) * 2.0f, camera.sphereRadius, 1e-2f);
    EXPECT_NEAR(distance(camera.sphereCenter, camera.corners[7]) * 2.0f, camera.sphereRadius, 1e-2f);
}

TEST(Camera, OrthographicProjectionLooksDownAtABox) {
    Camera camera;
    camera.setOrthographic(128.0f, 128.0f, 512.0f)
        .lookAt(D3DXVECTOR3(0, 256, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1))
        .setLayerMask(16)
        .setName("cameraOcclude");
    EXPECT_EQ(camera.zNear, 0.0f);
    EXPECT_EQ(camera.zFar, 512.0f);
    EXPECT_EQ(camera.aspect, 1.0f);
    EXPECT_EQ(camera.layerMask, 16);
    EXPECT_EQ(camera.getName(), "cameraOcclude");
    const Sphere spheres[] = {{{0, 0, 0}, 1, true},      {{63, -200, 63}, 0.5f, true}, {{70, 0, 0}, 5, false},
                              {{0, 300, 0}, 10, false}, {{0, -256, 0}, 1, true},      {{0, -300, 0}, 10, false}};
    for (const Sphere& s : spheres)
        EXPECT_EQ(QNL::testSphereInFrustum(camera.frustum, s.centre, s.radius), s.visible) << s.centre.x << ","
                                                                                            << s.centre.y;
}

TEST(Camera, AssignmentCopiesTheViewButKeepsTargetsCountAndName) {
    Camera source;
    source.lookAt(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 2, 3), D3DXVECTOR3(0, 1, 0));
    source.setPerspective(43.0f, 2.0f, 0.5f);
    source.lodPosition = D3DXVECTOR3(7, 8, 9);
    source.setLayerMask(5).setName("source");
    Camera destination;
    destination.setName("cameraResult");
    destination.renderTargetCount = 3;
    destination = source;
    EXPECT_EQ(destination.getName(), "cameraResult");
    EXPECT_EQ(destination.renderTargetCount, 3);
    EXPECT_EQ(destination.layerMask, 5);
    EXPECT_EQ(std::memcmp(&destination.frustum, &source.frustum, sizeof(QNL::Frustum)), 0);
    EXPECT_EQ(std::memcmp(destination.corners, source.corners, sizeof(source.corners)), 0);
    EXPECT_EQ(destination.getViewProjection(), source.getViewProjection());
    EXPECT_EQ(destination.invViewProjection, source.invViewProjection);
    EXPECT_EQ(destination.sphereCenter, source.sphereCenter);
    EXPECT_EQ(destination.sphereRadius, source.sphereRadius);
    EXPECT_EQ(destination.eye, source.eye);
    EXPECT_EQ(destination.target, source.target);
    EXPECT_EQ(destination.up, source.up);
    EXPECT_EQ(destination.lodPosition, D3DXVECTOR3(7, 8, 9));
    EXPECT_EQ(destination.aspect, 2.0f);
}

TEST(Camera, DefaultsAndDirectionsFollowTheView) {
    Camera camera;
    EXPECT_EQ(camera.renderTargetCount, 0);
    EXPECT_EQ(camera.layerMask, -1);
    EXPECT_EQ(camera.zNear, 0.01f);
    EXPECT_EQ(camera.zFar, 1.0f);
    EXPECT_EQ(camera.getName().rfind("camera_", 0), 0u);
    EXPECT_GT(camera.getName().size(), 7u);
    EXPECT_EQ(camera.getViewDirection(), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(camera.getRightDirection(), D3DXVECTOR3(1, 0, 0));
    camera.lookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-2, 0, 0), D3DXVECTOR3(0, 1, 0));
    const D3DXVECTOR3 forward = camera.getViewDirection(), right = camera.getRightDirection();
    EXPECT_NEAR(forward.x, -1.0f, 1e-6f);
    EXPECT_NEAR(right.z, 1.0f, 1e-6f);
    // A later look-at moves the level-of-detail point with the eye.
    camera.lodPosition = D3DXVECTOR3(9, 9, 9);
    camera.lookAt(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(camera.lodPosition, D3DXVECTOR3(1, 1, 1));
}

} // namespace
