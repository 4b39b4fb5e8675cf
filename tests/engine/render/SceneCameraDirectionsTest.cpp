// The scene camera's viewing and right directions, read back from its view matrix.
#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

namespace {

void expectSceneCameraVector(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

} // namespace

TEST(SceneCameraDirections, ComeFromTheViewMatrixAsUnitVectors) {
    QNL::Camera camera;
    // Identity: looking along +z with +x to the right.
    expectSceneCameraVector(camera.getViewDirection(), D3DXVECTOR3(0, 0, 1));
    expectSceneCameraVector(camera.getRightDirection(), D3DXVECTOR3(1, 0, 0));

    // Looking along +x from (5, 2, 3), y up (left-handed): right is -z. Scaled by 2 to show
    // the normalisation.
    camera.setView(D3DXMATRIX(0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0, 6, -4, -10, 1));
    expectSceneCameraVector(camera.getViewDirection(), D3DXVECTOR3(1, 0, 0));
    expectSceneCameraVector(camera.getRightDirection(), D3DXVECTOR3(0, 0, -1));

    // A degenerate view gives zero vectors, not NaN.
    camera.setView(D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    expectSceneCameraVector(camera.getViewDirection(), D3DXVECTOR3(0, 0, 0));
}
