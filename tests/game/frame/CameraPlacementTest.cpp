// The frame's placement of the game camera: the first-person camera at the controlled
// citizen's head within the first-person angle limits, other cameras following a citizen.
#include "tests/game/input/CameraTestSupport.h"

#include <game/citizens/Human.h>
#include <game/frame/FrameUpdate.h>

using cameratest::setParam;

class CameraPlacement : public cameratest::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        setParam("cameraFirstPersonAngleXMin", 0.5f);
        setParam("cameraFirstPersonAngleXMax", 2.0f);
        QNL::GameConfig* config = cameratest::config();
        config->firstPersonCameraSettings["default"] = {};
        QNL::FirstPersonCameraSettings sit;
        sit.heightOffset = 1.0f;
        sit.forwardOffset = 0.5f;
        sit.angleXMin = 1.0f;
        sit.angleXMax = 1.2f;
        config->firstPersonCameraSettings["sit"] = sit;
        citizen.x = 10.0f;
        citizen.y = 20.0f;
        citizen.groundHeight = 3.0f;
    }

    QNL::Human citizen;
};

TEST_F(CameraPlacement, FirstPersonSitsAtTheHeadWithinTheLimits) {
    QNL::Game::instance().workerControlled = &citizen;
    manager().cameraMode = QNL::CAMERA_CITIZEN_MODE;
    manager().createCamera(QNL::CAMERA_CITIZEN_MODE);
    const struct {
        const char* animation;
        float angleX, expectedAngleX;
        D3DXVECTOR3 eye;
    } cases[] = {
        {"walk", 0.1f, 0.5f, {10.0f, 3.0f, 20.0f}}, // the default row: the game's limits
        {"walk", 2.5f, 2.0f, {10.0f, 3.0f, 20.0f}},
        {"walk", 1.5f, 1.5f, {10.0f, 3.0f, 20.0f}},
        {"sit", 1.5f, 1.2f, {10.5f, 4.0f, 20.0f}},  // the row's own limits and head
        {"sit", 0.5f, 1.0f, {10.5f, 4.0f, 20.0f}},
    };
    for (const auto& c : cases) {
        citizen.animationName = c.animation;
        camera()->angleX = c.angleX;
        QNL::placeGameCamera();
        EXPECT_FLOAT_EQ(camera()->angleX, c.expectedAngleX) << c.animation << " " << c.angleX;
        EXPECT_EQ(camera()->getLookFrom(), c.eye) << c.animation;
    }
}

TEST_F(CameraPlacement, OtherCamerasFollowTheFollowedCitizen) {
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(0, 0, 0));
    QNL::Game::instance().workerFollow = &citizen;
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(camera()->targetHeight, 3.0f);
    QNL::Game::instance().workerFollow = nullptr;
}
