// The frame's placement of the game camera: the first-person camera at the controlled
// citizen's head within the first-person angle limits, other cameras following a citizen.
#include "tests/game/input/CameraTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/citizens/Human.h>
#include <game/frame/FrameUpdate.h>
#include <game/map/GameMap.h>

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
        citizen = cameratest::makeCameraCitizen(10.0f, 20.0f, 3.0f, D3DXVECTOR2(1.0f, 0.0f));
    }

    void TearDown() override {
        QNL::Game::instance().workerFollow.reset();
        citizen.reset();
        CameraFixture::TearDown();
        // The citizen made the map; later tests of the program start without one.
        QNL::GameMap::destroyInstance();
    }

    std::shared_ptr<QNL::Human> citizen;
};

TEST_F(CameraPlacement, FirstPersonSitsAtTheHeadWithinTheLimits) {
    QNL::Game::instance().workerControlled = citizen;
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
        // The row's own limits; without a head bone the eye stays at the ground position and
        // height, whatever the row's offsets.
        {"sit", 1.5f, 1.2f, {10.0f, 3.0f, 20.0f}},
        {"sit", 0.5f, 1.0f, {10.0f, 3.0f, 20.0f}},
    };
    for (const auto& c : cases) {
        citizen->playAnim(c.animation, true);
        camera()->angleX = c.angleX;
        QNL::placeGameCamera();
        EXPECT_FLOAT_EQ(camera()->angleX, c.expectedAngleX) << c.animation << " " << c.angleX;
        EXPECT_EQ(camera()->getLookFrom(), c.eye) << c.animation;
    }
}

TEST_F(CameraPlacement, OtherCamerasFollowTheFollowedCitizen) {
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(0, 0, 0));
    QNL::Game::instance().workerFollow = citizen;
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(camera()->targetHeight, 3.0f);
    QNL::Game::instance().workerFollow.reset();
}

TEST_F(CameraPlacement, BothCamerasFollowACitizenMovedByTeleport) {
    // Ground rising eastwards by a quarter unit per unit.
    std::vector<float> slope(513 * 513);
    for (size_t i = 0; i < slope.size(); ++i)
        slope[i] = 3.0f + static_cast<float>(i % 513) * 0.25f;
    testsupport::setLandHeights(513, slope);
    testsupport::buildOpenNavigation();

    // The new land's navigation takes the citizen in where it is teleported.
    citizen->teleportTo(D3DXVECTOR2(60.0f, 80.0f));
    QNL::Game::instance().workerFollow = citizen;
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(60.0f, 0.0f, 80.0f));
    EXPECT_EQ(camera()->targetHeight, 18.0f);
    QNL::Game::instance().workerFollow.reset();

    QNL::Game::instance().workerControlled = citizen;
    manager().cameraMode = QNL::CAMERA_CITIZEN_MODE;
    manager().createCamera(QNL::CAMERA_CITIZEN_MODE);
    citizen->playAnim("sit", true);
    citizen->teleportTo(D3DXVECTOR2(100.0f, 40.0f));
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getLookFrom(), D3DXVECTOR3(100.0f, 28.0f, 40.0f));
}
