// The frame's placement of the game camera: the first-person camera at the controlled
// citizen's head within the first-person angle limits, other cameras following a citizen.
#include "tests/game/input/CameraTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/app/SoundEngine.h>
#include <game/citizens/Human.h>
#include <game/citizens/TaskDie.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameUpdate.h>
#include <game/map/GameMap.h>

#include <cmath>
#include <limits>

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
        // Rows whose limits are no finite number: such a limit bounds nothing.
        QNL::FirstPersonCameraSettings broken;
        broken.angleXMin = std::nanf("");
        broken.angleXMax = std::nanf("");
        config->firstPersonCameraSettings["stay"] = broken;
        QNL::FirstPersonCameraSettings half;
        half.angleXMin = std::numeric_limits<float>::infinity();
        half.angleXMax = 1.2f;
        config->firstPersonCameraSettings["forward"] = half;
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
    QNL::Game::instance().setControlledCitizen(citizen);
    QNL::Game::instance().gameMode = QNL::GAME_MODE_CITIZEN;
    manager().cameraMode = QNL::CAMERA_CITIZEN_MODE;
    manager().createCamera(QNL::CAMERA_CITIZEN_MODE);
    const struct {
        const char* animation;
        bool tasks;
        float angleX, expectedAngleX;
        D3DXVECTOR3 eye;
    } cases[] = {
        {"walk", false, 0.1f, 0.5f, {10.0f, 3.0f, 20.0f}}, // the game's limits
        {"walk", false, 2.5f, 2.0f, {10.0f, 3.0f, 20.0f}},
        {"walk", false, 1.5f, 1.5f, {10.0f, 3.0f, 20.0f}},
        {"sit", false, 1.5f, 1.5f, {10.0f, 3.0f, 20.0f}}, // no task: the game's limits still
        // With tasks the row's own limits; without a head bone the eye stays at the ground
        // position and height, whatever the row's offsets.
        {"sit", true, 1.5f, 1.2f, {10.0f, 3.0f, 20.0f}},
        {"sit", true, 0.5f, 1.0f, {10.0f, 3.0f, 20.0f}},
        // A limit that is no finite number leaves that side open; a pitch that is no number
        // is bounded.
        {"stay", true, 1.5f, 1.5f, {10.0f, 3.0f, 20.0f}},
        {"forward", true, 1.5f, 1.2f, {10.0f, 3.0f, 20.0f}},
        {"forward", true, std::nanf(""), 1.2f, {10.0f, 3.0f, 20.0f}},
        {"walk", false, std::nanf(""), 0.5f, {10.0f, 3.0f, 20.0f}},
    };
    for (const auto& c : cases) {
        citizen->clearAllTasks();
        if (c.tasks)
            citizen->addTaskWait(100000);
        citizen->playAnim(c.animation, true);
        camera()->angleX = c.angleX;
        QNL::placeGameCamera();
        EXPECT_FLOAT_EQ(camera()->angleX, c.expectedAngleX) << c.animation << " " << c.angleX;
        EXPECT_EQ(camera()->getLookFrom(), c.eye) << c.animation;
    }
    citizen->clearAllTasks();
}

TEST_F(CameraPlacement, TheCitizenFacesTheViewUnlessItsTaskRowFixesTheHeading) {
    QNL::Game::instance().setControlledCitizen(citizen);
    QNL::Game::instance().gameMode = QNL::GAME_MODE_CITIZEN;
    manager().cameraMode = QNL::CAMERA_CITIZEN_MODE;
    manager().createCamera(QNL::CAMERA_CITIZEN_MODE);
    QNL::FirstPersonCameraSettings fixed;
    fixed.angleXMin = 0.5f;
    fixed.angleXMax = 2.0f;
    fixed.angleYFixateOnTask = true;
    cameratest::config()->firstPersonCameraSettings["skip"] = fixed;
    citizen->playAnim("skip", true);
    // No task: the citizen turns to where the camera looks.
    camera()->setCurrentAngleY(0.0f);
    camera()->setAngleY(0.0f);
    camera()->angleX = camera()->currentAngleX = 1.5f;
    camera()->update(0);
    citizen->setDir(D3DXVECTOR2(0.0f, 1.0f));
    QNL::placeGameCamera();
    EXPECT_NEAR(citizen->getDir().x, 1.0f, 1e-5f);
    EXPECT_NEAR(citizen->getDir().y, 0.0f, 1e-5f);
    // With a task the camera turns to the citizen's facing at once.
    citizen->addTaskWait(100000);
    citizen->setDir(D3DXVECTOR2(0.0f, 1.0f));
    QNL::placeGameCamera();
    EXPECT_FLOAT_EQ(camera()->getCurrentAngleY(), 1.5707964f);
    EXPECT_FLOAT_EQ(camera()->getAngleY(), 1.5707964f);
    EXPECT_EQ(citizen->getDir(), D3DXVECTOR2(0.0f, 1.0f));
    citizen->clearAllTasks();
    cameratest::config()->firstPersonCameraSettings.erase("skip");
}

TEST_F(CameraPlacement, AMissingOrDyingControlledCitizenReturnsTheGameToTheCity) {
    QNL::Game& game = QNL::Game::instance();
    for (const bool dying : {false, true}) {
        game.gameMode = QNL::GAME_MODE_CITIZEN;
        // Still flying to the citizen: the test comes first.
        manager().cameraMode = QNL::CAMERA_TO_CITIZEN_MODE;
        if (dying) {
            game.setControlledCitizen(citizen);
            citizen->addTask(new QNL::TaskDie(citizen.get(), std::string(), std::string()));
        } else {
            game.setControlledCitizen(nullptr);
        }
        QNL::placeGameCamera();
        EXPECT_EQ(game.getGameMode(), static_cast<int32_t>(QNL::GAME_MODE_CITY)) << dying;
        EXPECT_EQ(game.getWorkerControlled(), nullptr) << dying;
        citizen->clearAllTasks();
    }
    QNL::EventSystem::getInstance()->discardPending();
    game.getActionManager().clear();
    // The mode change's sound made the sound engine.
    QNL::SoundEngine::destroyInstance();
}

TEST_F(CameraPlacement, OtherCamerasFollowTheFollowedCitizen) {
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(0, 0, 0));
    QNL::Game::instance().workerFollow = citizen;
    // The character stands where the citizen is, as the visual update leaves it.
    citizen->updateMesh();
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(camera()->targetHeight, citizen->getBodyCenterPos().y) << "the body's centre";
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
    citizen->updateMesh();
    QNL::Game::instance().workerFollow = citizen;
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(60.0f, 0.0f, 80.0f));
    EXPECT_EQ(camera()->targetHeight, citizen->getBodyCenterPos().y);
    QNL::Game::instance().workerFollow.reset();

    QNL::Game::instance().setControlledCitizen(citizen);
    manager().cameraMode = QNL::CAMERA_CITIZEN_MODE;
    manager().createCamera(QNL::CAMERA_CITIZEN_MODE);
    citizen->playAnim("sit", true);
    QNL::Game::instance().gameMode = QNL::GAME_MODE_CITIZEN;
    citizen->teleportTo(D3DXVECTOR2(100.0f, 40.0f));
    QNL::placeGameCamera();
    EXPECT_EQ(camera()->getLookFrom(), D3DXVECTOR3(100.0f, 28.0f, 40.0f));
}
